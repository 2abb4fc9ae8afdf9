// tests/game/core/pause_test.cpp
// The pause screen in the game as it is played (play_world.h): opened by the
// HUD's button, the pause key and the app losing focus; what stops while it
// is up (the music and sounds held), how the game goes on after it, and what
// Quit to menu keeps.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/io/player_prefs.h"
#include "engine/ui/text.h"
#include "game/core/pause_menu.h"
#include "game/core/ui_manager.h"
#include "game/enemies/enemy.h"
#include "game/player/player.h"
#include "engine/core/random.h"
#include "play_world.h"
#include "tests/engine/audio/fake_backend.h"

namespace {

using Events = std::vector<std::pair<long, std::string>>;  // frame, what

class PauseTest : public ::testing::Test {
protected:
    PauseTest() {
        rs::PlayerPrefs::OpenInMemory();
        world = std::make_unique<PlayWorld>();
        rs::Trace::SetSink([this](std::string_view kind, const nlohmann::json& f) {
            const std::string name = f.value("name", "");
            if (kind == "spawn" && name.find("Projectile") != std::string::npos) seen.push_back({world->frame(), name});
            if (kind == "analytics") seen.push_back({world->frame(), "analytics " + f.value("status", "")});
        });
    }
    ~PauseTest() override {
        rs::Trace::SetSink({});
        world.reset();
    }
    PauseMenu& menu() { return *world->Find("UI/Pause")->GetComponent<PauseMenu>(); }
    bool screenShown() { return world->Find("UI/Pause/Screen")->activeInHierarchy(); }
    UIManager::State state() { return UIManager::Default()->CurState(); }
    void Key() { world->Play({{{"t", PlayWorld::kDt}, {"key", "Escape"}}}); }
    void Click(const char* button) { world->Play({{{"t", PlayWorld::kDt}, {"click", button}}}); }
    // Every live projectile's position, in the storage's order.
    std::vector<rs::Vec3> Projectiles() {
        std::vector<rs::Vec3> out;
        for (rs::Transform* p : world->Find("ProjectileStorage")->transform().children()) out.push_back(p->position());
        return out;
    }
    // At the first pack with the finger held on the centre: firing, fired at.
    void Fight() {
        world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
        ASSERT_TRUE(world->UntilPack(0));
        world->Play({{{"t", PlayWorld::kDt}, {"pointer", "down"}, {"x", 270}, {"y", 470}}});
        world->Step(PlayWorld::Frames(1.4));
    }
    rs::AudioSystem& audioSystem() { return world->harness().engine().System<rs::AudioSystem>(); }
    // The fight heard through a fake output with level 1's music and the
    // harbour ambience on (the test level names no music: as its LevelMusic
    // would), then the finger lifted (the shield goes up) so that it can
    // click a button; the voices playing at that moment.
    std::vector<int> FightHeard() {
        auto output = std::make_unique<rs::testing_audio::FakeBackend>(24);
        fakeOut = output.get();
        audioSystem().UseBackend(std::move(output));
        Fight();
        audioSystem().SetBed(rs::AudioSystem::Bed::Music, "level1");
        audioSystem().SetBed(rs::AudioSystem::Bed::Ambience, "harbour");
        world->Play({{{"t", PlayWorld::kDt}, {"pointer", "up"}}});
        world->Step(3);
        std::vector<int> playing;
        for (int v = 0; v < 24; ++v)
            if (fakeOut->voice(v).playing && !fakeOut->voice(v).paused) playing.push_back(v);
        return playing;
    }

    std::unique_ptr<PlayWorld> world;
    rs::testing_audio::FakeBackend* fakeOut = nullptr;  // FightHeard's output
    Events seen;
};

TEST_F(PauseTest, ThePauseKeyStopsTheGameAndTheScreensButtonsStillAnswer) {
    Fight();
    ASSERT_FALSE(Projectiles().empty()) << "shots in the air when the pause comes";
    Key();
    world->Step(2);
    ASSERT_TRUE(menu().paused());
    ASSERT_TRUE(screenShown());
    const double gameTime = world->harness().engine().time().time;
    const std::vector<rs::Vec3> flying = Projectiles();
    const int bullets = world->touch().CurrentBulletsCount();
    const size_t events = seen.size();
    const float health = static_cast<float>(world->run().Player->Health());

    // Three seconds paused, the finger down, then lifted: nothing in the game moves.
    world->Step(PlayWorld::Frames(2));
    world->Play({{{"t", PlayWorld::kDt}, {"pointer", "up"}}});
    world->Step(PlayWorld::Frames(1));
    EXPECT_EQ(world->harness().engine().time().time, gameTime);
    EXPECT_EQ(Projectiles(), flying) << "no projectile moves";
    EXPECT_EQ(world->touch().CurrentBulletsCount(), bullets) << "the gun's real-time fire loop holds";
    EXPECT_EQ(seen.size(), events) << "nothing fired";
    EXPECT_EQ(static_cast<float>(world->run().Player->Health()), health);

    // The sound switch on the screen works while paused, and is stored.
    const int soundBefore = rs::PlayerPrefs::GetInt("SoundOn", 1);
    Click("ButtonPauseSound");
    world->Step(3);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("SoundOn", 1), 1 - soundBefore);
    EXPECT_EQ(world->Find("UI/Pause/Screen/ButtonPauseSound/Caption")->GetComponent<rs::Text>()->text,
              soundBefore ? "Sound: Off" : "Sound: On");
    EXPECT_TRUE(menu().paused());

    // Resume: the game goes on.
    Click("ButtonResume");
    world->Step(3);
    EXPECT_FALSE(menu().paused());
    EXPECT_FALSE(screenShown());
    EXPECT_GT(world->harness().engine().time().time, gameTime);
    EXPECT_NE(Projectiles(), flying);
    EXPECT_EQ(state(), UIManager::State::Play);
    EXPECT_EQ(world->errors(), 0);
}

// The pause button in a fight with the level's music on: the music, the
// ambience and every sound playing hold where they are, the button's own tap
// is heard; Resume lets them all go on from there, none started again.
TEST_F(PauseTest, TheMusicAndTheSoundsHoldUnderThePauseScreen) {
    const std::vector<int> playing = FightHeard();
    rs::testing_audio::FakeBackend& fake = *fakeOut;
    rs::AudioSystem& audio = audioSystem();
    ASSERT_EQ(fake.bedPaused, (std::array<bool, 2>{false, false}));
    std::vector<int> starts;
    for (int v = 0; v < 24; ++v) starts.push_back(fake.voice(v).starts);
    ASSERT_GE(playing.size(), 3u) << "shots and the shield heard";
    const int bedStarts = fake.bedStarts;

    Click("ButtonPause");  // pressed in one frame, released (clicked) in the next
    world->Step(4);
    ASSERT_TRUE(menu().paused());
    EXPECT_EQ(fake.bedPaused, (std::array<bool, 2>{true, true}));
    for (int v : playing) EXPECT_TRUE(fake.voice(v).paused) << "voice " << v;
    const int tap = fake.lastVoice;
    EXPECT_EQ(fake.voice(tap).start.buffer, audio.sound(audio.Find("button_tap")).buffer);
    EXPECT_EQ(fake.voice(tap).starts, starts[static_cast<size_t>(tap)] + 1);
    EXPECT_FALSE(fake.voice(tap).paused) << "the tap is heard";
    world->Step(PlayWorld::Frames(1));
    EXPECT_EQ(fake.bedPaused, (std::array<bool, 2>{true, true}));

    // Checked in the frame of the resume, before the game plays anything new.
    Click("ButtonResume");
    ASSERT_TRUE(world->StepUntil([&] { return !menu().paused(); }, 10));
    EXPECT_EQ(fake.bedPaused, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(fake.bedStarts, bedStarts);
    const int resumeTap = fake.lastVoice;  // the Resume button's (the pool full, it took the oldest voice)
    for (int v : playing) {
        EXPECT_FALSE(fake.voice(v).paused) << "voice " << v;
        if (v != tap && v != resumeTap) {
            EXPECT_EQ(fake.voice(v).starts, starts[static_cast<size_t>(v)]) << "voice " << v;
        }
    }
    EXPECT_EQ(world->errors(), 0);
}

// Quit to menu from a fight with sounds playing: the sounds the pause held
// are stopped in the frame of the quit, not let go on at the menu; the quit
// button's tap plays, and the ambience goes on under the menu's music.
TEST_F(PauseTest, QuitToMenuStopsTheSoundsThePauseHeld) {
    const std::vector<int> playing = FightHeard();
    rs::testing_audio::FakeBackend& fake = *fakeOut;
    rs::AudioSystem& audio = audioSystem();
    ASSERT_GE(playing.size(), 3u) << "shots and the shield heard";
    Click("ButtonPause");
    world->Step(4);
    ASSERT_TRUE(menu().paused());

    Click("ButtonQuit");
    ASSERT_TRUE(world->StepUntil([&] { return !menu().paused(); }, 10));
    ASSERT_EQ(state(), UIManager::State::MainMenu);
    const int quitTap = fake.lastVoice;
    EXPECT_EQ(fake.voice(quitTap).start.buffer, audio.sound(audio.Find("button_tap")).buffer);
    EXPECT_TRUE(fake.voice(quitTap).playing);
    EXPECT_FALSE(fake.voice(quitTap).paused) << "the tap is heard";
    for (int v : playing) {
        if (v == quitTap) continue;
        EXPECT_FALSE(fake.voice(v).playing) << "voice " << v << " stopped at the quit";
    }
    const int tapBuffer = audio.sound(audio.Find("button_tap")).buffer;
    for (int v = 0; v < 24; ++v) {
        if (!fake.voice(v).playing) continue;
        EXPECT_EQ(fake.voice(v).start.buffer, tapBuffer) << "only the taps play, voice " << v;
    }
    // Half a second at the menu: none of them goes on.
    world->Step(PlayWorld::Frames(0.5));
    for (int v : playing) {
        if (v == quitTap) continue;
        EXPECT_FALSE(fake.voice(v).playing) << "voice " << v;
    }
    EXPECT_EQ(fake.bedPaused, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(audio.bedTrack(rs::AudioSystem::Bed::Ambience), "harbour");
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(PauseTest, AResumedGameGoesOnAsIfThePauseHadNotBeen) {
    // The same fight twice from launch, once with 100 frames paused: every
    // shot of either side after the pause comes exactly 100 frames later.
    rs::Random::InitState(7);
    Fight();
    world->Step(PlayWorld::Frames(3));
    const Events unpaused = seen;
    const float enemyHealth = world->run().shootingGoals.at(0).Enemies.at(0)->Health();

    seen.clear();
    world->Launch();
    rs::Random::InitState(7);
    Fight();
    // The key is read in the next frame's input phase, after that frame's
    // clock moved: the frame after it is the first paused one. The resume
    // key 100 frames on is read in a paused frame, which stays paused.
    const long pausedFrom = world->frame() + 2;
    Key();
    world->Step(100);
    ASSERT_TRUE(menu().paused());
    Key();
    world->Step(PlayWorld::Frames(3));
    ASSERT_FALSE(menu().paused());

    Events want;
    for (auto [frame, what] : unpaused) want.push_back({frame >= pausedFrom ? frame + 100 : frame, what});
    EXPECT_GT(want.size(), 10u);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(world->run().shootingGoals.at(0).Enemies.at(0)->Health(), enemyHealth);
}

TEST_F(PauseTest, QuitToMenuKeepsTheStoredProgressAndTheMoneyInTheAir) {
    rs::PlayerPrefs::SetInt("CurrentMoney", 40);
    rs::PlayerPrefs::SetInt("CurrentLevelCount", 0);
    world->Launch();
    world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    ASSERT_TRUE(world->UntilPack(0));
    GameManager* firstRun = &world->run();
    // The pack cleared: its coins take off for the money label (1 s).
    Enemy& enemy = *world->run().shootingGoals.at(0).Enemies.at(0);
    const int reward = GameManager::RoundReward(enemy.Reward);
    enemy.SetDamage(100);
    world->Step();
    rs::Time::SetTimeScale(0.5f);  // as in a slow-motion pack
    Click("ButtonPause");
    world->Step(PlayWorld::Frames(2));
    ASSERT_TRUE(menu().paused());
    const nlohmann::json stored = rs::PlayerPrefs::ToJson();
    EXPECT_EQ(stored["CurrentMoney"], 40) << "still in the air";

    Click("ButtonQuit");
    world->Step(2);
    EXPECT_FALSE(menu().paused());
    EXPECT_FALSE(world->harness().engine().gamePaused());
    EXPECT_EQ(state(), UIManager::State::MainMenu);
    EXPECT_NE(&world->run(), firstRun) << "the level spawned again";
    EXPECT_EQ(rs::Time::timeScale(), 1.0f);
    EXPECT_TRUE(Projectiles().empty());
    world->Step(PlayWorld::Frames(1.5));
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 40 + reward) << "the coins landed";
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentLevelCount", -1), 0);
    for (const auto& [frame, what] : seen) EXPECT_NE(what, "analytics fail") << "no loss counted, frame " << frame;

    // The menu's Start plays the level again from its start, armed as before.
    world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    EXPECT_TRUE(world->UntilPack(0));
    EXPECT_EQ(world->run().ShootingIndex, 0);
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(PauseTest, WhenAPauseOpens) {
    struct Row {
        const char* name;
        bool play;           // Start pressed, the ride on
        const char* how;     // "key", "focus" or "button"
        bool opens;
    };
    const Row rows[] = {
        {"the key at the menu", false, "key", false},
        {"the app losing focus at the menu", false, "focus", false},
        {"the key on the ride", true, "key", true},
        {"the app losing focus on the ride", true, "focus", true},
        {"the HUD's button on the ride", true, "button", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world->Launch();
        if (row.play) world->Play({{{"t", 0.1}, {"click", "ButtonStart"}}});
        world->Step(PlayWorld::Frames(0.5));
        const std::string how = row.how;
        if (how == "key") Key();
        if (how == "button") Click("ButtonPause");
        if (how == "focus") world->harness().engine().SetApplicationPaused(true);
        world->Step(2);
        EXPECT_EQ(menu().paused(), row.opens);
        EXPECT_EQ(world->harness().engine().gamePaused(), row.opens);
        EXPECT_EQ(screenShown(), row.opens);
        // Back in the app: still paused, until the player resumes.
        world->harness().engine().SetApplicationPaused(false);
        world->Step(2);
        EXPECT_EQ(menu().paused(), row.opens);
        Key();
        world->Step(2);
        EXPECT_FALSE(menu().paused()) << "the key resumes";
        EXPECT_EQ(state(), row.play ? UIManager::State::Play : UIManager::State::MainMenu);
    }
    EXPECT_EQ(world->errors(), 0);
}

// A pause screen that goes away while it is up (its object turned off, or
// the component) takes the pause with it: the game goes on.
TEST_F(PauseTest, APauseScreenThatGoesAwayResumesTheGame) {
    for (bool wholeObject : {true, false}) {
        SCOPED_TRACE(wholeObject ? "object off" : "component off");
        world->Launch();
        world->Play({{{"t", 0.1}, {"click", "ButtonStart"}}});
        world->Step(PlayWorld::Frames(0.5));
        Key();
        world->Step(2);
        ASSERT_TRUE(world->harness().engine().gamePaused());
        if (wholeObject)
            world->Find("UI/Pause")->SetActive(false);
        else
            menu().SetEnabled(false);
        EXPECT_FALSE(menu().paused());
        EXPECT_FALSE(world->harness().engine().gamePaused());
        const double gameTime = world->harness().engine().time().time;
        world->Step(2);
        EXPECT_GT(world->harness().engine().time().time, gameTime);
    }
    EXPECT_EQ(world->errors(), 0);
}

}  // namespace
