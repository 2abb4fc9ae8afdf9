// tests/game/player/rocket_cover_test.cpp
// An enemy rocket (the game's own template) against the player, through
// physics: raised, the shield takes the rocket but its blast reaches behind
// cover for a point of health; lowered for firing, the rocket strikes the
// player for its full damage. Only one of the two per rocket.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

class RocketCoverTest : public PlayerWorld {
protected:
    // One enemy rocket from `degrees` right of ahead, 8 units away, its
    // muzzle 1.4 units up, aimed where enemies aim; the health it cost and
    // the blasts it left.
    struct Outcome {
        int cost = 0;
        int blasts = 0;
    };
    Outcome Fire(float degrees) {
        player().Health(player().MaxHealth);
        const int before = player().Health();
        // The last rocket's blast burns out first.
        EXPECT_TRUE(h.StepUntil([&] { return Count("Explosion(Clone)") == 0; }, 500));
        const rs::Transform& eye = player().firsFaceCam->transform();
        const Vec3 aim = eye.position() - eye.up() * 0.5f;
        const float a = degrees * 3.14159265f / 180.0f;
        const Vec3 muzzle = player().transform().position() + Vec3(std::sin(a) * 8, 1.4f, std::cos(a) * 8);
        rs::GameObject* proto = rs::Templates::Load("projectiles/ProjectileEnemyRocket");
        EXPECT_NE(proto, nullptr);
        if (!proto) return {};
        rs::GameObject& shot =
            scene().Instantiate(*proto, muzzle, rs::LookRotation(rs::Normalized(aim - muzzle)), &storage());
        scene().Destroy(shot, run().ReflectTime);
        EXPECT_TRUE(h.StepUntil([&] { return storage().childCount() == 0; }, 200));
        return {before - player().Health(), Count("Explosion(Clone)")};
    }
    int Count(const std::string& name) {
        int n = 0;
        for (rs::GameObject* root : scene().roots())
            if (root->name() == name && !root->destroyPending()) ++n;
        return n;
    }
};

TEST_F(RocketCoverTest, RaisedTheShieldSoftensARocketLoweredItStrikesInFull) {
    gun().firstShotDelay = 100;  // the fire loop lowers the shield, then only waits
    StartLevel();
    ArmPack();
    h.StepSeconds(1.0f);  // into cover, the view on the pack

    struct Case {
        float degrees;
        bool press;  // finger down: the shield lowered
        int cost;
    };
    // From ahead the raised shield takes it (1: the blast); from far left it
    // passes the shield and strikes (3); lowered, every rocket strikes.
    const Case cases[] = {{0, false, 1}, {20, false, 1}, {-60, false, 3}, {0, true, 3}, {30, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, " << (c.press ? "firing" : "in cover"));
        if (c.press) {
            Press();
            h.StepSeconds(0.5f);
            ASSERT_TRUE(touch().state().ShootStarted);
        }
        const Outcome o = Fire(c.degrees);
        EXPECT_EQ(o.cost, c.cost);
        EXPECT_EQ(o.blasts, 1);
        if (c.press) {
            Release();
            h.StepSeconds(0.5f);
        }
    }
    EXPECT_EQ(errors(), 0);
}

// A rocket whose time runs out before it meets anything leaves no blast and
// costs nothing.
TEST_F(RocketCoverTest, AnUnexplodedRocketLeavesNothing) {
    StartLevel();
    rs::GameObject* proto = rs::Templates::Load("projectiles/ProjectileEnemyRocket");
    ASSERT_NE(proto, nullptr);
    const Vec3 from = player().transform().position() + Vec3(0, 20, 0);
    rs::GameObject& shot = scene().Instantiate(*proto, from, rs::LookRotation(Vec3(0, 1, 0)), &storage());
    scene().Destroy(shot, 0.5f);
    ASSERT_TRUE(h.StepUntil([&] { return storage().childCount() == 0; }, 100));
    h.Step();
    EXPECT_EQ(Count("Explosion(Clone)"), 0);
    EXPECT_EQ(player().Health(), player().MaxHealth);
    EXPECT_EQ(errors(), 0);
}

}  // namespace
