// tests/game/player/health_bar_frame_test.cpp
// The HUD health bar as the start scene ships it, drawn and read back: the
// bar object is taken from content/scenes/start.json into a bare canvas,
// set to 5, 3 and 1 health of 5, and the red fill measured along its middle
// row. Runs offscreen (or in a window under Xvfb); skips without OpenGL.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"
#include "engine/render/render_system.h"
#include "engine/render/scene_drawing.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/player/health_bar.h"
#include "tests/engine/render/gl_context.h"

namespace rs {
namespace {

using nlohmann::json;
using test::kH;
using test::kW;
using test::Rgb;

const json* Child(const json& o, const std::string& name) {
    for (const json& c : o["children"])
        if (c["name"] == name) return &c;
    return nullptr;
}

// Start/UI (canvas) / Progress / PlayerHealthBar, with the same names, so
// the bar's references into itself resolve as in the game.
json BarScene() {
    std::ifstream in(std::string(RAILSHOT_CONTENT_DIR) + "/scenes/start.json");
    json start = json::parse(in);
    const json* ui = Child(start["root"], "UI");
    const json* progress = ui ? Child(*ui, "Progress") : nullptr;
    const json* bar = progress ? Child(*progress, "PlayerHealthBar") : nullptr;
    if (!bar) return {};
    json canvas = {{"name", "UI"},
                   {"components", json::array({(*ui)["components"][0], (*ui)["components"][1]})},
                   {"children", json::array({{{"name", "Progress"},
                                              {"components", json::array({(*progress)["components"][0]})},
                                              {"children", json::array({*bar})}}})}};
    return {{"format", start["format"]},
            {"root", {{"name", "Start"}, {"components", json::array()}, {"children", json::array({canvas})}}}};
}

class HealthBarFrameTest : public test::SceneFrameTest {
protected:
    void SetUp() override {
        SceneFrameTest::SetUp();
        if (IsSkipped()) return;
        harness_->engine().System<UISystem>();
        RenderSystem& system = harness_->engine().AddSystem(std::make_unique<RenderSystem>(*renderer_));
        system.SetDefaultSky(Sky::Flat(Color::Black()));
        InstallSceneDrawing(system);
        json file = BarScene();
        ASSERT_FALSE(file.is_null()) << "start.json has no UI/Progress/PlayerHealthBar";
        harness_->scene().Attach(BuildTreeDetached(harness_->scene(), file, "health bar"));
        bar_ = harness_->scene().FindByPath("Start/UI/Progress/PlayerHealthBar");
        ASSERT_NE(bar_, nullptr);
    }

    // Fill pixels on the bar's middle row (bright red, or paler while the
    // low-health pulse beats; the empty part is near black), and the row's
    // length.
    std::pair<int, int> RedRun() {
        ScreenRect r = bar_->GetComponent<RectTransform>()->worldRect();
        int y = int(r.y + r.height / 2), red = 0;
        for (int x = int(r.x); x < int(r.x + r.width); ++x) {
            Rgb p = At(x, y);
            if (p.r > 150) ++red;
        }
        return {red, int(r.width)};
    }

    GameObject* bar_ = nullptr;
};

TEST_F(HealthBarFrameTest, FillFollowsHealth) {
    PlayerHealthBar& hb = *bar_->GetComponent<PlayerHealthBar>();
    int full = 0;
    for (int health : {5, 3, 1}) {
        SCOPED_TRACE("health " + std::to_string(health));
        hb.SetFill(health / 5.0f, false);
        Frame();
        auto [red, width] = RedRun();
        if (health == 5) {
            full = red;
            Vec2 c = bar_->GetComponent<RectTransform>()->worldRect().center();
            EXPECT_LT(At(int(c.x), int(c.y)).g, 90);  // red at full health
            EXPECT_GT(full, width * 8 / 10);  // the fill spans the bar inside its frame
            continue;
        }
        // The fill's share of the full bar, to a few pixels of the frame's edges.
        EXPECT_NEAR(float(red) / float(full), health / 5.0f, 0.03f) << red << " of " << full;
    }
}

// 1 and 2 health of 5 beat; 3 and more, and 0, keep the bar's own colour.
TEST_F(HealthBarFrameTest, LowHealthPulse) {
    PlayerHealthBar& hb = *bar_->GetComponent<PlayerHealthBar>();
    for (auto [health, pulses] : {std::pair{5, false}, {3, false}, {2, true}, {1, true}, {0, false}}) {
        SCOPED_TRACE("health " + std::to_string(health));
        hb.SetFill(health / 5.0f, false);
        harness_->Step();
        EXPECT_EQ(hb.pulsing(), pulses);
        if (!pulses) {
            EXPECT_EQ(hb._hpImage->color.g, 0.15f);  // the Fill image's red, as in the scene
            continue;
        }
        // Over half a second of frames the colour swings away from the red and back.
        float lo = 1, hi = 0;
        for (int i = 0; i < 30; ++i) {
            harness_->Step();
            lo = std::min(lo, hb._hpImage->color.g);
            hi = std::max(hi, hb._hpImage->color.g);
        }
        EXPECT_LT(lo, 0.3f);
        EXPECT_GT(hi, 0.6f);
    }
}

}  // namespace
}  // namespace rs
