// tests/engine/io/dump_test.cpp
// The scene dump (--dump) and the type table (--list-components).
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/io/scene_dump.h"
#include "engine/io/scene_loader.h"
#include "tests/engine/io/io_types.h"

using namespace rs;
using namespace iotest;

namespace {

using Json = nlohmann::json;

// Builds a small tree from text, steps the engine and checks the JSON that DumpScene makes of it;
// the second test looks up entries in the table of registered types. Both compare parsed JSON
// instead of text, so layout does not matter, but list positions do: objects are read by index,
// parent before child, and fields in the order they were registered. The content root has to be
// set before the tree is built, because its fields name templates and an asset.
TEST(DumpTest, ShowsObjectsWithWorldPlacementAndFieldValues) {
    Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/io");
    Harness h;
    GameObject& root = BuildTreeDetached(h.scene(),
                                         ParseJsonText(R"({"root": {"name": "L", "position": [1, 0, 0],
        "rotation": [0, 90, 0], "children": [
          {"name": "A", "position": [0, 0, 2], "tag": "Enemy", "layer": 4, "active": false,
           "components": [{"type": "IoTarget", "enabled": false, "label": "a", "link": {"ref": "."}, "other": {"template": "parts/Ball"}}]},
          {"name": "K", "components": [{"type": "IoKinds", "mode": "Fast", "tuning": {"asset": "tuning/Basic"},
                                        "prefabChild": {"template": "parts/Box", "path": "Lid"}}]}]}})",
                                                       "t.json"),
                                         "t.json");
    h.scene().Attach(root);
    h.scene().SetName("level");
    h.scene().DontDestroyOnLoad(root);
    h.Step(2);
    Json d = DumpScene(h.scene());
    EXPECT_EQ(d["scene"], "level");
    EXPECT_EQ(d["frame"], 2);
    // L, A and K, in that order. A is inactive and is listed all the same.
    ASSERT_EQ(d["objects"].size(), 3u);
    const Json& l = d["objects"][0];
    EXPECT_EQ(l["path"], "L");
    EXPECT_EQ(l["dontDestroyOnLoad"], true);
    const Json& a = d["objects"][1];
    EXPECT_EQ(a["path"], "L/A");
    EXPECT_EQ(a["name"], "A");
    EXPECT_EQ(a["active"], false);
    EXPECT_EQ(a["activeInHierarchy"], false);
    EXPECT_EQ(a["tag"], "Enemy");
    EXPECT_EQ(a["layer"], 4);
    // World placement: under L at (1,0,0) turned 90 degrees about Y, local (0,0,2) is (3,0,0).
    EXPECT_NEAR(a["position"][0].get<float>(), 3, 1e-5);
    EXPECT_NEAR(a["position"][2].get<float>(), 0, 1e-5);
    // A has no rotation of its own, so the 90 degrees are inherited from L.
    EXPECT_NEAR(a["rotation"][1].get<float>(), 90, 1e-3);
    ASSERT_EQ(a["components"].size(), 1u);
    EXPECT_EQ(a["components"][0]["type"], "IoTarget");
    EXPECT_EQ(a["components"][0]["enabled"], false);
    // The reference was written as "." and comes back as the full path "L". The pings counter is
    // absent because it is not a registered field.
    EXPECT_EQ(a["components"][0]["fields"],
              (Json{{"label", "a"}, {"link", {{"ref", "L"}}}, {"other", {{"template", "parts/Ball"}}}}));
    const Json& k = d["objects"][2]["components"][0]["fields"];
    EXPECT_EQ(k["mode"], "Fast");
    EXPECT_EQ(k["tuning"], (Json{{"asset", "tuning/Basic"}}));
    EXPECT_EQ(k["prefabChild"], (Json{{"template", "parts/Box"}, {"path", "Lid"}}));
    // An unset reference is dumped as null, while an empty list stays a list.
    EXPECT_EQ(k["object"], nullptr);
    EXPECT_EQ(k["guns"], Json::array());
    // This test has no fixture, so it puts the shared root back itself.
    Content::SetRoot("");
}

TEST(DumpTest, TypeTableListsEveryRegisteredType) {
    Json t = DescribeRegisteredTypes();
    // Returns a pointer into t, so t must outlive each use of it; null means that the group has no
    // entry of that name.
    auto find = [&](const char* group, const char* name) -> const Json* {
        for (auto& e : t[group])
            if (e["name"] == name) return &e;
        return nullptr;
    };
    const Json* kinds = find("components", "IoKinds");
    ASSERT_NE(kinds, nullptr);
    // count is the first field registered for IoKinds, and its default of 1 is the member's
    // initial value.
    EXPECT_EQ((*kinds)["fields"][0], (Json{{"name", "count"}, {"type", {{"type", "int"}}}, {"default", 1}}));
    EXPECT_EQ((*kinds)["operations"][0], (Json{{"name", "Add"}, {"arg", "int"}}));
    EXPECT_NE(find("records", "IoGun"), nullptr);
    EXPECT_NE(find("assets", "IoTuning"), nullptr);
}

}  // namespace
