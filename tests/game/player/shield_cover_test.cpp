// tests/game/player/shield_cover_test.cpp
// Who the shield covers, through physics: enemy bullets (the game's own
// template) fired from around a pack's side of the player at the point the
// enemies aim at, 0.5 units below the first-person camera. Raised, the
// shield stops the shots from ahead; lowered for firing, it leaves the
// player open from every direction a pack can stand in. Only enemy fire
// hurts: the player's own bullets end on its hit collider harmlessly. A
// stopped shot flashes the shield's window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"
#include "game/projectiles/projectile_storage.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec2;
using rs::Vec3;

namespace {

class ShieldCoverTest : public PlayerWorld {
protected:
    // One enemy bullet from `degrees` right of ahead (negative: left),
    // `distance` units away, its muzzle `height` units above the player's
    // feet; true when it cost the player a point of health.
    bool Hits(float degrees, float distance, float height, const char* templ = "projectiles/ProjectileEnemy") {
        player().Health(player().MaxHealth);
        const int before = player().Health();
        const rs::Transform& eye = player().firsFaceCam->transform();
        const Vec3 aim = eye.position() - eye.up() * 0.5f;
        const float a = degrees * 3.14159265f / 180.0f;
        const Vec3 muzzle = player().transform().position() + Vec3(std::sin(a) * distance, height, std::cos(a) * distance);
        rs::GameObject* proto = rs::Templates::Load(templ);
        EXPECT_NE(proto, nullptr);
        if (!proto) return false;
        // As an enemy fires it: gone after the run's ReflectTime if nothing ends it first.
        rs::GameObject& shot =
            scene().Instantiate(*proto, muzzle, rs::LookRotation(rs::Normalized(aim - muzzle)), &storage());
        scene().Destroy(shot, run().ReflectTime);
        framesToEnd = 0;
        EXPECT_TRUE(h.StepUntil([&] {
            ++framesToEnd;
            if (eachFrame) eachFrame();
            return storage().childCount() == 0;
        }, 200));
        return player().Health() < before;
    }
    int framesToEnd = 0;  // of the last shot
    std::function<void()> eachFrame;  // after every frame a shot flies
};

// Directions in degrees right of ahead (a pack stands within 60 degrees of
// the view), muzzles from a crouch to a step 3 units up.
const float kDirections[] = {-60, -45, -30, -15, 0, 15, 30, 45, 60};
const float kHeights[] = {0.5f, 1.4f, 3.0f};

TEST_F(ShieldCoverTest, RaisedItStopsShotsFromAheadLoweredForFiringItStopsNone) {
    gun().firstShotDelay = 100;  // the fire loop lowers the shield, then only waits
    StartLevel();
    ArmPack();
    h.StepSeconds(1.0f);  // into cover, the view on the pack

    // Raised: what it covered before firing opened the player (from 15
    // degrees left to 30 right); wider than that, and from the far sides
    // (level 1's flanker), shots get through.
    for (float degrees : kDirections)
        for (float height : kHeights) {
            SCOPED_TRACE(::testing::Message() << "raised, " << degrees << " degrees, muzzle at " << height);
            EXPECT_EQ(Hits(degrees, 8, height), degrees < -15 || degrees > 30);
        }

    // Lowered while the finger is down: every shot reaches the player.
    Press();
    h.StepSeconds(0.5f);
    ASSERT_TRUE(touch().state().ShootStarted);
    for (float degrees : kDirections)
        for (float height : kHeights) {
            SCOPED_TRACE(::testing::Message() << "lowered, " << degrees << " degrees, muzzle at " << height);
            EXPECT_TRUE(Hits(degrees, 8, height));
        }

    // Lifting the finger takes cover again.
    Release();
    h.StepSeconds(0.5f);
    EXPECT_FALSE(Hits(0, 8, 1.4f));
    EXPECT_EQ(errors(), 0);
}

// Every shot the raised shield stops flashes its window in the frame the
// strike rings, at the flash's full alpha; shots past the lowered shield
// flash nothing.
TEST_F(ShieldCoverTest, EveryShotTheRaisedShieldStopsFlashesItsWindow) {
    gun().firstShotDelay = 100;
    StartLevel();
    ArmPack();
    h.StepSeconds(1.0f);
    ::Shield& pose = shieldPose();
    ASSERT_NE(pose.strikeFlash.get(), nullptr);
    const float peak = pose.strikeFlash->color.a;
    std::vector<long> rings, fullFlashes;
    rs::Trace::SetSink([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "sound" && f.value("name", "") == "shield_ricochet") rings.push_back(rs::Time::frameCount());
    });
    eachFrame = [&] {
        if (pose.strikeFlashAlpha() == peak) fullFlashes.push_back(rs::Time::frameCount());
    };
    for (float degrees : {0.0f, 15.0f, -15.0f}) EXPECT_FALSE(Hits(degrees, 8, 1.4f)) << degrees;
    EXPECT_EQ(rings.size(), 3u);
    EXPECT_EQ(fullFlashes, rings);

    Press();
    h.StepSeconds(0.5f);
    rings.clear();
    fullFlashes.clear();
    EXPECT_TRUE(Hits(0, 8, 1.4f));
    EXPECT_TRUE(rings.empty());
    EXPECT_TRUE(fullFlashes.empty());
    rs::Trace::SetSink({});
    EXPECT_EQ(errors(), 0);
}

// Only enemy fire hurts: the player's own bullets (as one bounced back off a
// wall would come) end on the player's hit collider, harmlessly. The shield
// is lowered for firing, so nothing stands in the way; 8 units at 12 units a
// second (the slowest, enemy fire) is 34 frames, far short of the 2 s timer.
TEST_F(ShieldCoverTest, OwnBulletsEndOnThePlayerWithoutHurting) {
    gun().firstShotDelay = 100;
    StartLevel();
    ArmPack();
    h.StepSeconds(1.0f);
    Press();
    h.StepSeconds(0.5f);
    ASSERT_TRUE(touch().state().ShootStarted);
    struct Case {
        const char* templ;
        bool hurts;
    };
    for (Case c : {Case{"projectiles/ProjectileEnemy", true}, Case{"projectiles/ProjectilePistol", false},
                   Case{"projectiles/ProjectileScar", false}}) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(Hits(0, 8, 1.4f, c.templ), c.hurts);
        EXPECT_LT(framesToEnd, 50);  // ended by the hit, not by its timer
    }
    EXPECT_EQ(errors(), 0);
}

}  // namespace
