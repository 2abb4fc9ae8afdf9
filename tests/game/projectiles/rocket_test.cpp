// tests/game/projectiles/rocket_test.cpp
// The rocket: its frame-time flight, the direct hit plus the blast, and the
// blast's push.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "engine/physics/rigidbody.h"
#include "game/projectiles/projectile_rpg.h"
#include "shots.h"

using nlohmann::json;

namespace {
const rs::Vec3 kForward{0, 0, 1};
// Without gravity and at 1 kg, the ball's velocity comes from the blast alone and equals the
// impulse it was given.
json Ball(const std::string& name, rs::Vec3 at) {
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", json::array({{{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}},
                                        {{"type", "SphereCollider"}, {"radius", 0.1}}})}};
}
}  // namespace

TEST(RocketTest, ADirectBodyHitDealsItsDamageAndTheBlastDealsItAgain) {
    // Health is raised to 20 because the usual 3 would be used up by the first 5, hiding whether
    // the blast struck too.
    CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10}, {{"MaxHealth", 20}})})});
    w.h.Step();
    Fire(w, Proto(w, "projectiles/ProjectileRocket"), {0, 1.1f, 0}, kForward);
    // At 20 / 64 = 0.3125 units a frame, 40 frames cover 12.5, enough to reach the enemy at 10.
    w.h.Step(40);
    EXPECT_FLOAT_EQ(w.enemy("Packs/Pack1/E").Health(), 10);  // 5 direct + 5 blast
    EXPECT_EQ(w.storage().transform().childCount(), 0);
    EXPECT_EQ(CountNamed(w, "Explosion(Clone)"), 1);
}

TEST(RocketTest, AKillingHeadHitPaysDoubleAndTheBlastFindsItDead) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {0, 0, 10}, {{"MaxHealth", 4}})})});
    w.h.Step();
    Fire(w, Proto(w, "projectiles/ProjectileRocket"), {0, 1.65f, 0}, kForward);
    w.h.Step(40);
    Enemy& e = w.enemy("Packs/Pack1/E");
    EXPECT_TRUE(e.Dead);
    EXPECT_FLOAT_EQ(e.Reward, 10);
    // A blast that counted the dead enemy again would give 2.
    EXPECT_EQ(w.run().EnemyKilled(), 1);
}

// The rocket stops at the wall's near face, z = 4.9, yet the blast reaches the enemy behind it.
// Both enemies stand close by, so only their packs tell them apart.
TEST(RocketTest, AWallHitExplodesAndHurtsTheCurrentPackInTheRadius) {
    CombatWorld w(Packs{json::array({EnemyAt("Near", {0, 0, 6})}), json::array({EnemyAt("Later", {1, 0, 6})})},
                  json::array({Wall("Wall", {0, 1, 5}, {4, 4, 0.2f})}));
    w.run().GameOver = true;  // the rocket does not ask
    w.h.Step();
    Fire(w, Proto(w, "projectiles/ProjectileRocket"), {0, 1.1f, 0}, kForward);
    w.h.Step(30);
    // Health stops at 0 and doesn't go negative.
    EXPECT_FLOAT_EQ(w.enemy("Packs/Pack1/Near").Health(), 0);   // 3 - 5
    EXPECT_FLOAT_EQ(w.enemy("Packs/Pack2/Later").Health(), 3);  // refused by the enemy
    EXPECT_EQ(CountNamed(w, "Explosion(Clone)"), 1);
}

// The push is proportional to the offset: at 2 units the force is 100 and the speed 100 x 0.02 =
// 2, at 0.5 units it is 25 and 0.5.
TEST(RocketTest, TheBlastPushGrowsWithDistance) {
    // furnitureHitPower 5: a force of (offset) x 50, over one 0.02 s step on 1 kg.
    const rs::Vec3 centre{0, 20, 0};
    CombatWorld w(Packs{json::array()}, json::array({Ball("Far", centre + rs::Vec3(2, 0, 0)), Ball("Close", centre + rs::Vec3(0, 0, -0.5f))}));
    w.h.Step();
    rs::GameObject& rocket = Fire(w, Proto(w, "projectiles/ProjectileRocket"), centre, {0, 1, 0});
    // Called directly, so the blast is centred exactly where the rocket was placed.
    rocket.GetComponent<ProjectileRPG>()->Explode();
    // One 1/64 s frame is shorter than the 0.02 s physics step; two together, 0.03125 s, are sure
    // to contain one.
    w.h.Step(2);
    EXPECT_NEAR(w.Get<rs::Rigidbody>("World/Level/Far").velocity().x, 2.0f, 0.02f);
    EXPECT_NEAR(w.Get<rs::Rigidbody>("World/Level/Close").velocity().z, -0.5f, 0.01f);
}

TEST(RocketTest, ItsStepFollowsTheFrameTime) {
    CombatWorld w(Packs{json::array()});
    w.h.Step();
    rs::GameObject& rocket = Fire(w, Proto(w, "projectiles/ProjectileRocket"), {0, 0, 0}, kForward);
    const float full = 20.0f / 64.0f;
    for (float scale : {1.0f, 0.5f, 1.0f}) {
        rs::Time::SetTimeScale(scale);
        float z = rocket.transform().position().z;
        w.h.Step();
        EXPECT_NEAR(rocket.transform().position().z - z, full * scale, 1e-4f) << scale;
    }
    // A frame longer than the cap (0.25 s here) moves it by the capped game time.
    w.h.engine().time().maximumDeltaTime = 0.25f;
    for (float scale : {1.0f, 0.5f}) {
        rs::Time::SetTimeScale(scale);
        float z = rocket.transform().position().z;
        w.h.engine().Step(1.0f);
        EXPECT_NEAR(rocket.transform().position().z - z, 20 * 0.25f * scale, 1e-3f) << scale;
    }
    // By hand, in the pass and out of it (disabled): one move at the last
    // frame's game time.
    rs::Time::SetTimeScale(0.5f);
    w.h.Step();
    auto& flier = *rocket.GetComponent<ProjectileRPG>();
    for (bool inPass : {true, false}) {
        if (!inPass) flier.SetEnabled(false);
        float z = rocket.transform().position().z;
        flier.raycast();
        EXPECT_NEAR(rocket.transform().position().z - z, full * 0.5f, 1e-4f) << (inPass ? "in the pass" : "out of it");
    }
    rs::Time::SetTimeScale(1);
}

// What a strike sounds like: a zone of the current pack rings with its hit
// sound before the blast; a zone of another pack takes nothing and stays
// silent, and only the blast is heard.
TEST(RocketTest, OnlyTheCurrentPacksZonesRingUnderTheBlast) {
    struct Row {
        const char* what;
        float x;       // Now stands at x = 0, Later at x = 6
        float height;  // 1.65: the head, 1.1: the chest
        std::vector<std::string> heard;
    };
    const std::vector<Row> rows = {
        {"current pack, head", 0, 1.65f, {"enemy_head_hit", "rocket_blast"}},
        {"current pack, body", 0, 1.1f, {"enemy_body_hit", "rocket_blast"}},
        {"later pack, head", 6, 1.65f, {"rocket_blast"}},
        {"later pack, body", 6, 1.1f, {"rocket_blast"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CombatWorld w(Packs{json::array({EnemyAt("Now", {0, 0, 10}, {{"MaxHealth", 20}})}),
                            json::array({EnemyAt("Later", {6, 0, 10})})});
        w.h.Step();
        std::vector<std::string> heard;
        rs::Trace::SetSink([&](std::string_view kind, json f) {
            if (kind == "sound") heard.push_back(f.value("name", ""));
        });
        Fire(w, Proto(w, "projectiles/ProjectileRocket"), {row.x, row.height, 0}, kForward);
        w.h.Step(40);
        rs::Trace::SetSink({});
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(CountNamed(w, "Explosion(Clone)"), 1);
        EXPECT_FLOAT_EQ(w.enemy("Packs/Pack2/Later").Health(), 3);
    }
}
