// tests/game/projectiles/projectile_test.cpp
// Bullet flight and the hit dispatch: which hit wins, what ends a bullet,
// what bounces it and what it flies through.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "game/enemies/one_hit_destroy.h"
#include "game/projectiles/fired_projectile.h"
#include "game/projectiles/projectile_base.h"
#include "shots.h"

using nlohmann::json;

namespace {
// That is 0.625 units a frame at time scale 1, the figure behind the frame counts below: 16 frames
// cover 10 units, 20 cover 12.5 and 24 cover 15.
constexpr float kPistolStep = 40.0f / 64.0f;  // ProjectilePistol: 40 units per second at 1/64 s frames
const rs::Vec3 kForward{0, 0, 1};
// EnemyPistol at z = 10: chest box at height 1.1, head sphere at 1.65.
const rs::Vec3 kChest{0, 1.1f, 0};
const rs::Vec3 kHead{0, 1.65f, 0};

// Wall takes a centre and full sizes, so this spans x -1 to 1 and y -0.3 to 2.7, in the way of
// both the chest and the head height. Its faces lie 0.1 either side of z.
json ShieldWall(float z) {
    return Wall("Shield", {0, 1.2f, z}, {2, 3, 0.2f});
}
}  // namespace

// Two pistol bullets leave the same point and differ in one field. The one whose _hitEffectPrefab
// is null ignores the wall; the other is the control that shows the wall does turn bullets.
TEST(ProjectileTest, WithoutAHitEffectItPassesThroughEverything) {
    CombatWorld w(Packs{json::array()}, json::array({Wall("Wall", {0, 0, 5}, {4, 4, 0.5f})}));
    w.h.Step();
    rs::GameObject& blind = Fire(w, Proto(w, "projectiles/ProjectilePistol", {{"ProjectileBase", {{"_hitEffectPrefab", nullptr}}}}),
                                 {0, 0, 0}, kForward);
    rs::GameObject& seeing = Fire(w, Proto(w, "projectiles/ProjectilePistol"), {0, 0, 0}, kForward);
    // Enough for 12.5 units of free flight, so the blind bullet ends well beyond the wall's far
    // face at 5.25.
    w.h.Step(20);
    EXPECT_GT(blind.transform().position().z, 10);
    EXPECT_LT(seeing.transform().position().z, 5);  // bounced back
    EXPECT_LT(seeing.transform().forward().z, -0.99f);
}

// A bounce off a wall throws the bullet's sparks at the point it struck (a
// bounce is no hit: no hit effect).
TEST(ProjectileTest, AWallBounceThrowsSparksWhereItStrikes) {
    CombatWorld w(Packs{json::array()}, json::array({Wall("Wall", {0, 0, 5}, {4, 4, 0.5f})}));
    w.h.Step();
    Fire(w, Proto(w, "projectiles/ProjectilePistol"), {0, 0, 0}, kForward);
    // The wall's near face is 7.6 steps away, so the sparks are due around the eighth frame.
    // Stopping at the first frame that has them reads their pose however short their life is.
    ASSERT_TRUE(w.h.StepUntil([&] { return w.h.scene().Find("Sparks(Clone)") != nullptr; }, 20));
    const rs::Transform& sparks = w.h.scene().Find("Sparks(Clone)")->transform();
    EXPECT_NEAR(sparks.position().z, 4.75f, 1e-3f);  // the wall's near face
    EXPECT_GT(sparks.forward().z, 0.99f);            // facing into it
    EXPECT_EQ(CountNamed(w, "HitEffect(Clone)"), 0);
}

// A bullet takes its step from the time scale in force when it is made and keeps it: 0.3125 a
// frame for the one fired at half speed, 0.625 for the other, whatever the scale does later. The
// rocket behaves the other way.
TEST(ProjectileTest, TheStepLengthIsFixedAtCreation) {
    CombatWorld w(Packs{json::array()});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectilePistol");
    rs::Time::SetTimeScale(0.5f);
    // Lets a frame run at the new scale before the bullet is made, so that its step is taken from
    // a slowed frame.
    w.h.Step();
    rs::GameObject& slow = Fire(w, proto, {0, 0, 0}, kForward);
    rs::Time::SetTimeScale(1);
    w.h.Step();
    rs::GameObject& full = Fire(w, proto, {5, 0, 0}, kForward);
    rs::Time::SetTimeScale(0.5f);
    for (int frame = 0; frame < 3; ++frame) {
        // Movement is measured frame by frame because the slow bullet has already flown by the
        // time the full one is fired.
        float zSlow = slow.transform().position().z, zFull = full.transform().position().z;
        w.h.Step();
        EXPECT_NEAR(slow.transform().position().z - zSlow, kPistolStep / 2, 1e-4f);
        EXPECT_NEAR(full.transform().position().z - zFull, kPistolStep, 1e-4f);
        // The three measured frames run at 0.5, 1 and 0.5, so both bullets are seen at a scale
        // other than their own.
        rs::Time::SetTimeScale(frame % 2 ? 0.5f : 1.0f);
    }
}

// raycast() by hand flies the bullet one frame the way the pass does, also
// when it is out of the pass (its component disabled): one step of the
// creation frame's length, the hit test two steps ahead. The wall's face
// is 2.5 steps from the muzzle: the first frame's test (0 to 2 steps) misses
// it, the hand call's (1 to 3 steps) sees it before the bullet gets there.
TEST(ProjectileTest, RaycastByHandStepsOnceAndLooksTwoStepsAhead) {
    for (bool inPass : {true, false}) {
        SCOPED_TRACE(inPass ? "in the pass" : "out of the pass");
        CombatWorld w(Packs{json::array()}, json::array({Wall("Wall", {0, 0, 2.5f * kPistolStep + 0.25f}, {4, 4, 0.5f})}));
        w.h.Step();
        rs::GameObject& bullet = Fire(w, Proto(w, "projectiles/ProjectilePistol"), {0, 0, 0}, kForward);
        w.h.Step();  // its first frame in the pass
        ASSERT_NEAR(bullet.transform().position().z, kPistolStep, 1e-4f);
        ASSERT_GT(bullet.transform().forward().z, 0.99f);
        auto& shot = *bullet.GetComponent<ProjectileBase>();
        if (!inPass) shot.SetEnabled(false);
        shot.raycast();
        EXPECT_NEAR(bullet.transform().position().z, 2 * kPistolStep, 1e-4f);
        EXPECT_LT(bullet.transform().forward().z, -0.99f);  // bounced
        EXPECT_EQ(CountNamed(w, "Sparks(Clone)"), 1);
    }
}

// The enemy stands in the second pack while the first, empty one is current. Neither bullet may
// hurt it, yet the two zones differ: the head is flown through, the body acts like a wall.
TEST(ProjectileTest, OutsideTheCurrentPackAHeadLetsThroughAndABodyBounces) {
    CombatWorld w(Packs{json::array(), json::array({EnemyAt("Later", {0, 0, 10})})});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectilePistol");
    rs::GameObject& atHead = Fire(w, proto, kHead, kForward);
    rs::GameObject& atBody = Fire(w, proto, kChest, kForward);
    // Up to 15 units: past the enemy at 10 for the head shot, and time enough for the body shot to
    // reach it and turn back.
    w.h.Step(24);
    EXPECT_GT(atHead.transform().position().z, 12);
    EXPECT_LT(atBody.transform().position().z, 10);
    EXPECT_LT(atBody.transform().forward().z, -0.99f);
    // 3 is the health an enemy starts with here, so neither bullet took anything.
    EXPECT_FLOAT_EQ(w.enemy("Packs/Pack2/Later").Health(), 3);
    EXPECT_EQ(CountNamed(w, "HitEffect(Clone)"), 0);
}

TEST(ProjectileTest, HeadAndBodyHitsOnTheCurrentPackDealTheProjectilesDamageAndEndIt) {
    struct Case {
        rs::Vec3 at;
        float health;  // after one hit from 3: head 2 (the gun's head damage), body 1 (ReboundDamage)
    };
    for (Case c : {Case{kHead, 1}, Case{kChest, 2}}) {
        SCOPED_TRACE(c.at.y);
        CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10})})});
        w.h.Step();
        rs::GameObject& bullet = Fire(w, Proto(w, "projectiles/ProjectilePistol"), c.at, kForward);
        // 16 frames cover 10 units, as far as the enemy's centre, so the bullet meets the zone's
        // near side by then.
        w.h.Step(16);
        EXPECT_FLOAT_EQ(w.enemy("Packs/Pack1/E").Health(), c.health);
        // Fire parents bullets to the storage, so an empty storage means the bullet has ended. The
        // bullet itself is gone and can't be asked.
        EXPECT_EQ(w.storage().transform().childCount(), 0);
        EXPECT_EQ(CountNamed(w, "HitEffect(Clone)"), 1);
        (void)bullet;
    }
}

// With GameOver set, a bullet neither hurts nor bounces: both fly up to 15 units, through the
// enemy at 10 and the wall at 5. Without the flag the first would end at the head and the second
// would turn back.
TEST(ProjectileTest, AfterGameOverEveryHitIsVoid) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10})})}, json::array({Wall("Wall", {3, 0, 5}, {1, 4, 0.5f})}));
    w.h.Step();
    w.run().GameOver = true;
    rs::GameObject& proto = Proto(w, "projectiles/ProjectilePistol");
    rs::GameObject& head = Fire(w, proto, kHead, kForward);
    rs::GameObject& wall = Fire(w, proto, {3, 0, 0}, kForward);
    w.h.Step(24);
    EXPECT_FLOAT_EQ(w.enemy("Packs/Pack1/E").Health(), 3);
    EXPECT_GT(head.transform().position().z, 12);
    EXPECT_GT(wall.transform().position().z, 12);
}

TEST(ProjectileTest, PastTheLastPackEveryHitIsVoid) {
    // The pack index at the last slot, at the number of slots, one beyond.
    struct Case {
        int pastLast;
        bool blast;
    };
    for (Case c : {Case{-1, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.pastLast);
        CombatWorld w(Packs{json::array()}, json::array({Instance("props/Barrel", "Barrel", {0, 0, 5})}));
        w.h.Step();
        w.run().ShootingIndex = static_cast<int>(w.run().shootingGoals.size()) + c.pastLast;
        Fire(w, Proto(w, "projectiles/ProjectilePistol"), {0, 0.5f, 0}, kForward);
        w.h.Step(12);
        EXPECT_EQ(w.Find("World/Level/Barrel").activeSelf(), !c.blast);
    }
}

TEST(ProjectileTest, PistolBulletsCrossTheShieldOthersBounceOffIt) {
    struct Case {
        const char* templ;
        bool through;
    };
    for (Case c : {Case{"projectiles/ProjectilePistol", true}, Case{"projectiles/ProjectileScar", false},
                   Case{"projectiles/ProjectileEnemy", false}}) {
        SCOPED_TRACE(c.templ);
        CombatWorld w(Packs{json::array()}, json::array({ShieldWall(3)}));
        w.h.Step();
        rs::GameObject& bullet = Fire(w, Proto(w, c.templ), {0, 1, 0}, kForward);
        w.h.Step(40);
        // One comparison serves both outcomes: a bullet that crossed is beyond the shield at z =
        // 3, one that bounced is on the near side.
        EXPECT_EQ(bullet.transform().position().z > 3, c.through);
    }
}

TEST(ProjectileTest, AnEnemyBulletTurnedByTheShieldHurtsItsOwnersPack) {
    struct Case {
        rs::Vec3 at;
        float health;  // from 3: body by the firing enemy's ReboundDamage (1), head by the gun's head damage (2)
    };
    for (Case c : {Case{kChest, 2}, Case{kHead, 1}}) {
        SCOPED_TRACE(c.at.y);
        CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10})})}, json::array({ShieldWall(2)}));
        // Were this figure used for the body hit, the enemy would be left with 0 instead of 2.
        w.gun().damage = 7;  // the player's body damage: not what the bounced bullet carries
        w.h.Step();
        // Starts between the shield at 2 and the enemy at 10, flying away from the enemy, so only
        // a bounce can bring it to the pack.
        rs::GameObject& bullet = Fire(w, Proto(w, "projectiles/ProjectileEnemy"), c.at + rs::Vec3(0, 0, 4), -kForward);
        bullet.GetComponent<ProjectileBase>()->ReboundDamage = 1;  // as the enemy sets it
        w.h.Step(64);
        EXPECT_FLOAT_EQ(w.enemy("Packs/Pack1/E").Health(), c.health);
    }
}

// The zone of a dead enemy stops the bullet and shows the hit effect, but the death isn't counted
// again: the one kill comes from SetDamage.
TEST(ProjectileTest, ADeadEnemysZoneStillEndsTheBullet) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10})})});
    w.h.Step();
    Enemy& e = w.enemy("Packs/Pack1/E");
    e.SetDamage(10);
    ASSERT_TRUE(e.Dead);
    // Fired 1.5 units short of the enemy's centre. Two frames carry it up to 1.25, to z = 9.75,
    // which is inside the chest box's near side.
    Fire(w, Proto(w, "projectiles/ProjectilePistol"), kChest + rs::Vec3(0, 0, 8.5f), kForward);
    w.h.Step(2);
    EXPECT_EQ(w.storage().transform().childCount(), 0);
    EXPECT_EQ(CountNamed(w, "HitEffect(Clone)"), 1);
    EXPECT_EQ(w.run().EnemyKilled(), 1);
}

TEST(ProjectileTest, FurnitureIsPushedAndTheBulletFliesOn) {
    CombatWorld w(Packs{json::array()}, json::array({Instance("props/Chair", "Chair", {0, 0, 5})}));
    w.h.Step();
    rs::GameObject& bullet = Fire(w, Proto(w, "projectiles/ProjectilePistol"), {0, 0.45f, 0}, kForward);
    auto* chair = w.Find("World/Level/Chair").GetComponent<rs::Rigidbody>();
    // Stops on the first frame the chair moves forward. The impulse gives 5 / 4 = 1.25 along z, so
    // the bound of 1.0 below leaves room for losses. If the chair never moves, the wait runs out
    // and that check fails.
    w.h.StepUntil([&] { return chair->velocity().z > 0; }, 20);
    // Impulse (forward + up) x 5 on 4 kg.
    EXPECT_GT(chair->velocity().z, 1.0f);
    EXPECT_GT(bullet.transform().position().z, 4);
    EXPECT_GT(bullet.transform().forward().z, 0.99f);
    // Unlike an enemy hit, pushing furniture doesn't end the bullet.
    EXPECT_FALSE(bullet.destroyPending());
}

TEST(ProjectileTest, PropsAndBarrelsAreSetOffAndTheBulletFliesOn) {
    CombatWorld w(Packs{json::array()}, json::array({Instance("props/Crate", "Crate", {0, 0.5f, 5}),
                                               Instance("props/Barrel", "Barrel", {3, 0, 5})}));
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectilePistol");
    rs::GameObject& a = Fire(w, proto, {0, 0.5f, 0}, kForward);
    rs::GameObject& b = Fire(w, proto, {3, 0.5f, 0}, kForward);
    // Up to 7.5 units, enough to pass both objects at z = 5.
    w.h.Step(12);
    // The two react differently: the crate's object stays and only its renderer is switched off,
    // while the barrel's whole object is deactivated.
    EXPECT_FALSE(w.Find("World/Level/Crate").GetComponent<rs::MeshRenderer>()->enabled());
    EXPECT_FALSE(w.Find("World/Level/Barrel").activeSelf());
    // The text must match the game's log line letter for letter, spelling included.
    EXPECT_EQ(w.h.log().Count("Barrel hited"), 1);
    EXPECT_GT(a.transform().forward().z, 0.99f);
    EXPECT_GT(b.transform().forward().z, 0.99f);
    EXPECT_GT(b.transform().position().z, 5);
}

TEST(ProjectileTest, DestroyProjectilesLeavesAPuffForEachEnemyProjectile) {
    CombatWorld w(Packs{json::array()});
    w.h.Step();
    w.storage().DestroyProjectiles();  // none: nothing happens
    w.h.Step();
    EXPECT_EQ(CountNamed(w, "Puff(Clone)"), 0);
    rs::GameObject& enemyShot = Proto(w, "projectiles/ProjectileEnemy");
    Fire(w, enemyShot, {0, 0, 0}, kForward);
    Fire(w, enemyShot, {1, 0, 0}, kForward);
    Fire(w, Proto(w, "projectiles/ProjectilePistol"), {2, 0, 0}, kForward);
    w.h.Step();
    w.storage().DestroyProjectiles();
    // Destroyed objects leave the scene during a step, so the counts are taken after one.
    w.h.Step();
    // All three projectiles go, the player's as well, but only the two enemy ones leave a puff.
    EXPECT_EQ(w.storage().transform().childCount(), 0);
    EXPECT_EQ(CountNamed(w, "Puff(Clone)"), 2);
}

// What an enemy sets on the projectile it fired: the ReboundDamage of its
// ProjectileBase, a subclass's too; an object without one fails the call,
// naming ProjectileBase, and nothing else changes.
TEST(ProjectileTest, SetReboundDamageReachesTheFiredProjectileOrNamesWhatIsMissing) {
    CombatWorld w(Packs{json::array()});
    w.h.Step();
    for (const char* templ : {"projectiles/ProjectilePistol", "projectiles/ProjectileEnemy"}) {
        SCOPED_TRACE(templ);
        rs::GameObject& bullet = Fire(w, Proto(w, templ), {0, 0, 0}, kForward);
        SetReboundDamage(bullet, 7);
        EXPECT_FLOAT_EQ(bullet.GetComponent<ProjectileBase>()->ReboundDamage, 7);
    }
    rs::GameObject& plain = w.scene().CreateObject("Plain");
    try {
        SetReboundDamage(plain, 7);
        ADD_FAILURE() << "no MissingReferenceError";
    } catch (const rs::MissingReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("ProjectileBase"), std::string::npos) << e.what();
    }
}
