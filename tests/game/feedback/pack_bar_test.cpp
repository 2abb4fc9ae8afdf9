// tests/game/feedback/pack_bar_test.cpp
// The enemies-left bar of the HUD in the game as it is played
// (tests/game/core/play_world.h: a pack of one enemy, then one of three), at
// 1/64 s frames: hidden at the menu and between packs, started again from no
// kills at each pack, a kill counted in the frame it happens.
#include <gtest/gtest.h>

#include <memory>

#include "../core/play_world.h"
#include "engine/io/player_prefs.h"
#include "game/enemies/enemy.h"
#include "game/feedback/pack_bar.h"
#include "game/progressbars/go_line_progress_bar.h"

namespace {

class PackBarTest : public ::testing::Test {
protected:
    PackBarTest() {
        rs::PlayerPrefs::OpenInMemory();
        world = std::make_unique<PlayWorld>();
    }
    PackBar& packBar() { return *world->Find("UI/Progress/Pack")->GetComponent<PackBar>(); }
    GOLineProgressBar& line() { return *world->Find("UI/Progress/Pack/EnemiesLeft")->GetComponent<GOLineProgressBar>(); }
    bool shown() { return world->Find("UI/Progress/Pack/EnemiesLeft")->activeSelf(); }
    Enemy& enemy(int pack, int i) { return *world->run().shootingGoals.at(static_cast<size_t>(pack)).Enemies.at(static_cast<size_t>(i)); }

    std::unique_ptr<PlayWorld> world;
};

TEST_F(PackBarTest, CountsEachPacksKillsAndHidesBetweenPacks) {
    world->Step(PlayWorld::Frames(0.3));
    EXPECT_FALSE(shown()) << "nothing at the menu";
    world->Play({{{"t", 0.1}, {"click", "ButtonStart"}}});
    world->Step(PlayWorld::Frames(0.5));
    EXPECT_FALSE(shown()) << "nothing on the ride before the first pack";

    struct Row {
        int pack, size;
    };
    for (Row row : {Row{0, 1}, Row{1, 3}}) {
        SCOPED_TRACE(row.pack);
        ASSERT_TRUE(world->UntilPack(row.pack));
        world->Step();
        EXPECT_TRUE(shown());
        EXPECT_EQ(packBar().packSize(), row.size);
        EXPECT_EQ(packBar().kills(), 0) << "started again from no kills";
        EXPECT_EQ(line().MinValue(), 0.0f);
        EXPECT_EQ(line().MaxValue(), static_cast<float>(row.size));
        EXPECT_EQ(line().CurrentValue(), 0.0f);
        // One kill: counted in its frame, the bar's value brought in smoothly.
        enemy(row.pack, 0).SetDamage(100);
        world->Step();
        EXPECT_EQ(packBar().kills(), 1);
        world->Step(PlayWorld::Frames(0.1));
        if (row.size > 1) {
            EXPECT_LT(line().CurrentValue(), 1.0f) << "on its way";
            world->Step(PlayWorld::Frames(2.2));
            EXPECT_EQ(line().CurrentValue(), 1.0f);
            EXPECT_TRUE(shown()) << "two enemies left";
            for (int i = 1; i < row.size; ++i) enemy(row.pack, i).SetDamage(100);
            world->Step();
            EXPECT_EQ(packBar().kills(), row.size);
        }
        // The pack cleared: the bar goes once the touch area is disarmed.
        ASSERT_TRUE(world->harness().StepUntil([&] { return !shown(); }, PlayWorld::Frames(3)));
        EXPECT_TRUE(world->touch()._Untouchable());
    }
    EXPECT_EQ(world->errors(), 0);
}

}  // namespace
