// tests/game/projectiles/flight_alloc_test.cpp
// A frame of flying bullets with a pack engaged allocates nothing: the
// pack's enemies face the player and animate every frame (no burst is
// fired, so nothing is spawned), and bullets from the player's pistol
// template bounce inside a closed box, each line casting every frame and
// its trigger sphere moving through the physics world. Every allocation of
// this test executable is counted (engine/core/testing/alloc_counter.h).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/testing/alloc_counter.h"
#include "game/projectiles/projectile_pool.h"
#include "shots.h"

using nlohmann::json;

TEST(FlightAllocation, FramesWithAPackEngagedAndBulletsFlyingAllocateNothing) {
    // A closed 6 m box away from the pack for the bullets to bounce in.
    const rs::Vec3 c{30, 3, 0};
    json walls = json::array({
        Wall("Floor", c + rs::Vec3(0, -3.5f, 0), {7, 1, 7}),
        Wall("Ceiling", c + rs::Vec3(0, 3.5f, 0), {7, 1, 7}),
        Wall("WallW", c + rs::Vec3(-3.5f, 0, 0), {1, 7, 7}),
        Wall("WallE", c + rs::Vec3(3.5f, 0, 0), {1, 7, 7}),
        Wall("WallS", c + rs::Vec3(0, 0, -3.5f), {7, 7, 1}),
        Wall("WallN", c + rs::Vec3(0, 0, 3.5f), {7, 7, 1}),
    });
    json pack = json::array();
    for (int i = 0; i < 5; ++i)
        pack.push_back(EnemyAt("E" + std::to_string(i), {-6.0f + 3.0f * static_cast<float>(i), 0, 10}));
    CombatWorld w(Packs{pack}, walls);
    w.h.Step();

    rs::GameObject& proto = Proto(w, "projectiles/ProjectilePistol");
    constexpr int kBullets = 64;
    for (int i = 0; i < kBullets; ++i) {
        float a = 0.7f * static_cast<float>(i);
        rs::Vec3 dir = rs::Normalized(rs::Vec3(std::cos(a), 0.3f * std::sin(1.3f * a), std::sin(a)));
        Fire(w, proto, c + rs::Vec3(0, 0.02f * static_cast<float>(i) - 0.6f, 0), dir);
    }
    w.h.Step(64);  // containers grow to their steady size
    ASSERT_EQ(w.storage().transform().childCount(), kBullets);
    ASSERT_EQ(CountNamed(w, "HitEffect(Clone)"), 0) << "bounces only: no bullet ends";

    const size_t objects = w.scene().objectCount();
    for (int frame = 0; frame < 64 * 3; ++frame) EXPECT_EQ(rs::AllocationsIn([&] { w.h.Step(); }), 0) << "frame " << frame;
    EXPECT_EQ(w.scene().objectCount(), objects);
    EXPECT_EQ(w.storage().transform().childCount(), kBullets) << "every bullet still flying";
    // The pack is engaged: each enemy keeps turning to the player.
    rs::Vec3 toPlayer = rs::Normalized(rs::Vec3(0, 0, 0) - w.enemy("Packs/Pack1/E0").transform().position());
    EXPECT_GT(rs::Dot(w.enemy("Packs/Pack1/E0").transform().forward(), toPlayer), 0.9f);
}

TEST(FlightAllocation, FramesOfShotsFromThePoolAllocateNothing) {
    // A gun's fire: a shot every 6 frames, each bouncing off the wall ahead
    // (its sparks) and ending 40 frames on (its lifetime); once as many
    // copies exist as fly at once, a frame of shots makes nothing new.
    const rs::Vec3 c{30, 3, 0};
    CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})},
                  json::array({Wall("Wall", c + rs::Vec3(0, 0, 6), {7, 7, 1})}));
    w.h.Step();
    rs::GameObject& bullet = Proto(w, "projectiles/ProjectileScar");
    ProjectilePool& pool = ProjectilePool::Get();
    auto frame = [&](int i) {
        if (i % 6 == 0) {
            const float a = 0.3f * static_cast<float>(i % 7) - 0.9f;
            rs::GameObject& shot = pool.Spawn(bullet, c, rs::LookRotation({a, 0.1f, 1}), &w.storage().transform());
            pool.End(shot, 40 * CombatWorld::kDt);
        }
        w.h.Step();
    };
    for (int i = 0; i < 240; ++i) frame(i);  // pools and containers grow to their steady size
    const size_t objects = w.scene().objectCount();
    for (int i = 240; i < 240 + 240; ++i) EXPECT_EQ(rs::AllocationsIn([&] { frame(i); }), 0) << "frame " << i;
    EXPECT_EQ(w.scene().objectCount(), objects);
    EXPECT_GT(pool.IdleCopies(bullet), 0u);
}
