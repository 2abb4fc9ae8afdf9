// tests/engine/io/scene_manager_test.cpp
// The scene list and scene loads: by name, by index at the end of a frame,
// by file path; objects kept across loads stay; loads are traced; a load
// that fails stops the game.
#include "engine/io/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/io/content.h"
#include "tests/engine/io/io_types.h"

using namespace rs;
using namespace iotest;

namespace {

// Loads small fixture scenes through a headless harness and checks which root objects, scene name
// and index result. A trace sink collects the name of each loaded scene in order, next to the
// state read from the scene itself. LoadNow acts within the call and throws on failure, while
// LoadScene waits for the end of the frame, which h.Step() supplies.
class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/io");
        Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            if (kind == "scene") scenes.push_back(f["name"]);
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must go before the fixture is destroyed.
        Trace::SetSink({});
        Content::SetRoot("");
    }
    std::vector<std::string> RootNames() {
        std::vector<std::string> n;
        for (GameObject* r : h.scene().roots()) n.push_back(r->name());
        return n;
    }
    Harness h;
    std::vector<std::string> scenes;
};

TEST_F(SceneManagerTest, LoadsByNameByIndexAndByPath) {
    // Position in this list is the scene index: first is 0, second is 1 and broken is 2.
    EXPECT_EQ(SceneList::Names(), (std::vector<std::string>{"first", "second", "broken"}));
    EXPECT_EQ(SceneManager::sceneCount(), 3);
    SceneSystem& scenes_ = SceneSystem::Current();
    scenes_.LoadNow("first");
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"First"}));
    EXPECT_EQ(h.scene().name(), "first");
    EXPECT_EQ(SceneManager::activeSceneIndex(), 0);

    // Asked for during a frame, done once it has ended.
    SceneManager::LoadScene(1);
    // The request alone changes nothing; the old root is still there until Step ends the frame.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"First"}));
    h.Step();
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(SceneManager::activeSceneName(), "second");
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);

    scenes_.LoadNow(std::string(RAILSHOT_TEST_FIXTURES) + "/io/scenes/kinds.json");
    EXPECT_EQ(SceneManager::activeSceneName(), "kinds");
    // A scene loaded by path that is not in the list still has a name, but its index is -1.
    EXPECT_EQ(SceneManager::activeSceneIndex(), -1);
    // One trace entry per load, whether immediate, deferred or by path.
    EXPECT_EQ(scenes, (std::vector<std::string>{"first", "second", "kinds"}));
}

TEST_F(SceneManagerTest, ObjectsKeptAcrossLoadsStay) {
    SceneSystem::Current().LoadNow("first");
    GameObject& keeper = *h.scene().FindByPath("First/Keeper");
    // Keeper starts as a child of First, which the next load destroys, so it is made a root before
    // being marked as kept.
    keeper.transform().SetParent(nullptr);
    h.scene().DontDestroyOnLoad(keeper);
    GameObject& loose = h.Create("Loose");
    // Once the load has destroyed the object, the plain reference must not be used; the Ref can
    // still be asked and then reads as false.
    Ref<GameObject> looseRef(&loose);
    SceneSystem::Current().LoadNow("second");
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Keeper", "Second"}));
    EXPECT_FALSE(looseRef);
    EXPECT_EQ(keeper.GetComponent<IoTarget>()->label, "keep");
}

TEST_F(SceneManagerTest, AFailedLoadStopsTheGameAndKeepsTheScene) {
    SceneSystem::Current().LoadNow("first");
    // The failure reaches the caller as an exception, and the scene already loaded keeps its
    // objects.
    EXPECT_THROW(SceneSystem::Current().LoadNow("broken"), LoadError);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"First"})) << "nothing destroyed by a load that failed";
    EXPECT_THROW(SceneSystem::Current().LoadNow("nowhere"), LoadError);

    // A deferred load has no caller left to throw to, so the failure is stored, logged and turned
    // into a quit request during Step.
    SceneManager::LoadScene("broken");
    h.Step();
    EXPECT_TRUE(h.engine().quitRequested());
    EXPECT_EQ(SceneSystem::Current().failure(),
              "content/scenes/broken.json: Broken: IoTarget.lable: unknown field (fields of IoTarget: label, "
              "link, other)");
    EXPECT_TRUE(h.log().ContainsSubstring(
        "cannot load scene \"broken\": content/scenes/broken.json: Broken: IoTarget.lable"));
    // An index outside 0 to 2 is reported by the call itself, with no Step needed.
    SceneManager::LoadScene(7);
    EXPECT_TRUE(h.log().Contains("cannot load scene 7: the scene list has 3 scenes"));
}

}  // namespace
