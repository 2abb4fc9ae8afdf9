// tests/engine/io/asset_test.cpp
// Assets by name from content/resources: read strictly, loaded once per
// engine and shared, and reached through Resources::Load.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"
#include "engine/io/scene_loader.h"
#include "tests/engine/io/io_types.h"

using namespace rs;
using namespace iotest;

namespace {

// Checks how a JSON file becomes an asset object: one load shared by later callers, malformed text
// refused with an exact message, and failures through Resources::Load turned into null plus a log
// line. The fixture points the static Content root at the fixture folder before each body and
// clears it afterwards, so names such as "tuning/Basic" resolve there and later tests do not
// inherit the folder. AssetStore::Read throws LoadError, while Resources::Load reports the same
// sort of problem without throwing, so the two need different checks.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override { Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/io"); }
    void TearDown() override { Content::SetRoot(""); }
    Harness h;
};

TEST_F(AssetTest, LoadsOnceAndShares) {
    auto a = Resources::Load<IoTuning>("tuning/Basic");
    ASSERT_NE(a, nullptr);
    // IoTuning starts with speed 1 and steps 0, so 2.5 and 4 can only have come from the file.
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    EXPECT_EQ(a->steps, 4);
    EXPECT_TRUE(a->loaded);
    EXPECT_EQ(a->assetName(), "tuning/Basic");
    // Addresses are compared: the field points at the cache's own template object, not at a copy.
    EXPECT_EQ(a->ball.get(), &TemplateCache::Current().Get("parts/Ball"));
    EXPECT_EQ(Resources::Load<IoTuning>("tuning/Basic"), a);
    EXPECT_EQ(AssetStore::Current().Load("tuning/Basic"), a);
}

TEST_F(AssetTest, BadAssetsAreRefused) {
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {R"({"speed": 1})", "x.json: type: missing: an asset file names its registered type"},
        {R"({"type": "IoKinds"})",
         "x.json: type: unknown asset type \"IoKinds\" (railshot --list-components lists them)"},
        {R"({"type": "IoTuning", "sped": 1})", "x.json: IoTuning.sped: unknown field"},
        {R"({"type": "IoTuning", "steps": 1.5})",
         "x.json: IoTuning.steps: expected a whole number, got a number 1.5"},
        {R"({"type": "IoTuning", "ball": {"ref": "A"}})",
         "x.json: IoTuning.ball: an asset cannot refer to scene objects (\"A\"); use {\"template\": name}"},
        {R"({"type": "IoTuning", "ball": {"template": "../x"}})",
         "x.json: IoTuning.ball: template name \"../x\" refused: \"..\" is not allowed (names stay inside "
         "content/)"},
    };
    for (auto& r : rows) {
        try {
            // Read gets JSON that is already parsed, so no file is needed. The last argument is
            // the label that starts each expected message.
            AssetStore::Current().Read(ParseJsonText(r.text, "x.json"), "x", "x.json");
            ADD_FAILURE() << r.text;
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

TEST_F(AssetTest, ResourcesLoadGivesNullAndAnErrorLineOnFailure) {
    struct Row {
        const char* name;
        const char* line;
    } rows[] = {
        {"tuning/Nope",
         "cannot load asset: no asset \"tuning/Nope\" (content/resources/tuning/Nope.json not found)"},
        {"../scenes/first",
         "cannot load asset: asset name \"../scenes/first\" refused: \"..\" is not allowed (names stay "
         "inside content/)"},
        {"tuning/Wrong",
         "cannot load asset: content/resources/tuning/Wrong.json: IoTuning.speed: expected a number, got a "
         "text \"fast\""},
    };
    for (auto& r : rows) {
        EXPECT_EQ(Resources::Load<IoTuning>(r.name), nullptr);
        EXPECT_TRUE(h.log().Contains(r.line)) << r.name;
    }
}

}  // namespace
