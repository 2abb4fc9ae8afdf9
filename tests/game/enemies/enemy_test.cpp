// tests/game/enemies/enemy_test.cpp
// The enemy: burst sizing and timing, the walk, damage and head shots, the
// ragdoll death and its single report to the run controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "combat_world.h"
#include "engine/anim/animator.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/player/health_bar.h"
#include "game/projectiles/projectile_enemy.h"

using nlohmann::json;

namespace {
constexpr rs::Vec3 kAhead{0, 0, 10};  // in front of the player, who stands at the origin

std::vector<float> Shots(float shootRate, float burstRate, int burstSize, int frames) {
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead,
                                        {{"MaxHealth", 3},
                                         {"_shootRate", shootRate},
                                         {"guns", json::array({{{"type", "Pistol"},
                                                                {"trans", {{"ref", "Level/Packs/Pack1/E/Ragdoll/Gun"}}},
                                                                {"ammoPrefab", {{"template", "projectiles/ProjectileEnemy"}}},
                                                                {"burstRate", burstRate},
                                                                {"burstSize", burstSize}}})}})})});
    w.enemy("Packs/Pack1/E").StartShooting();
    return w.StepAndClockShots(frames);
}

void ExpectTimes(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], CombatWorld::kDt * 0.99f) << "shot " << i;
}
}  // namespace

TEST(EnemyTest, BurstsAreCutToFitThePauseAndFiredHalfASecondApart) {
    struct Case {
        const char* what;
        float shootRate, burstRate;
        int burstSize;
        std::vector<float> times;  // frame times of the shots in the first 12.5 s
        bool all;                  // the list holds every shot of that time
    };
    const Case cases[] = {
        {"defaults: one shot, then 5 s", 5, 0.5f, 1, {1, 6.5f, 12}, true},
        {"three shots 0.5 s apart, then 5 s", 5, 0.5f, 3, {1, 1.5f, 2, 7.5f, 8, 8.5f}, true},
        {"burstRate 2 x 4 cut to floor(5 / 2) = 2", 5, 2, 4, {1, 1.5f, 7, 7.5f}, true},
        // 0.3 s rounds up to the next frame of 1/64 s at every wait.
        {"burstRate capped at 0.3: 0.3 x 2 cut to 1", 0.3f, 0.5f, 2, {1, 1.8125f, 2.625f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> got = Shots(c.shootRate, c.burstRate, c.burstSize, 800);
        ExpectTimes(got, c.times);
        if (c.all) {
            EXPECT_EQ(got.size(), c.times.size());
        }
    }
}

TEST(EnemyTest, FireKeepsItsGameTimeAtHalfSpeedAndAcrossLongFrames) {
    // Three shots 0.5 s apart, then 5 s, the first 1 s after the start: the
    // same game times at half speed (twice the real time), and across
    // frames of 1 s with the cap at 0.25 s.
    struct Case {
        const char* what;
        float scale, frame;
    } cases[] = {{"half speed", 0.5f, CombatWorld::kDt}, {"frames longer than the cap", 1, 1.0f},
                 {"half speed, frames longer than the cap", 0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombatWorld w(Packs{json::array({EnemyAt("E", kAhead,
                                            {{"_shootRate", 5},
                                             {"guns", json::array({{{"type", "Pistol"},
                                                                    {"trans", {{"ref", "Level/Packs/Pack1/E/Ragdoll/Gun"}}},
                                                                    {"ammoPrefab", {{"template", "projectiles/ProjectileEnemy"}}},
                                                                    {"burstRate", 0.5f},
                                                                    {"burstSize", 3}}})}})})});
        w.h.engine().time().maximumDeltaTime = 0.25f;
        rs::Time::SetTimeScale(c.scale);
        w.enemy("Packs/Pack1/E").StartShooting();
        std::vector<float> game;
        std::vector<float> real;
        while (rs::Time::time() < 7.7) {
            w.h.engine().Step(c.frame);
            for (rs::Transform* child : w.storage().transform().children()) {
                if (child->gameObject().name() == "clocked") continue;
                game.push_back(rs::Time::time());
                real.push_back(rs::Time::realtimeSinceStartup());
                child->gameObject().SetName("clocked");
            }
        }
        ExpectTimes(game, {1, 1.5f, 2, 7.5f});
        EXPECT_EQ(game.size(), 4u);
        if (c.frame < 1) {
            ASSERT_EQ(real.size(), 4u);
            EXPECT_NEAR(real[3], 15, CombatWorld::kDt);
        }
        rs::Time::SetTimeScale(1);
    }
}

TEST(EnemyTest, EachShotIsAProjectileFromTheMuzzleCarryingTheEnemysReboundDamage) {
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead, {{"ReboundDamage", 4}})})});
    w.run().ReflectTime = 0.5f;
    w.enemy("Packs/Pack1/E").StartShooting();
    std::vector<float> t = w.StepAndClockShots(64 + 1);
    ASSERT_EQ(t.size(), 1u);
    rs::Transform* bullet = w.storage().transform().GetChild(0);
    ASSERT_NE(bullet, nullptr);
    auto* p = bullet->gameObject().GetComponent<ProjectileBase>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->ReboundDamage, 4);
    EXPECT_FLOAT_EQ(p->HeadshotDamage, 2);  // the player's gun's head damage
    EXPECT_NE(bullet->gameObject().GetComponent<ProjectileEnemy>(), nullptr);
    // Aimed half a unit below the first-person camera (at 0, 1.5, 0).
    rs::Vec3 toAim = rs::Normalized(rs::Vec3(0, 1.0f, 0) - bullet->position());
    EXPECT_GT(rs::Dot(bullet->forward(), toAim), 0.999f);
    // The projectile ends after ReflectTime.
    w.h.StepSeconds(0.5f);
    EXPECT_EQ(w.storage().transform().childCount(), 0);
}

TEST(EnemyTest, FightsOnlyInTheCurrentPackWhileThePlayerIsOpenToFire) {
    CombatWorld w(Packs{json::array({EnemyAt("Now", kAhead)}), json::array({EnemyAt("Later", {3, 0, 10})})});
    Enemy& now = w.enemy("Packs/Pack1/Now");
    Enemy& later = w.enemy("Packs/Pack2/Later");
    now.StartShooting();
    later.StartShooting();
    EXPECT_FALSE(w.Find("World/Level/Packs/Pack1/Now/Ragdoll/Gun").activeSelf());
    std::vector<float> t = w.StepAndClockShots(64 * 2);
    EXPECT_EQ(t.size(), 1u);  // only "Now" fired
    EXPECT_TRUE(w.Find("World/Level/Packs/Pack1/Now/Ragdoll/Gun").activeSelf());
    EXPECT_FALSE(w.Find("World/Level/Packs/Pack2/Later/Ragdoll/Gun").activeSelf());
    // Facing: the engaged enemy turned to the player; the other did not turn.
    EXPECT_GT(rs::Dot(now.transform().forward(), rs::Vec3(0, 0, -1)), 0.99f);
    EXPECT_GT(rs::Dot(later.transform().forward(), rs::Vec3(0, 0, 1)), 0.99f);

    // A hit on the later pack does nothing: no damage, no "Hit Reaction".
    auto& anim = *later.gameObject().GetComponent<rs::Animator>();
    std::string before = AnimState(anim);
    later.SetDamage(1);
    later.Headshot(1);
    EXPECT_FLOAT_EQ(later.Health(), 3);
    EXPECT_EQ(AnimState(anim), before);

    // The player leaving the shooting phase stops the fire.
    w.player().IsShootable = false;
    EXPECT_TRUE(w.StepAndClockShots(64 * 12).empty());
    now.SetDamage(1);
    EXPECT_FLOAT_EQ(now.Health(), 3);
}

TEST(EnemyTest, HeadShotsDoubleTheRewardOnlyBelowZero) {
    struct Case {
        float health, damage, reward;
        bool dead;
    };
    const Case cases[] = {{1, 2, 10, true}, {2, 2, 5, true}, {3, 2, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        CombatWorld w(Packs{json::array({EnemyAt("E", kAhead, {{"MaxHealth", c.health}})})});
        Enemy& e = w.enemy("Packs/Pack1/E");
        w.h.Step();
        e.Headshot(c.damage);
        EXPECT_FLOAT_EQ(e.Reward, c.reward);
        EXPECT_EQ(e.Dead, c.dead);
        if (!c.dead) {
            EXPECT_EQ(AnimState(*e.gameObject().GetComponent<rs::Animator>()), "Headshot");
        }
    }
}

// A body hit flashes the whole figure white for 0.12 s; a head shot does too
// and throws its own burst where the head is.
TEST(EnemyTest, HitsFlashTheFigureAndHeadShotsBurstAtTheHead) {
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead, {{"MaxHealth", 10}})})});
    Enemy& e = w.enemy("Packs/Pack1/E");
    w.h.Step();
    auto& chest = *w.Find("World/Level/Packs/Pack1/E/Ragdoll/Visual").GetComponent<rs::MeshRenderer>();
    auto& hand = *w.Find("World/Level/Packs/Pack1/E/Ragdoll/ArmL/Hand").GetComponent<rs::MeshRenderer>();
    e.SetDamage(1);
    EXPECT_EQ(chest.drawColor(), rs::Color(1, 1, 1, 1));
    EXPECT_EQ(hand.drawColor(), rs::Color(1, 1, 1, 1));
    EXPECT_EQ(w.h.scene().Find("HeadshotBurst(Clone)"), nullptr);
    w.h.Step(int(std::ceil(0.12f / CombatWorld::kDt)));
    EXPECT_EQ(chest.drawColor(), chest.color);

    e.Headshot(1);
    EXPECT_EQ(chest.drawColor(), rs::Color(1, 1, 1, 1));
    rs::GameObject* burst = w.h.scene().Find("HeadshotBurst(Clone)");
    ASSERT_NE(burst, nullptr);
    const rs::Vec3 head = w.Find("World/Level/Packs/Pack1/E/Ragdoll/Head").transform().position();
    EXPECT_LT(rs::Distance(burst->transform().position(), head), 1e-3f);
    // The burst ends itself.
    w.h.Step(120);
    EXPECT_EQ(w.h.scene().Find("HeadshotBurst(Clone)"), nullptr);
}

TEST(EnemyTest, DamageBeyondTheHealthKillsOnceAsARagdoll) {
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead)})});
    Enemy& e = w.enemy("Packs/Pack1/E");
    w.h.Step();
    auto bodies = e.gameObject().GetComponentsInChildren<rs::Rigidbody>(true);
    auto capsules = e.gameObject().GetComponentsInChildren<rs::CapsuleCollider>(true);
    ASSERT_EQ(capsules.size(), 4u);
    for (auto* b : bodies) EXPECT_TRUE(b->isKinematic());
    for (auto* c : capsules) EXPECT_FALSE(c->enabled());

    e.SetDamage(1);
    EXPECT_FLOAT_EQ(e.Health(), 2);
    EXPECT_EQ(AnimState(*e.gameObject().GetComponent<rs::Animator>()), "Hit Reaction");
    e.SetDamage(10);
    EXPECT_FLOAT_EQ(e.Health(), 0);
    EXPECT_TRUE(e.Dead);
    EXPECT_EQ(w.run().EnemyKilled(), 1);
    EXPECT_FALSE(w.Find("World/Level/Packs/Pack1/E/HealthBar").activeSelf());
    EXPECT_FALSE(e.gameObject().GetComponent<rs::BoxCollider>()->enabled());
    EXPECT_FALSE(e.gameObject().GetComponent<rs::Animator>()->enabled());
    EXPECT_FALSE(e.enabled());
    for (auto* b : bodies) EXPECT_FALSE(b->isKinematic());
    for (auto* c : capsules) EXPECT_TRUE(c->enabled());
    // Pushed away from the player: the bodies move on +Z.
    w.h.Step(2);
    EXPECT_GT(w.Find("World/Level/Packs/Pack1/E/Ragdoll").transform().position().z, kAhead.z);

    e.SetDamage(1);
    e.Headshot(1);
    EXPECT_EQ(w.run().EnemyKilled(), 1);
    EXPECT_FLOAT_EQ(e.Reward, 5);
}

TEST(EnemyTest, ADeathOutsideTheCurrentPackIsNotReported) {
    // Pack 1 is current; B of pack 2 dies all the same (its health set to 0
    // from outside the fight): it falls, but counts for no pack, and pack 1
    // still needs its own kill.
    CombatWorld w(Packs{json::array({EnemyAt("A", kAhead)}), json::array({EnemyAt("B", kAhead + rs::Vec3(3, 0, 0))})});
    w.h.Step();
    Enemy& b = w.enemy("Packs/Pack2/B");
    b.Health(0);
    EXPECT_TRUE(b.Dead);
    EXPECT_EQ(w.run().EnemyKilled(), 0);
    EXPECT_EQ(FieldOf(w.run(), "deadEnemiesCountInCurrentPack"), 0.0);
    w.enemy("Packs/Pack1/A").SetDamage(10);
    EXPECT_EQ(w.run().EnemyKilled(), 1);
}

TEST(EnemyTest, HealthIsHeldAtTheMaximumAndDeathComesAtZero) {
    // MaxHealth 3: set above, at and below it; then exactly used up.
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead)})});
    w.h.Step();
    Enemy& e = w.enemy("Packs/Pack1/E");
    struct Case {
        float set, health;
    };
    for (Case c : {Case{3.5f, 3}, Case{3, 3}, Case{2.5f, 2.5f}}) {
        e.Health(c.set);
        EXPECT_FLOAT_EQ(e.Health(), c.health) << c.set;
        EXPECT_FALSE(e.Dead) << c.set;
    }
    e.SetDamage(2.5f);
    EXPECT_FLOAT_EQ(e.Health(), 0);
    EXPECT_TRUE(e.Dead);
    EXPECT_EQ(w.run().EnemyKilled(), 1);
}

TEST(EnemyTest, AnEnemyMadeWithoutHealthDiesAtOnce) {
    CombatWorld w(Packs{json::array({EnemyAt("E", kAhead, {{"MaxHealth", 0}})})});
    Enemy& e = w.enemy("Packs/Pack1/E");
    EXPECT_TRUE(e.Dead);
    // The whole death, not a half one cut short by an error.
    EXPECT_FALSE(e.gameObject().GetComponent<rs::BoxCollider>()->enabled());
    EXPECT_FALSE(e.gameObject().GetComponent<rs::Animator>()->enabled());
    EXPECT_FALSE(e.enabled());
}

TEST(EnemyTest, WalksOnlyWithTargetsAndFromTheFirstBurstOn) {
    json targets = json::array({json{{"name", "Targets"},
                                     {"children", json::array({json{{"name", "A"}, {"position", {2, 0, 10}}}})}}});
    CombatWorld w(Packs{json::array({EnemyAt("Still", {-3, 0, 10}),
                                EnemyAt("Walker", kAhead, {{"MoveTargets", json::array({{{"ref", "Level/Targets/A"}}})}})})},
                  targets);
    Enemy& still = w.enemy("Packs/Pack1/Still");
    Enemy& walker = w.enemy("Packs/Pack1/Walker");
    still.StartShooting();
    walker.StartShooting();
    w.h.Step(63);  // just before FirstShootDelay
    EXPECT_FLOAT_EQ(walker.transform().position().x, 0);
    w.h.Step(1 + 64 * 2 / 5 + 4);  // the first burst, then 2 units at 5 units per second
    EXPECT_NEAR(walker.transform().position().x, 2, 1e-4f);
    EXPECT_FLOAT_EQ(still.transform().position().x, -3);
    // The legs after the first go to its one target again: it stays there.
    float strayed = 0;
    for (int frame = 0; frame < 64 * 3; ++frame) {
        w.h.Step();
        strayed = std::max(strayed, rs::Distance(walker.transform().position(), rs::Vec3(2, 0, 10)));
    }
    EXPECT_LT(strayed, 1e-4f);
    EXPECT_FLOAT_EQ(still.transform().position().x, -3);
}

TEST(EnemyTest, WalkAnimationFollowsTheSideOfTheTarget) {
    // The enemy faces the player (down -Z), so its right is -X. The first leg
    // goes nowhere (its animation gives way to "Shoot"); the second leg
    // starts alone, from the same point, when the first one ends.
    struct Case {
        rs::Vec3 target;  // relative to the enemy
        const char* state;
    };
    const Case cases[] = {
        {{1, 0, 0}, "MoveLeft"},      // 180 degrees from the right
        {{-0.1f, 0, 1}, "MoveRight"}, // under 90
        {{0, 0, 1}, "MoveRight"},     // exactly 90
        {{0.1f, 0, 1}, "MoveLeft"},   // just over 90
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        rs::Vec3 b = kAhead + c.target;
        json targets = json::array(
            {json{{"name", "Targets"},
                  {"children", json::array({json{{"name", "A"}, {"position", {kAhead.x, kAhead.y, kAhead.z}}},
                                            json{{"name", "B"}, {"position", {b.x, b.y, b.z}}}})}}});
        CombatWorld w(Packs{json::array({EnemyAt(
                          "E", kAhead,
                          {{"Speed", 0.001f},
                           {"MoveTargets", json::array({{{"ref", "Level/Targets/A"}}, {{"ref", "Level/Targets/B"}}})}})})},
                      targets);
        Enemy& e = w.enemy("Packs/Pack1/E");
        e.StartShooting();
        w.h.Step(64 + 2);
        EXPECT_EQ(AnimState(*e.gameObject().GetComponent<rs::Animator>()), std::string(c.state));
    }
}

TEST(EnemyTest, FullStopEndsFireButNotTheWalkOrTheDamage) {
    json targets = json::array({json{{"name", "Targets"},
                                     {"children", json::array({json{{"name", "A"}, {"position", {4, 0, 10}}},
                                                               json{{"name", "B"}, {"position", {-4, 0, 10}}}})}}});
    CombatWorld w(Packs{json::array({EnemyAt(
                      "E", kAhead, {{"MoveTargets", json::array({{{"ref", "Level/Targets/A"}}, {{"ref", "Level/Targets/B"}}})}})})},
                  targets);
    Enemy& e = w.enemy("Packs/Pack1/E");
    e.StartShooting();
    EXPECT_EQ(w.StepAndClockShots(64 + 1).size(), 1u);
    e.FullStop();
    EXPECT_TRUE(w.StepAndClockShots(64 * 7).empty());
    float x = e.transform().position().x;
    w.h.Step(10);
    EXPECT_NE(e.transform().position().x, x);  // still walking
    e.SetDamage(1);
    EXPECT_FLOAT_EQ(e.Health(), 2);
}
