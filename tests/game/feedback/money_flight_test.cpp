// tests/game/feedback/money_flight_test.cpp
// Real-time delayed actions and the coin flight that pays a cleared pack.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "combat_world.h"
#include "engine/camera/camera.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/fx/particle_system.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/feedback/extentions.h"
#include "game/feedback/get_money_animation.h"

TEST(ExecuteWithDelayTest, HugeOrNaNDelaysNeverOverflowTheMilliseconds) {
    // 3.3e38 s of coin flight is held at a day; NaN runs at once.
    for (float t : {3.3e38f, std::numeric_limits<float>::infinity(), std::nanf(""), -1e30f}) {
        SCOPED_TRACE(t);
        rs::Harness h(0.5f);
        int runs = 0;
        Extentions::ExecuteWithDelay([&] { ++runs; }, t);
        bool later = t > 0;
        EXPECT_EQ(runs, later ? 0 : 1);
        h.Step(10);
        EXPECT_EQ(runs, later ? 0 : 1);
    }
}

// The delay is cut down to whole milliseconds, not rounded. 0.0009 s becomes 0 ms and runs inside
// the call, 0.0019 s becomes 1 ms or two frames of 0.5 ms, and 0.0021 s becomes 2 ms or four
// frames.
TEST(ExecuteWithDelayTest, WholeMillisecondsOfRealTimeBothArgumentOrders) {
    struct Case {
        float t;
        bool inside;   // ran before the call returned
        int frames;    // else: frames of 0.5 ms until it has run
    };
    const Case cases[] = {{0, true, 0}, {0.0009f, true, 0}, {0.0019f, false, 2}, {0.0021f, false, 4}};
    for (const Case& c : cases) {
        for (bool actionFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.t << (actionFirst ? " action, t" : " t, action"));
            rs::Harness h(0.0005f);
            // The clock is already past zero when the delay is set, so it has to count from the
            // call and not from the start.
            h.Step(3);
            int runs = 0;
            if (actionFirst)
                Extentions::ExecuteWithDelay([&] { ++runs; }, c.t);
            else
                Extentions::ExecuteWithDelay(c.t, [&] { ++runs; });
            EXPECT_EQ(runs, c.inside ? 1 : 0);
            if (c.inside) continue;
            // One frame short of the delay nothing may have run. Together with the next step this
            // pins the exact frame.
            h.Step(c.frames - 1);
            EXPECT_EQ(runs, 0);
            h.Step(1);
            EXPECT_EQ(runs, 1);
            h.Step(10);
            EXPECT_EQ(runs, 1);  // once
        }
    }
}

TEST(ExecuteWithDelayTest, SlowMotionDoesNotStretchTheDelay) {
    rs::Harness h(1.0f / 64.0f);
    // The time scale is shared by the whole process, so the end of the test sets it back to 1 for
    // the tests that follow.
    rs::Time::SetTimeScale(0.5f);
    h.Step();
    int runs = 0;
    float startGame = rs::Time::time();
    Extentions::ExecuteWithDelay([&] { ++runs; }, 1.0f);
    // 63 frames are 63/64 s of real time, just short of the delay; the 64th completes it while
    // game time has moved only 0.5 s.
    h.Step(63);
    EXPECT_EQ(runs, 0);
    h.Step(1);
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(rs::Time::time() - startGame, 0.5f, 1e-4f);  // half a second of game time
    rs::Time::SetTimeScale(1);
}

TEST(ExecuteWithDelayTest, AFailingActionIsLoggedAndNothingElse) {
    rs::Harness h(1.0f / 64.0f);
    int after = 0;
    // The failing action is queued first with the same delay as the counting one, so the test
    // shows that its exception does not keep later actions from running.
    Extentions::ExecuteWithDelay([] { rs::ThrowMissingReference("Coin"); }, 0.5f);
    Extentions::ExecuteWithDelay([&] { ++after; }, 0.5f);
    h.StepSeconds(0.6f);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(h.log().Lines(rs::LogLevel::Error).size(), 1u);
}

namespace {
struct Flight {
    CombatWorld w{Packs{nlohmann::json::array({EnemyAt("E", {0, 0, 10})})}};
    GetMoneyAnimation* copy = nullptr;
    int credited = 0;

    // scale: the time scale from before the first frame on.
    explicit Flight(float scale = 1) {
        rs::Time::SetTimeScale(scale);
        w.h.Step();
        w.Find("World/Canvas/Money").transform().SetPosition({500, 900, 0});
        rs::PlayerPrefs::SetInt("CurrentMoney", 0);
        rs::GameObject& proto = *rs::Templates::Load("ui/GetMoney");
        copy = &w.scene().Instantiate(*proto.GetComponent<GetMoneyAnimation>(), &w.Find("World/Canvas").transform());
        rs::Ref<Canvas> canvas(*Canvas::Instance());
        copy->Initialize(w.enemy("Packs/Pack1/E").transform(), [this, canvas] {
            ++credited;
            GameManager::CreditMoney(5, canvas);
        });
    }
    rs::Transform& coin(int i) { return *copy->transform().GetChild(i); }
};
}  // namespace

TEST(GetMoneyAnimationTest, CoinsAppearOverTheTargetFadeInAndFlyToTheMoneyText) {
    Flight f;
    rs::Camera& cam = *rs::Camera::main();
    rs::Vec3 start = cam.WorldToScreenPoint(f.w.enemy("Packs/Pack1/E").transform().position());
    EXPECT_NEAR(rs::Distance(f.copy->transform().position(), start), 0, 1e-3f);
    int coins = f.copy->transform().childCount();
    ASSERT_EQ(coins, 5);
    f.w.h.Step(32);  // half a second: the fade-in ends just under 0.5
    for (int i = 0; i < coins; ++i)
        EXPECT_NEAR(f.coin(i).gameObject().GetComponent<rs::Image>()->color.a, 0.5f, 1.5f / 64);
    rs::Vec3 mid = f.coin(0).position();
    f.w.h.Step(26);  // 0.9 s: spun into place, grown, on the way to the counter
    for (int i = 0; i < coins; ++i) {
        // At least 90% of every spin and growth (0.6 to 1 s) with the default ease.
        EXPECT_NEAR(rs::Angle(f.coin(i).rotation(), rs::QuatIdentity()), 0, 2.0f);
        EXPECT_NEAR(f.coin(i).localScale().x, 1, 0.02f);
    }
    EXPECT_LT(rs::Distance(f.coin(0).position(), {500, 900, 0}), rs::Distance(mid, {500, 900, 0}));
    // Off at a third of a second for 0.7 s, easing out: at 0.9 s 0.8 of the
    // flight is done, and 0.96 of the way.
    for (int i = 0; i < coins; ++i)
        EXPECT_LT(rs::Distance(f.coin(i).position(), {500, 900, 0}), 0.06f * rs::Distance(start, {500, 900, 0}));
    EXPECT_EQ(f.credited, 0);
    f.w.h.Step(6);  // 64 frames: one second
    EXPECT_EQ(f.credited, 1);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 5);
    EXPECT_EQ(f.w.scene().FindByPath("World/Canvas/GetMoney(Clone)"), nullptr);
}

TEST(GetMoneyAnimationTest, TheFadeInFollowsGameTime) {
    // The alpha is the game time since the start; the cap is 0.2 s here.
    struct Case {
        const char* name;
        float scale, frame;
        int frames;
        float alpha;
    } cases[] = {
        {"half speed, 32 frames of 1/64 s", 0.5f, 1.0f / 64, 32, 0.25f},
        {"one frame longer than the cap", 1, 1.0f, 1, 0.2f},
        {"half speed, two frames longer than the cap", 0.5f, 1.0f, 2, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f(c.scale);
        f.w.h.engine().time().maximumDeltaTime = 0.2f;
        for (int i = 0; i < c.frames; ++i) f.w.h.engine().Step(c.frame);
        for (int i = 0; i < f.copy->transform().childCount(); ++i)
            EXPECT_NEAR(f.coin(i).gameObject().GetComponent<rs::Image>()->color.a, c.alpha, 1e-4f);
        rs::Time::SetTimeScale(1);
    }
}

TEST(GetMoneyAnimationTest, CoinsLeaveForTheCounterAtAThirdOfTheirTimeInRealTime) {
    // A third of a second after the start, also at half speed: still in
    // place after 21 frames of 1/64 s, on the way after 24.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "time scale " << scale);
        Flight f(scale);
        const rs::Vec3 start = f.coin(0).position();
        f.w.h.Step(21);
        EXPECT_NEAR(rs::Distance(f.coin(0).position(), start), 0, 1e-4f);
        f.w.h.Step(3);
        EXPECT_LT(rs::Distance(f.coin(0).position(), {500, 900, 0}), rs::Distance(start, {500, 900, 0}) - 1);
        rs::Time::SetTimeScale(1);
    }
}

// The payment must not depend on the coins, their target or the level: all are destroyed after 20
// frames, yet it still arrives at frame 20 + 30 + 14 = 64, the same as in an undisturbed flight.
TEST(GetMoneyAnimationTest, TheMoneyIsCreditedAfterALevelRestart) {
    Flight f;
    f.w.h.Step(20);
    // The level and the flight go, as a restart replaces them.
    f.w.scene().Destroy(f.w.Find("World/Level"));
    // From here on f.copy and f.coin() must not be used, since the object behind them is being
    // destroyed.
    f.w.scene().Destroy(f.copy->gameObject());
    f.w.h.Step(30);
    EXPECT_EQ(f.credited, 0);
    f.w.h.Step(14);
    EXPECT_EQ(f.credited, 1);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 5);
    // The canvas is not part of the destroyed level, so the label is still there to show the new
    // sum.
    EXPECT_EQ(f.w.Find("World/Canvas/Money").GetComponent<rs::Text>()->text, "5");
}

TEST(GetMoneyAnimationTest, APooledFlightIsPlayedAgainFromWhereANewCopyStarts) {
    CombatWorld w{Packs{nlohmann::json::array({EnemyAt("E", {0, 0, 10})})}};
    w.h.Step();
    w.Find("World/Canvas/Money").transform().SetPosition({500, 900, 0});
    rs::PlayerPrefs::SetInt("CurrentMoney", 0);
    const rs::GameObject& proto = *rs::Templates::Load("ui/GetMoney");
    rs::FxSystem& fx = w.h.engine().System<rs::FxSystem>();
    rs::Transform& hud = w.Find("World/Canvas").transform();
    rs::Ref<Canvas> canvas(*Canvas::Instance());
    struct Pose {
        rs::Vec3 position, scale;
        rs::Quat rotation;
        float alpha;
    };
    auto fly = [&] {
        rs::GameObject& copy = fx.SpawnPooled(proto, {0, 0, 0}, rs::QuatIdentity(), &hud);
        copy.GetComponent<GetMoneyAnimation>()->Initialize(w.enemy("Packs/Pack1/E").transform(),
                                                           [canvas] { GameManager::CreditMoney(5, canvas); });
        std::vector<Pose> coins;
        for (rs::Transform* coin : copy.transform().children())
            coins.push_back({coin->localPosition(), coin->localScale(), coin->localRotation(),
                             coin->gameObject().GetComponent<rs::Image>()->color.a});
        return std::pair{&copy, coins};
    };
    auto [first, firstCoins] = fly();
    ASSERT_EQ(firstCoins.size(), 5u);
    w.h.Step(64);  // one second: landed, credited and ended
    EXPECT_FALSE(first->activeSelf()) << "the ended flight waits in its pool";
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 5);
    const size_t tweens = static_cast<size_t>(w.h.engine().System<rs::TweenSystem>().activeCount());
    EXPECT_EQ(tweens, 0u) << "no tween is left on the waiting coins";

    // Played again: the same objects, the coins back where a new copy's stand.
    auto [second, secondCoins] = fly();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->activeInHierarchy());
    EXPECT_EQ(fx.PooledCopies(proto), 1u);
    ASSERT_EQ(secondCoins.size(), firstCoins.size());
    for (size_t i = 0; i < firstCoins.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rs::Distance(secondCoins[i].position, firstCoins[i].position), 0, 1e-4f);
        EXPECT_NEAR(rs::Distance(secondCoins[i].scale, firstCoins[i].scale), 0, 1e-6f);
        EXPECT_NEAR(rs::Angle(secondCoins[i].rotation, firstCoins[i].rotation), 0, 1e-3f);
        EXPECT_EQ(secondCoins[i].alpha, firstCoins[i].alpha);
    }
    w.h.Step(64);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 10);
    EXPECT_FALSE(second->activeSelf());
}
