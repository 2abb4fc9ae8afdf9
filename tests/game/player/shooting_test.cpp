// tests/game/player/shooting_test.cpp
// The touch area's fire loop, reload and drag, to the frame at 50 frames a
// second: bursts, releases, re-presses (one after a reload that ended with
// the finger up), slow motion, the untouchable state and the crosshair drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec2;
using rs::Vec3;

namespace {

class ShootingTest : public PlayerWorld {
protected:
    // A scripted touch: each event at real seconds after the first press
    // (which is at 0), delivered in the frame that reaches that time.
    struct Event {
        double at;
        bool down;
    };
    double Script(const std::vector<Event>& events, float seconds, Timeline& out) {
        const double t0 = now() + kDt;
        size_t next = 0;
        const double end = t0 + seconds;
        int count = touch().state()._currentBulletsCount;
        bool reloading = touch().state().reloadStarted;
        while (now() + kDt < end + kDt / 2) {
            if (next < events.size() && t0 + events[next].at < now() + kDt + kDt / 2) {
                rs::Input::QueuePointer(0, events[next].down, kCentre);
                ++next;
            }
            h.Step();
            if (touch().state()._currentBulletsCount < count) out.shots.push_back(now() - t0);
            if (touch().state().reloadStarted && !reloading) out.reloadStarts.push_back(now() - t0);
            if (!touch().state().reloadStarted && reloading) out.reloadEnds.push_back(now() - t0);
            count = touch().state()._currentBulletsCount;
            reloading = touch().state().reloadStarted;
        }
        return t0;
    }
    void Armed() {
        StartLevel();
        ArmPack();
        h.StepSeconds(0.5f);  // the cover tweens of the phase start end
        armed = true;
    }
    // A fresh phase with the finger up, ending the one before if any.
    void Rearm() {
        if (armed) {
            rs::Input::QueuePointer(0, false, kCentre);
            h.Step();
            EndPack();
            h.StepSeconds(0.5f);
        }
        Armed();
    }
    bool armed = false;
    void SlowMotionCase(float timeScale, double coverReached, double gunAtRest);
};

TEST_F(ShootingTest, HeldBurstFiresTheMagazineReloadsAndRestarts) {
    Armed();
    ASSERT_EQ(touch().state()._maxBullets, 5);
    Timeline t;
    Script({{0, true}}, 3.4f, t);
    // The restart waits for the physics step after the reload's end, then the
    // first-shot delay.
    ExpectTimes(t.shots, {0.3, 0.7, 1.1, 1.5, 1.9, 2.9 + kDt + 0.3});
    ExpectTimes(t.reloadStarts, {1.9});
    ExpectTimes(t.reloadEnds, {2.9});
    EXPECT_TRUE(touch().state().ShootStarted);
    EXPECT_EQ(storage().childCount(), 3);  // a projectile lives 2 s
    EXPECT_EQ(find("World/Canvas/Count").GetComponent<rs::Text>()->text, "4");
    EXPECT_EQ(errors(), 0);
}

TEST_F(ShootingTest, ReleasesAndPressesAgain) {
    struct Row {
        const char* name;
        std::vector<Event> events;
        float seconds;
        std::vector<double> shots, reloadStarts, reloadEnds;
        int bulletsLeft;
    };
    const Row rows[] = {
        {"a release between shots fires nothing more and starts no reload",
         {{0, true}, {0.8, false}}, 3.0f, {0.3, 0.7}, {}, {}, 3},
        {"a release right after the last shot leaves the reload running",
         {{0, true}, {1.92, false}}, 3.5f, {0.3, 0.7, 1.1, 1.5, 1.9}, {1.9}, {2.9}, 5},
        {"a press within 0.4 s of a release waits the regular interval",
         {{0, true}, {0.4, false}, {0.6, true}}, 1.1f, {0.3, 1.0}, {}, {}, 3},
        {"a press after the cover pose waits the first-shot delay",
         {{0, true}, {0.4, false}, {0.9, true}}, 1.3f, {0.3, 1.2}, {}, {}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rearm();
        Timeline t;
        Script(row.events, row.seconds, t);
        ExpectTimes(t.shots, row.shots);
        ExpectTimes(t.reloadStarts, row.reloadStarts);
        ExpectTimes(t.reloadEnds, row.reloadEnds);
        EXPECT_EQ(touch().state()._currentBulletsCount, row.bulletsLeft);
    }
    EXPECT_EQ(errors(), 0);
}

// A reload that ends with the finger up leaves the restart pending for the
// next press: that press starts one fire loop, lowering the shield once (one
// "shield_down", the shield one Offset under cover), and fires after the
// first-shot delay.
TEST_F(ShootingTest, APressAfterAReloadEndedWithTheFingerUpLowersTheShieldOnce) {
    struct Row {
        const char* name;
        std::vector<Event> events;
        std::vector<double> shots;
    };
    const Row rows[] = {
        {"released during the reload, pressed a while after it",
         {{0, true}, {1.92, false}, {3.2, true}}, {0.3, 0.7, 1.1, 1.5, 1.9, 3.5, 3.9}},
        {"released during the reload, pressed just after it",
         {{0, true}, {2.5, false}, {2.96, true}}, {0.3, 0.7, 1.1, 1.5, 1.9, 3.26, 3.66}},
    };
    std::vector<double> downs;
    double t0 = 0;
    rs::Trace::SetSink([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "sound" && f.value("name", "") == "shield_down") downs.push_back(now() - t0);
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rearm();
        downs.clear();
        t0 = now() + kDt;
        Timeline t;
        Script(row.events, 4.0f, t);
        ExpectTimes(t.shots, row.shots);
        ExpectTimes(downs, {0, row.events[2].at});
        EXPECT_FALSE(touch().state().afterReload);
        EXPECT_LT(rs::Distance(shield().localPosition(), shieldPose().shieldoffset - shieldPose().Offset), 1e-3f);
    }
    rs::Trace::SetSink({});
    EXPECT_EQ(errors(), 0);
}

// In a slow-motion pack shots and reload keep their real-time timing while
// the shield's and the gun's tweens take twice as long.
void ShootingTest::SlowMotionCase(float timeScale, double coverReached, double gunAtRest) {
    Armed();
    rs::Time::SetTimeScale(timeScale);
    Timeline burst;
    Script({{0, true}}, 3.0f, burst);
    ExpectTimes(burst.shots, {0.3, 0.7, 1.1, 1.5, 1.9});
    ExpectTimes(burst.reloadStarts, {1.9});
    ExpectTimes(burst.reloadEnds, {2.9});
    rs::Input::QueuePointer(0, false, kCentre);
    h.StepSeconds(1.5f);

    // One shot, a release at 0.4, then the tweens back to cover and rest.
    const double t0 = now() + kDt;
    double cover = -1, rest = -1;
    rs::Input::QueuePointer(0, true, kCentre);
    while (now() < t0 + 2) {
        if (std::abs(now() + kDt - (t0 + 0.4)) < kDt / 2) rs::Input::QueuePointer(0, false, kCentre);
        h.Step();
        if (now() < t0 + 0.4 + kDt / 2) continue;
        if (cover < 0 && touch().state().firstBullet) cover = now() - t0;
        const float toRest = rs::Angle(gun().transform().localRotation(), rs::Euler(touch().state()._rotationAmount));
        if (rest < 0 && toRest < 1e-3f) rest = now() - t0;
    }
    EXPECT_NEAR(cover, coverReached, kDt * 1.5);
    EXPECT_NEAR(rest, gunAtRest, kDt * 1.5);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ShootingTest, NormalSpeedTimingAndTweens) { SlowMotionCase(1, 0.4 + 0.4, 0.4 + 0.2); }

TEST_F(ShootingTest, SlowMotionKeepsRealTimeFiringAndSlowsTheTweens) { SlowMotionCase(0.5f, 0.4 + 0.8, 0.4 + 0.4); }

TEST_F(ShootingTest, UntouchableOnlyTracksThePointer) {
    StartLevel();
    touch().StartShooting();
    const Vec3 crosshair = touch().Crosshair->transform().position();
    Press();
    EXPECT_TRUE(touch().state().pointerDown);
    Move(kCentre + Vec2(60, 40));
    h.StepSeconds(1);
    EXPECT_FALSE(touch().state().ShootStarted);
    EXPECT_EQ(touch().state()._currentBulletsCount, 5);
    EXPECT_EQ(touch().Crosshair->transform().position(), crosshair);
    Release();
    EXPECT_FALSE(touch().state().pointerDown);
    EXPECT_FALSE(touch().state().reloadStarted);
    EXPECT_EQ(storage().childCount(), 0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ShootingTest, CrosshairFollowsTheDragAndStaysOnScreen) {
    struct Row {
        const char* name;
        float sensitivity;
        Vec2 to;
        Vec2 want;
    };
    const Row rows[] = {
        {"one to one", 1, {300, 500}, {300, 500}},
        {"twice the finger", 2, {300, 500}, {330, 520}},
        {"past the left and top edges", 1, {-1000, 5000}, {0, 960}},
        {"past the right and bottom edges", 3, {2000, -50}, {540, 0}},
    };
    StartLevel();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tuning().dragSensetivity = row.sensitivity;
        ArmPack();
        Press();
        EXPECT_EQ(touch().Crosshair->transform().position(), Vec3(270, 480, 0));
        Move(row.to);
        // The aim tween of the press runs 0.2 s; the drag steps that follow
        // point the gun at the crosshair.
        h.StepSeconds(0.3f);
        const Vec3 at = touch().Crosshair->transform().position();
        EXPECT_NEAR(at.x, row.want.x, 1e-3);
        EXPECT_NEAR(at.y, row.want.y, 1e-3);
        // The gun looks back along the camera ray through the crosshair (the
        // view glides on a little between the physics step and this check).
        const rs::Ray ray = rs::Camera::main()->ScreenPointToRay(Vec2(at.x, at.y));
        EXPECT_LT(rs::Angle(gun().transform().forward(), -ray.direction), 0.2f);
        Release();
        EndPack();
        h.Step();
    }
    tuning().dragSensetivity = 1;
    EXPECT_EQ(errors(), 0);
}

TEST_F(ShootingTest, PhaseEndRefillsAndHidesTheHud) {
    StartLevel();
    EXPECT_EQ(find("World/Canvas/Bullets").transform().childCount(), 5);
    ArmPack();
    EXPECT_TRUE(touch().Crosshair->enabled());
    Press();
    h.StepSeconds(0.8f);  // two shots
    EXPECT_EQ(touch().state()._currentBulletsCount, 3);
    rs::Transform& icons = find("World/Canvas/Bullets").transform();
    EXPECT_FALSE(icons.GetChild(0)->GetChild(0)->gameObject().activeSelf());
    EXPECT_FALSE(icons.GetChild(1)->GetChild(0)->gameObject().activeSelf());
    EXPECT_TRUE(icons.GetChild(2)->GetChild(0)->gameObject().activeSelf());
    EndPack();
    EXPECT_FALSE(touch().Crosshair->enabled());
    EXPECT_FALSE(icons.gameObject().activeSelf());
    for (int i = 0; i < icons.childCount(); ++i) EXPECT_TRUE(icons.GetChild(i)->GetChild(0)->gameObject().activeSelf());
    EXPECT_EQ(touch().state()._currentBulletsCount, 5);
    EXPECT_TRUE(touch().state().afterReload);
    h.StepSeconds(1);
    EXPECT_EQ(touch().state()._currentBulletsCount, 5);  // untouchable: no restart although the finger is down
    EXPECT_EQ(errors(), 0);
}

}  // namespace

TEST_F(ShootingTest, AGunOfTheSameMagazineRenewsItsIconsInPlace) {
    // Two shots spent, then the gun set up again (a slow-motion pack's
    // start): the same five icons, all shown, with the lines five new
    // copies and the old ones' destruction would write; a magazine of
    // another size makes new icons.
    StartLevel();
    ArmPack();
    Press();
    h.StepSeconds(0.8f);
    rs::Transform& icons = find("World/Canvas/Bullets").transform();
    ASSERT_EQ(icons.childCount(), 5);
    ASSERT_FALSE(icons.GetChild(0)->GetChild(0)->gameObject().activeSelf());
    std::vector<rs::Transform*> before = icons.children();
    std::vector<std::string> lines;
    rs::Trace::SetSink([&lines](std::string_view kind, nlohmann::json f) {
        const std::string path = f.value("path", "");
        if ((kind == "spawn" || kind == "destroy") && path.rfind("World/Canvas/Bullets/", 0) == 0)
            lines.push_back(std::string(kind) + " " + path);
    });
    touch().InitializeGun();
    h.Step();
    rs::Trace::SetSink({});
    EXPECT_EQ(icons.children(), before) << "the same icon objects";
    for (rs::Transform* icon : icons.children()) EXPECT_TRUE(icon->GetChild(0)->gameObject().activeSelf());
    const std::string path = "World/Canvas/Bullets/" + before[0]->gameObject().name();
    std::vector<std::string> expected(5, "spawn " + path);
    expected.insert(expected.end(), 5, "destroy " + path);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(touch().state()._currentBulletsCount, 5);

    gun().maxBullets = 3;
    touch().InitializeGun();
    h.Step();
    ASSERT_EQ(icons.childCount(), 3);
    for (rs::Transform* icon : icons.children())
        EXPECT_EQ(std::find(before.begin(), before.end(), icon), before.end()) << "new copies";
    EXPECT_EQ(errors(), 0);
}
