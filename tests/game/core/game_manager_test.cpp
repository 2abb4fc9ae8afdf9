// tests/game/core/game_manager_test.cpp
// The run controller on a small level: the dry run, a double start, the
// stopping and slow-motion packs, the count test, the reward and its
// rounding (also after the level is gone), the win wait, the fail, the held
// finger and the time scale at a new level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/testing/harness.h"
#include "engine/io/player_prefs.h"
#include "flow_fixture.h"
#include "game/core/level_management.h"
#include "game/player/cosmetics.h"

using namespace rs;
using nlohmann::json;

namespace {

bool Called(const std::string& c) { return std::find(Calls().begin(), Calls().end(), c) != Calls().end(); }
int CountOf(const std::string& c) { return static_cast<int>(std::count(Calls().begin(), Calls().end(), c)); }

std::vector<std::string> SlotNames(GameManager& run) {
    std::vector<std::string> out;
    for (auto& slot : run.shootingGoals) {
        std::string s;
        for (auto& e : slot.Enemies)
            s += (s.empty() ? "" : ",") + (e ? e->gameObject().name() : std::string("-"));
        out.push_back(s);
    }
    return out;
}

void Kill(FlowWorld& w, const std::string& name) {
    RecEnemy& e = w.enemy(name);
    e.Dead = true;
    w.run().OnEnemyDeath(e);
}

TEST(GameManagerTest, CreationStopsTheRideAndShowsTheMoney) {
    FlowWorld w({{"E1"}}, {{0.9f, "WinAction", ""}}, {}, 2, {{"CurrentMoney", 37}});
    EXPECT_TRUE(w.h.log().Contains("DataGameMain Initialized"));
    EXPECT_EQ(w.follower().followSpeed, 0);
    EXPECT_EQ(FieldOf(w.run(), "_followSpeed"), 10);
    EXPECT_EQ(w.text("World/Canvas/Money/Label"), "37");  // read from the stored settings
    EXPECT_EQ(w.run().Canvas.get(), &w.canvas());
    EXPECT_EQ(w.run().ReflectTime, 2.0f);
    EXPECT_EQ(w.run().FirstShootDelay, 1.0f);
    EXPECT_EQ(FieldOf(w.run(), "winDelay"), 1.0);
    EXPECT_EQ(FieldOf(w.run(), "winByCount"), true);
}

TEST(GameManagerTest, DryRunFillsSlotsInRideOrderOnce) {
    // The triggers are listed out of ride order; the path fires them by position.
    FlowWorld w({{"A1", "A2"}, {"B1"}, {"C1", "C2", "C3"}}, {{0.6f, "SlowMotionShootingRight", "Pack3"},
                                                             {0.2f, "StartShooting", "Pack2"},
                                                             {0.4f, "StartShooting", "Pack1"},
                                                             {0.7f, "StopSlowMotionShooting", ""},
                                                             {0.9f, "WinAction", ""}});
    w.h.Step();
    GameManager& run = w.run();
    EXPECT_EQ(FieldOf(run, "amountOfEnemies"), 3);
    ASSERT_EQ(run.shootingGoals.size(), 3u);
    EXPECT_EQ(SlotNames(run), (std::vector<std::string>{"", "", ""}));
    run.StartGame();
    EXPECT_EQ(SlotNames(run), (std::vector<std::string>{"B1", "A1,A2", "C1,C2,C3"}));
    EXPECT_EQ(run.ShootingIndex, -1);
    EXPECT_EQ(FieldOf(run, "checkingTriggers"), false);
    EXPECT_EQ(w.state(), UIManager::State::Play);
    EXPECT_EQ(w.follower().followSpeed, 10);
    EXPECT_EQ(run.EnemyKilled(), 0);
    EXPECT_EQ(w.text("World/Canvas/Kills/Label"), "0");
    // The dry run starts no fight, stops nothing and wins nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Player.StartGame", "Shooting.InitializeGun"}));

    // A second press of the start button: nothing at all.
    w.h.log().Clear();
    run.StartGame();
    EXPECT_EQ(SlotNames(run), (std::vector<std::string>{"B1", "A1,A2", "C1,C2,C3"}));
    EXPECT_EQ(run.ShootingIndex, -1);
    EXPECT_EQ(CountOf("Player.StartGame"), 1);
    EXPECT_TRUE(w.h.log().Lines(LogLevel::Error).empty());
}

// The win trigger also swaps the player model's hair (a call on another
// object). The dry run at the start is the run controller's own: the swap
// waits for the win itself, in the frame the ride reaches it. A trigger
// whose target is missing still fails at the start, as before.
TEST(GameManagerTest, TheDryRunLeavesOtherObjectsCallsToTheRide) {
    FlowWorld w({{"E1"}}, {{0.5f, "WinAction", ""}});
    w.h.Step();
    GameManager& run = w.run();
    rs::Transform& level = *run.transform().parent();
    GameObject& model = w.scene().CreateObject("Model", &level);
    w.scene().CreateObject("Hair", &model.transform());
    GameObject& windswept = rs::BuildTreeDetached(
        w.scene(), {{"format", "railshot-scene/1"}, {"root", {{"name", "HairWind"}}}}, "hair");
    HairController& hair = model.AddComponent<HairController>();
    hair.head = rs::Ref<rs::Transform>(&model.transform());
    hair.hair = rs::Ref<GameObject>(&windswept);
    SplinePath& path = *level.Find("Path")->gameObject().GetComponent<SplinePath>();
    path.triggers.at(0).calls.Add(model, "ChangeHair");
    path.triggers.push_back({0.3f, {}, true});
    path.triggers.back().calls.calls.push_back({rs::Ref<GameObject>(), "ChangeHair", {}});
    w.h.log().Clear();

    run.StartGame();
    EXPECT_NE(model.transform().Find("Hair"), nullptr) << "the model keeps its hair through the start";
    EXPECT_EQ(model.transform().Find("HairWind(Clone)"), nullptr);
    const std::vector<std::string> errors = w.h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing reference: the GameObject (target of the bound call ChangeHair)"),
              std::string::npos)
        << errors[0];
    ASSERT_EQ(path.triggers.at(0).calls.calls.size(), 2u) << "the triggers are as the level gave them";
    EXPECT_EQ(path.triggers.at(0).calls.calls[1].target.get(), &model);

    // The ride: the swap comes in the frame of the win, not before.
    w.h.log().Clear();
    ASSERT_TRUE(w.h.StepUntil([&] { return Called("Player.OnWin") || !model.transform().Find("Hair"); }, 2000));
    EXPECT_TRUE(Called("Player.OnWin"));
    EXPECT_EQ(model.transform().Find("Hair"), nullptr);
    EXPECT_NE(model.transform().Find("HairWind(Clone)"), nullptr);
}

TEST(GameManagerTest, APackTriggerBeyondTheSlotsFailsAloneWithALineNamingPackAndSlots) {
    // Two packs (two slots) and three pack triggers: the third in ride order
    // finds no slot. Its registration alone fails; the others fill their
    // slots and the start goes on.
    FlowWorld w({{"A1"}, {"B1"}}, {{0.2f, "StartShooting", "Pack1"},
                                   {0.4f, "SlowMotionShootingRight", "Pack2"},
                                   {0.6f, "StartShooting", "Pack1"},
                                   {0.9f, "WinAction", ""}});
    w.h.Step();
    GameManager& run = w.run();
    w.h.log().Clear();  // the enemy doubles' own set-up lines
    run.StartGame();
    EXPECT_EQ(w.h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"GameManager: no slot for pack Pack1: the level has 2 pack slot(s), fewer "
                                        "than the pack triggers on its path"}));
    EXPECT_EQ(SlotNames(run), (std::vector<std::string>{"A1", "B1"}));
    EXPECT_EQ(run.ShootingIndex, -1);
    EXPECT_EQ(FieldOf(run, "checkingTriggers"), false);
    EXPECT_EQ(w.state(), UIManager::State::Play);
    EXPECT_EQ(w.follower().followSpeed, 10);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Player.StartGame", "Shooting.InitializeGun"}));
}

TEST(GameManagerTest, StoppingPackClearedPaysRoundedRewardAndResumes) {
    FlowWorld w({{"E1", "E2"}, {"F1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.6f, "StartShooting", "Pack2"}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    PlayerPrefs::SetInt("CurrentMoney", 10);
    Calls().clear();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    EXPECT_EQ(run.ShootingIndex, 0);
    EXPECT_EQ(w.follower().followSpeed, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shooting.StartShooting", "Shooting.touchable",
                                                 "Player.StartShooting Pack1", "Enemy.StartShooting E1",
                                                 "Enemy.StartShooting E2", "Shooting.PointerUp"}));

    w.enemy("E2").Reward = 2.5f;
    Kill(w, "E1");
    EXPECT_EQ(run.EnemyKilled(), 1);
    EXPECT_FALSE(RecMoneyFlight::pending);  // one still alive
    Kill(w, "E2");
    EXPECT_EQ(w.text("World/Canvas/Kills/Label"), "2");
    ASSERT_TRUE(RecMoneyFlight::pending);
    EXPECT_EQ(RecMoneyFlight::target, "E2");
    EXPECT_NE(w.canvas().transform().Find("MoneyFlight(Clone)"), nullptr);  // the flight lies on the HUD
    RecMoneyFlight::pending();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 12);  // 2.5 rounds to 2
    EXPECT_EQ(w.text("World/Canvas/Money/Label"), "12");

    // After winDelay (1 s of game time) the ride resumes: one slot per pack,
    // so the count test (index 0 >= 2 slots) does not win.
    Calls().clear();
    w.h.StepSeconds(0.9f);
    EXPECT_EQ(w.follower().followSpeed, 0);
    w.h.StepSeconds(0.2f);
    EXPECT_EQ(w.follower().followSpeed, 10);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shooting.untouchable", "Player.EndShooting",
                                                 "Shooting.EndShooting"}));
    EXPECT_EQ(FieldOf(run, "casualShootingStarted"), false);
}

TEST(GameManagerTest, RewardRoundsHalvesToEven) {
    struct Case {
        float reward;
        int paid;
    };
    for (Case c : std::vector<Case>{{2.5f, 2}, {3.5f, 4}, {5.0f, 5}, {2.4f, 2}, {2.6f, 3}, {0.5f, 0}})
        EXPECT_EQ(GameManager::RoundReward(c.reward), c.paid) << c.reward;
}

TEST(GameManagerTest, RewardsAndMoneySaturateAtTheEndsOfTheStoredRange) {
    rs::Harness h;
    constexpr int kMax = std::numeric_limits<int>::max();
    EXPECT_EQ(GameManager::RoundReward(1e30f), kMax);
    EXPECT_EQ(GameManager::RoundReward(std::nanf("")), 0);
    rs::PlayerPrefs::SetInt("CurrentMoney", kMax - 3);
    GameManager::CreditMoney(12, rs::Ref<Canvas>());
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), kMax);
    GameManager::CreditMoney(GameManager::RoundReward(1e30f), rs::Ref<Canvas>());
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), kMax);  // a full purse stays full
    GameManager::CreditMoney(-5, rs::Ref<Canvas>());
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), kMax - 5);
    rs::PlayerPrefs::DeleteKey("CurrentMoney");
}

TEST(GameManagerTest, CountTestNeverWinsAtTheLastSlot) {
    // The count test is index >= number of slots: the last pack's index is
    // one below it, so the ride resumes after the last pack with or without
    // winByCount, and only a WinAction trigger wins.
    for (bool winByCount : {true, false}) {
        FlowWorld w({{"E1"}, {"F1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.4f, "StartShooting", "Pack2"}},
                    {{"winByCount", winByCount}});
        w.h.Step();
        GameManager& run = w.run();
        run.StartGame();
        Transform& level = *run.transform().parent();
        for (const char* pack : {"Pack1", "Pack2"}) {
            run.StartShooting(*level.Find(std::string("Packs/") + pack));
            Kill(w, pack[4] == '1' ? "E1" : "F1");
            Calls().clear();
            w.h.StepSeconds(1.1f);
            EXPECT_FALSE(Called("Player.OnWin")) << winByCount << pack;
            EXPECT_EQ(w.follower().followSpeed, 10) << winByCount << pack;
        }
        EXPECT_EQ(run.ShootingIndex, 1);
    }
}

TEST(GameManagerTest, WinByCountDecidesOncePastTheLastSlot) {
    // Every count test reads the current slot first, so with one trigger per
    // pack the index never reaches the number of slots there and the two
    // settings behave alike (above). They differ only when a pack trigger
    // runs once more while a cleared stopping pack waits (a bound call or a
    // trigger passed twice): the index then equals the number of slots, and
    // at the end of the wait winByCount wins while its absence resumes.
    for (bool winByCount : {true, false}) {
        FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}}, {{"winByCount", winByCount}});
        w.h.Step();
        GameManager& run = w.run();
        run.StartGame();
        Transform& pack = *run.transform().parent()->Find("Packs/Pack1");
        run.StartShooting(pack);
        Kill(w, "E1");
        run.StartShooting(pack);  // once more: index 1 of 1 slot
        Calls().clear();
        w.h.StepSeconds(1.1f);
        EXPECT_EQ(Called("Player.OnWin"), winByCount) << winByCount;
        EXPECT_EQ(w.follower().followSpeed, winByCount ? 0 : 10) << winByCount;
        w.h.StepSeconds(4.0f);
        EXPECT_EQ(w.state(), winByCount ? UIManager::State::Win : UIManager::State::Play) << winByCount;
    }
}

TEST(GameManagerTest, WinShowsTheWinScreenFourSecondsLater) {
    FlowWorld w({{"E1"}}, {{0.5f, "WinAction", ""}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    run.WinAction();
    EXPECT_TRUE(Called("Player.OnWin"));
    w.h.StepSeconds(3.9f);
    EXPECT_FALSE(run.GameOver);
    EXPECT_EQ(w.state(), UIManager::State::Play);
    w.h.StepSeconds(0.2f);
    EXPECT_TRUE(run.GameOver);
    EXPECT_EQ(w.state(), UIManager::State::Win);
}

TEST(GameManagerTest, TheEndOfAPackAndTheWinScreenWaitInGameTime) {
    // winDelay (1 s) after a stopping pack's last kill the ride resumes; 4 s
    // after a win the win screen shows: in frames of 1/64 s at half speed,
    // and of 1 s with the cap at 0.25 s, at full and half speed.
    struct Case {
        float scale, frame;
        int resumeFrames, winFrames;
    } cases[] = {{0.5f, 1.0f / 64, 128, 512}, {1, 1.0f, 4, 16}, {0.5f, 1.0f, 8, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.5f, "WinAction", ""}});
        w.h.Step();
        w.h.engine().time().maximumDeltaTime = 0.25f;
        Time::SetTimeScale(c.scale);
        GameManager& run = w.run();
        run.StartGame();
        run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
        Kill(w, "E1");
        for (int i = 0; i < c.resumeFrames - 1; ++i) w.h.engine().Step(c.frame);
        EXPECT_EQ(w.follower().followSpeed, 0);
        w.h.engine().Step(c.frame);
        EXPECT_EQ(w.follower().followSpeed, 10);
        run.WinAction();
        for (int i = 0; i < c.winFrames - 1; ++i) w.h.engine().Step(c.frame);
        EXPECT_EQ(w.state(), UIManager::State::Play);
        w.h.engine().Step(c.frame);
        EXPECT_EQ(w.state(), UIManager::State::Win);
        Time::SetTimeScale(1);
    }
}

TEST(GameManagerTest, SlowMotionPacks) {
    // Pack1 is cleared before its stop trigger; Pack2's enemies are dead
    // before its trigger (a kill outside the current pack counted nowhere).
    FlowWorld w({{"S1", "S2"}, {"T1"}}, {{0.2f, "SlowMotionShootingRight", "Pack1"},
                                         {0.3f, "StopSlowMotionShooting", ""},
                                         {0.5f, "SlowMotionShootingRight", "Pack2"},
                                         {0.6f, "StopSlowMotionShooting", ""}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    Transform& level = *run.transform().parent();
    run.SlowMotionShootingRight(*level.Find("Packs/Pack1"));
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(FieldOf(run, "enemiesCountInCurrentPack"), 2.0);
    EXPECT_EQ(w.follower().followSpeed, 10);  // the ride goes on
    // An enemy of another pack dies during this one (the enemy does not
    // report it, as it is outside the current pack): this pack still needs
    // both of its own kills, and the dead one is left out of its own pack's
    // count further on.
    w.enemy("T1").Dead = true;
    Kill(w, "S1");
    EXPECT_EQ(FieldOf(run, "deadEnemiesCountInCurrentPack"), 1.0);
    EXPECT_EQ(FieldOf(run, "enemiesCountInCurrentPack"), 2.0);
    EXPECT_EQ(FieldOf(run, "slowMotionEnded"), false);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    Kill(w, "S2");
    EXPECT_EQ(Time::timeScale(), 1.0f);  // back to normal at the last kill
    EXPECT_EQ(FieldOf(run, "slowMotionEnded"), true);
    EXPECT_FALSE(RecMoneyFlight::pending);  // slow-motion packs pay nothing
    Calls().clear();
    run.StopSlowMotionShooting();  // only disarms and returns to riding
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shooting.EndShooting", "Shooting.untouchable",
                                                 "Player.EndShooting"}));

    run.SlowMotionShootingRight(*level.Find("Packs/Pack2"));
    EXPECT_EQ(FieldOf(run, "enemiesCountInCurrentPack"), 0.0);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    Calls().clear();
    run.StopSlowMotionShooting();  // the stop trigger ends it
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(Called("Enemy.FullStop T1"));
    EXPECT_EQ(w.follower().followSpeed, 10);
}

TEST(GameManagerTest, HeldFingerFiresAfterPointThreeSecondsOfGameTime) {
    FlowWorld w({{"E1"}, {"F1"}},
                {{0.2f, "StartShooting", "Pack1"}, {0.4f, "SlowMotionShootingRight", "Pack2"}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    w.touch().OnPointerDown(rs::PointerEventData{});  // a finger down before the area opens
    Calls().clear();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    EXPECT_FALSE(Called("Shooting.PointerUp"));
    w.h.StepSeconds(0.25f);
    EXPECT_FALSE(Called("Shooting.PointerDown"));
    w.h.StepSeconds(0.1f);
    EXPECT_TRUE(Called("Shooting.PointerDown"));

    // At half speed the same wait takes 0.6 s of real time.
    Calls().clear();
    run.SlowMotionShootingRight(*run.transform().parent()->Find("Packs/Pack2"));
    w.h.StepSeconds(0.55f);
    EXPECT_FALSE(Called("Shooting.PointerDown"));
    w.h.StepSeconds(0.1f);
    EXPECT_TRUE(Called("Shooting.PointerDown"));
}

TEST(GameManagerTest, HeldFingerWaitAcrossFramesLongerThanTheCap) {
    // Frames of 1 s with the cap at 0.25 s: 0.3 s of game time ends in the
    // second frame, at half speed in the third.
    for (auto [scale, frames] : {std::pair{1.0f, 2}, std::pair{0.5f, 3}}) {
        SCOPED_TRACE(scale);
        FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}});
        w.h.Step();
        w.h.engine().time().maximumDeltaTime = 0.25f;
        Time::SetTimeScale(scale);
        GameManager& run = w.run();
        run.StartGame();
        w.touch().OnPointerDown(rs::PointerEventData{});  // a finger down before the area opens
        Calls().clear();
        run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
        for (int i = 0; i < frames - 1; ++i) w.h.engine().Step(1.0f);
        EXPECT_FALSE(Called("Shooting.PointerDown"));
        w.h.engine().Step(1.0f);
        EXPECT_TRUE(Called("Shooting.PointerDown"));
        Time::SetTimeScale(1);
    }
}

TEST(GameManagerTest, DeathFailsTheLevelAndHidesTheTouchArea) {
    FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    GameObject& bullet = w.h.Create("Bullet", &w.scene().FindByPath("World/Storage")->transform());
    Ref<GameObject> bulletRef(&bullet);
    run.OnGameOver();
    w.h.Step();
    EXPECT_FALSE(bulletRef);
    EXPECT_FALSE(w.touch().gameObject().activeSelf());
    EXPECT_EQ(w.state(), UIManager::State::Failed);
    EXPECT_EQ(w.follower().followSpeed, 0);
}

TEST(GameManagerTest, AFailIsFinal) {
    // Death while the ride moves (slow motion), while a cleared pack waits
    // to resume, and while the win screen waits: the follower stands still,
    // nothing pending runs, no win follows, the time scale is 1.
    enum class When { SlowMotion, ClearedPackWait, WinWait };
    for (When when : {When::SlowMotion, When::ClearedPackWait, When::WinWait}) {
        SCOPED_TRACE(static_cast<int>(when));
        FlowWorld w({{"S1", "S2"}, {"E1"}},
                    {{0.2f, "SlowMotionShootingRight", "Pack1"}, {0.5f, "StartShooting", "Pack2"}});
        w.h.Step();
        GameManager& run = w.run();
        run.StartGame();
        Transform& level = *run.transform().parent();
        run.SlowMotionShootingRight(*level.Find("Packs/Pack1"));
        if (when != When::SlowMotion) {
            run.StopSlowMotionShooting();
            run.StartShooting(*level.Find("Packs/Pack2"));
            Kill(w, "E1");  // the 1-s wait before the ride resumes starts
        }
        if (when == When::WinWait) run.WinAction();
        if (when == When::SlowMotion)
            EXPECT_EQ(w.follower().followSpeed, 10);  // the ride goes on in slow motion
        else
            EXPECT_GT(run.runningRoutines(), 0);  // a wait is pending
        w.h.StepSeconds(0.3f);
        run.OnGameOver();
        EXPECT_EQ(run.runningRoutines(), 0);
        EXPECT_EQ(w.follower().followSpeed, 0);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        Calls().clear();
        run.WinAction();  // a win trigger met after the death
        w.h.StepSeconds(8.0f);
        EXPECT_EQ(w.state(), UIManager::State::Failed);
        EXPECT_FALSE(run.GameOver);
        EXPECT_EQ(w.follower().followSpeed, 0);
        EXPECT_EQ(Calls(), std::vector<std::string>{});
    }
}

TEST(GameManagerTest, ASlowMotionStopMetAfterADeathLeavesTheRideStanding) {
    // The stop trigger of a slow-motion pack comes after the player died in
    // it (with none or one of its two enemies down): the pack is ended, the
    // ride does not move on.
    for (int kills : {0, 1}) {
        SCOPED_TRACE(kills);
        FlowWorld w({{"S1", "S2"}, {"E1"}},
                    {{0.2f, "SlowMotionShootingRight", "Pack1"}, {0.5f, "StartShooting", "Pack2"}});
        w.h.Step();
        GameManager& run = w.run();
        run.StartGame();
        run.SlowMotionShootingRight(*run.transform().parent()->Find("Packs/Pack1"));
        if (kills) Kill(w, "S1");
        run.OnGameOver();
        run.StopSlowMotionShooting();
        EXPECT_EQ(w.follower().followSpeed, 0);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        w.h.StepSeconds(2.0f);
        EXPECT_EQ(w.follower().followSpeed, 0);
        EXPECT_EQ(w.state(), UIManager::State::Failed);
    }
}

TEST(GameManagerTest, ABadLevelShapeFailsWithAnErrorLine) {
    // An enemy that is not two levels under the level (no pack, no packs'
    // container): creation fails through the failure boundary, whatever
    // else failed before it.
    for (const char* level : {R"({"name":"L","components":[{"type":"GameManager"},{"type":"Enemy"}]})",
                              R"({"name":"L","components":[{"type":"GameManager"}],
                                  "children":[{"name":"E","components":[{"type":"Enemy"}]}]})"}) {
        SCOPED_TRACE(level);
        Harness h;
        json file = {{"format", "railshot-scene/1"}, {"root", json::parse(level)}};
        h.scene().Attach(BuildTreeDetached(h.scene(), file, "bad-level"));
        h.Step();
        h.Step();
        bool named = false;
        for (const std::string& line : h.log().Lines(LogLevel::Error))
            named = named || line.find("enemy pack container") != std::string::npos;
        EXPECT_TRUE(named);
    }
}

TEST(GameManagerTest, RewardArrivesAfterTheLevelWasReplaced) {
    FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    Kill(w, "E1");
    ASSERT_TRUE(RecMoneyFlight::pending);
    // Restart before the coins land: the level and its controller go away.
    w.SpawnLevel();
    w.h.Step();
    w.h.log().Clear();
    RecMoneyFlight::pending();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 5);
    EXPECT_EQ(w.text("World/Canvas/Money/Label"), "5");
    EXPECT_TRUE(w.h.log().Lines(LogLevel::Error).empty());
}

TEST(GameManagerTest, NewLevelStartsAtNormalTimeScale) {
    FlowWorld w({{"S1"}}, {{0.2f, "SlowMotionShootingRight", "Pack1"}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    run.SlowMotionShootingRight(*run.transform().parent()->Find("Packs/Pack1"));
    EXPECT_EQ(Time::timeScale(), 0.5f);
    w.SpawnLevel();  // replaced in the middle of slow motion
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
