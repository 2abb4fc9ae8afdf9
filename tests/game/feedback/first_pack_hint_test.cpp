// tests/game/feedback/first_pack_hint_test.cpp
// The first-pack hint on the road it is played on (tests/game/core/play_world.h):
// the finger through the input system onto the real touch area, the parts
// done kept in a stored-settings folder that a second launch reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../core/play_world.h"
#include "engine/io/player_prefs.h"
#include "engine/ui/text.h"
#include "game/feedback/first_pack_hint.h"

namespace {

class FirstPackHintTest : public ::testing::Test {
protected:
    FirstPackHintTest() {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("hint_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        rs::PlayerPrefs::Open(dir.string());
        world = std::make_unique<PlayWorld>();
    }
    ~FirstPackHintTest() override {
        world.reset();
        rs::PlayerPrefs::OpenInMemory();
        std::filesystem::remove_all(dir);
    }
    // The game closed and opened again on the same folder.
    void Relaunch() {
        world.reset();
        rs::PlayerPrefs::Open(dir.string());
        world = std::make_unique<PlayWorld>();
    }

    FirstPackHint& hint() { return *world->Find("UI/Progress/Hint")->GetComponent<FirstPackHint>(); }
    const rs::Text& label() { return *world->Find("UI/Progress/Hint/Label")->GetComponent<rs::Text>(); }
    // What the player sees: the label's text while it is drawn, else "".
    std::string seen() { return label().isActiveAndEnabled() ? label().text : ""; }
    int stored() { return rs::PlayerPrefs::GetInt("FirstPackHint", 0); }
    void StartToPack() {
        world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
        ASSERT_TRUE(world->UntilPack(0));
        world->Step();
    }

    std::filesystem::path dir;
    std::unique_ptr<PlayWorld> world;
};

const char* const kFull = "Drag to aim \xC2\xB7 hold to fire \xC2\xB7 release to hide";

TEST_F(FirstPackHintTest, EachGestureClearsItsPartAndTheHintNeverComesBack) {
    world->Step(10);
    EXPECT_EQ(seen(), "") << "not on the menu";
    world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}, {{"t", 1.0}, {"pointer", "down"}, {"x", 100}, {"y", 100}},
                 {{"t", 1.1}, {"pointer", "up"}}});
    world->Step(PlayWorld::Frames(1.3));
    EXPECT_EQ(seen(), "") << "not on the ride";
    EXPECT_EQ(stored(), 0) << "a tap on the ride is no lesson";
    ASSERT_TRUE(world->UntilPack(0));
    world->Step();
    EXPECT_EQ(seen(), kFull);

    // Down and a drag of 60 px: the crosshair moves, no shot yet (the
    // first-shot delay is 0.3 s).
    world->Play({{{"t", PlayWorld::kDt}, {"pointer", "down"}, {"x", 270}, {"y", 480}},
                 {{"t", 3 * PlayWorld::kDt}, {"pointer", "move"}, {"x", 300}, {"y", 480}},
                 {{"t", 5 * PlayWorld::kDt}, {"pointer", "move"}, {"x", 330}, {"y", 480}}});
    world->Step(7);
    EXPECT_EQ(seen(), "Hold to fire \xC2\xB7 release to hide");
    EXPECT_EQ(stored(), FirstPackHint::kDrag);

    // Held until the first shot.
    ASSERT_TRUE(world->StepUntil([&] { return world->touch().CurrentBulletsCount() < world->touch().state()._maxBullets; },
                                 64));
    world->Step();
    EXPECT_EQ(seen(), "Release to hide");
    EXPECT_EQ(stored(), FirstPackHint::kDrag | FirstPackHint::kHold);

    // Lifted: all three done, the hint goes and the setting says so.
    world->Play({{{"t", PlayWorld::kDt}, {"pointer", "up"}}});
    world->Step(2);
    EXPECT_EQ(seen(), "");
    EXPECT_EQ(stored(), FirstPackHint::kAll);

    // Next launch, first fight: no hint, whatever the finger does.
    Relaunch();
    StartToPack();
    world->Play({{{"t", PlayWorld::kDt}, {"pointer", "down"}, {"x", 270}, {"y", 480}},
                 {{"t", 0.1}, {"pointer", "move"}, {"x", 200}, {"y", 400}}, {{"t", 0.6}, {"pointer", "up"}}});
    for (int i = 0; i < PlayWorld::Frames(0.8); ++i) {
        world->Step();
        ASSERT_EQ(seen(), "") << "frame " << i;
    }
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(FirstPackHintTest, APartLearntStaysLearntAcrossALaunch) {
    // A quick flick: a drag and a release before the first shot.
    StartToPack();
    world->Play({{{"t", PlayWorld::kDt}, {"pointer", "down"}, {"x", 270}, {"y", 480}},
                 {{"t", 3 * PlayWorld::kDt}, {"pointer", "move"}, {"x", 270}, {"y", 560}},
                 {{"t", 5 * PlayWorld::kDt}, {"pointer", "up"}}});
    world->Step(7);
    EXPECT_EQ(world->touch().CurrentBulletsCount(), world->touch().state()._maxBullets) << "no shot was fired";
    EXPECT_EQ(seen(), "Hold to fire");
    EXPECT_EQ(stored(), FirstPackHint::kDrag | FirstPackHint::kRelease);

    Relaunch();
    world->Step(5);
    EXPECT_EQ(seen(), "");
    StartToPack();
    EXPECT_EQ(seen(), "Hold to fire");
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(FirstPackHintTest, StoredValuesOfOlderOrOtherSettingsFiles) {
    struct Row {
        const char* name;
        bool present;
        int value;
        const char* want;  // at the first pack
    };
    const Row rows[] = {
        {"a settings file from before the hint", false, 0, kFull},
        {"drag done", true, 1, "Hold to fire \xC2\xB7 release to hide"},
        {"hold done", true, 2, "Drag to aim \xC2\xB7 release to hide"},
        {"drag and hold done", true, 3, "Release to hide"},
        {"all done", true, 7, ""},
        {"unknown bits only", true, 8 | 16, kFull},
        {"every bit set", true, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::PlayerPrefs::DeleteAll();
        rs::PlayerPrefs::SetInt("CurrentMoney", 25);
        if (row.present) rs::PlayerPrefs::SetInt("FirstPackHint", row.value);
        Relaunch();
        StartToPack();
        EXPECT_EQ(seen(), row.want);
        EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 25) << "other keys untouched";
    }
}

}  // namespace
