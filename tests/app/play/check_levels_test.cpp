// tests/app/play/check_levels_test.cpp
// The data checks of `railshot check-levels`: a small good level passes,
// and each tiny bad level under tests/fixtures/levels_bad fails with the
// one problem it was made to have. The levels of the start scene's
// catalogue pass too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/check_levels.h"
#include "engine/core/engine.h"
#include "engine/io/asset_store.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#include "game/core/level_management.h"

namespace {

// The macro is a string literal supplied by the build. Wrapping it in std::string makes the first
// + a string join, which two bare literals don't allow.
std::string Fixture(const std::string& name) {
    return std::string(RAILSHOT_TEST_FIXTURES) + "/levels_bad/" + name + ".json";
}

// Puts each problem on its own line, so a failed assertion prints the whole list.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

// GoogleTest builds a new fixture object for each test, and with it a new engine, so no level
// loaded by one test is left over for the next.
class CheckLevelDataTest : public ::testing::Test {
protected:
    // The calls are made for their effect and their results dropped: both systems are requested
    // before any test loads a level.
    CheckLevelDataTest() : engine_(true) {
        engine_.System<rs::TemplateCache>();
        engine_.System<rs::AssetStore>();
    }
    // Loads the named fixture and returns the problems found; an empty list means the level
    // passed.
    std::vector<std::string> Check(const std::string& fixture) {
        return rs::app::CheckLevelData(rs::LoadTreeDetached(engine_.scene(), Fixture(fixture)));
    }
    rs::Engine engine_;
};

TEST_F(CheckLevelDataTest, AGoodLevelPasses) {
    const std::vector<std::string> problems = Check("good");
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

struct BadCase {
    const char* fixture;
    const char* problem;  // a part of the one line expected
};

// Takes the engine and Check from the fixture class and adds the table row as the parameter.
class BadLevelTest : public CheckLevelDataTest, public ::testing::WithParamInterface<BadCase> {};

// The count is asserted first because problems[0] must exist below, and because a second complaint
// would mean the fixture is bad in more than the intended way.
TEST_P(BadLevelTest, FailsWithItsOneProblem) {
    const std::vector<std::string> problems = Check(GetParam().fixture);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find(GetParam().problem), std::string::npos) << problems[0];
}

// The last argument names each case after its fixture, as in FailsWithItsOneProblem/no_win.
// Fixture names must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LevelsBad, BadLevelTest,
    ::testing::Values(
        BadCase{"too_many_triggers", "2 path triggers register a pack but there are only 1 packs"},
        BadCase{"pack_child_without_enemy", "pack child Packs/Pack1/Crate carries no Enemy"},
        BadCase{"enemy_without_gun", "enemy Packs/Pack1/Enemy1 has no guns entry for its gunType \"Scar\""},
        BadCase{"enemy_without_health", "enemy Packs/Pack1/Enemy1 has MaxHealth 0 (it must be above 0)"},
        BadCase{"head_without_enemy", "head zone Packs/Pack1/Enemy1/Head has no enemy"},
        BadCase{"body_without_enemy", "body zone Packs/Pack1/Enemy1/Body has no enemy"},
        BadCase{"piece_without_body", "breakable piece Props/Crate/Piece1 lacks a Rigidbody"},
        BadCase{"player_without_gun", "player Player/Character has no gun of its gunType \"RPG\" in Guns"},
        BadCase{"no_win", "no win: the path has no WinAction trigger"},
        BadCase{"win_before_pack", "the WinAction trigger lies before the last pack's trigger"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.fixture); });

// The view from the rail (app/sight_lines.h): the good level's enemy moved
// 8 m off the rail, and scenery around it. A low bench beside the rail, the
// ground, the road and a tower turned 45 degrees well off the rail are fine;
// a wall across the line from the rail to the enemy, a hut 1.5 m from the
// rail, a rock on the enemy and a fence whose turn brings it within 1.6 m of
// the rail are named, each with what it stands too close to.
TEST_F(CheckLevelDataTest, SceneryThatBlocksTheViewFromTheRailIsNamed) {
    const std::vector<std::string> problems = Check("sight_lines");
    const std::vector<std::string> want{
        "scenery Scenery/Wall blocks the sight line from the rail at 19% to Packs/Pack1/Enemy1",
        "scenery Scenery/Hut stands 1.5 m from the rail (tall scenery keeps 3.2 m clear)",
        "scenery Scenery/Rock stands 0.5 m from Packs/Pack1/Enemy1 (scenery keeps 1 m off enemies, props and walk "
        "targets)",
        "scenery Scenery/Fence stands 1.6 m from the rail (tall scenery keeps 3.2 m clear)"};
    EXPECT_EQ(problems, want) << Joined(problems);
}

TEST_F(CheckLevelDataTest, ALevelWithoutAControllerFailsAtOnce) {
    // The packs and path mean nothing without the controller that reads them.
    rs::GameObject& bare = engine_.scene().CreateObject("Bare");
    const std::vector<std::string> problems = rs::app::CheckLevelData(bare);
    // One problem only: the bare object has no path either, yet the missing win isn't reported as
    // well.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_EQ(problems[0], "no active GameManager in the level");
}

TEST_F(CheckLevelDataTest, EveryLevelOfTheStartSceneCatalogueHasSoundData) {
    std::string name;
    int index = -1;
    // Takes the first scene of the list as the start scene. Resolve needs name and index as
    // outputs, but only the returned file is used here.
    const std::string file = rs::SceneList::Resolve(rs::SceneList::Names().front(), name, index);
    rs::GameObject& start = rs::LoadTreeDetached(engine_.scene(), file);
    std::vector<LevelManagement*> catalogues = start.GetComponentsInChildren<LevelManagement>(true);
    ASSERT_EQ(catalogues.size(), 1u);
    // An empty catalogue would let the loop below pass without checking a single level.
    ASSERT_FALSE(catalogues[0]->Levels.empty());
    for (const Level& level : catalogues[0]->Levels) {
        // Stops the test on a missing prefab, since the next line dereferences it; problems found
        // in a level are only recorded, so the later levels still get checked.
        ASSERT_TRUE(level.LevelPrefab);
        const std::vector<std::string> problems = rs::app::CheckLevelData(*level.LevelPrefab);
        EXPECT_TRUE(problems.empty()) << level.LevelPrefab->templateName() << ":\n" << Joined(problems);
    }
}

}  // namespace
