// tests/engine/tween/ease_test.cpp
// The easing curves: each row gives a curve and its value half way; every
// curve starts at 0, ends at 1 and never goes back. The names are the ones
// scene files use.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/reflect_json.h"
#include "engine/tween/ease.h"

using namespace rs;

TEST(Ease, CurvesStartAtZeroEndAtOneAndRiseSteadily) {
    struct Case {
        Ease ease;
        const char* name;
        float half;
    };
    const float s = std::sqrt(0.75f);
    const Case cases[] = {
        {Ease::Linear, "Linear", 0.5f},
        {Ease::InSine, "InSine", 1 - std::cos(kPi / 4)},
        {Ease::OutSine, "OutSine", std::sin(kPi / 4)},
        {Ease::InOutSine, "InOutSine", 0.5f},
        {Ease::InQuad, "InQuad", 0.25f},
        {Ease::OutQuad, "OutQuad", 0.75f},
        {Ease::InOutQuad, "InOutQuad", 0.5f},
        {Ease::InCubic, "InCubic", 0.125f},
        {Ease::OutCubic, "OutCubic", 0.875f},
        {Ease::InOutCubic, "InOutCubic", 0.5f},
        {Ease::InCirc, "InCirc", 1 - s},
        {Ease::OutCirc, "OutCirc", s},
        {Ease::InOutCirc, "InOutCirc", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseValue(c.ease, 0), 0);
        EXPECT_EQ(EaseValue(c.ease, 1), 1);
        EXPECT_EQ(EaseValue(c.ease, -1), 0);
        EXPECT_EQ(EaseValue(c.ease, 2), 1);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-6f);
        float prev = 0;
        for (int i = 1; i <= 200; ++i) {
            float v = EaseValue(c.ease, i / 200.0f);
            EXPECT_GE(v, prev - 1e-6f) << "at " << i / 200.0f;
            prev = v;
        }
        // Registered under the same name, for scene files and game fields.
        Ease loaded = Ease::Linear;
        struct NoContext : LoadContext {
            GameObject* ResolveObject(const std::string&) override { return nullptr; }
            GameObject* LoadTemplate(const std::string&) override { return nullptr; }
            std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
        } ctx;
        ValueTraits<Ease>::Load(loaded, Json(c.name), ctx);
        EXPECT_EQ(loaded, c.ease);
    }
    EXPECT_EQ(EnumInfo<Ease>::Name(), "Ease");
    EXPECT_EQ(EnumInfo<Ease>::Values().size(), 13u);
}
