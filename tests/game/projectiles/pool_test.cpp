// tests/game/projectiles/pool_test.cpp
// The projectile pool: an ended copy flies again as a fresh copy would
// (frame for frame, with the same trace lines), waits off the projectile
// parent, and an end asked for one flight never ends the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "game/projectiles/fired_projectile.h"
#include "game/projectiles/projectile_pool.h"
#include "shots.h"

using nlohmann::json;

namespace {
const rs::Vec3 kFrom{0, 1.1f, 0};
const rs::Vec3 kForward{0, 0, 1};

// The "spawn" and "destroy" lines of projectiles the trace writes.
struct Lines {
    std::vector<std::string> seen;
    Lines() {
        rs::Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            if ((kind == "spawn" || kind == "destroy") && f.value("name", "").rfind("Projectile", 0) == 0)
                seen.push_back(std::string(kind) + " " + f.value("path", ""));
        });
    }
    ~Lines() { rs::Trace::SetSink({}); }
};

// Where the copy is at the end of each frame until it is no longer flying,
// then the frame it ended in.
std::vector<rs::Vec3> Flight(CombatWorld& w, rs::GameObject& copy, int frames) {
    std::vector<rs::Vec3> path;
    rs::Ref<rs::GameObject> ref(&copy);
    for (int i = 0; i < frames && ref && ref->activeInHierarchy(); ++i) {
        w.h.Step();
        path.push_back(ref && ref->activeInHierarchy() ? ref->transform().position() : rs::Vec3(-1e6f));
    }
    return path;
}
}  // namespace

TEST(ProjectilePoolTest, AnEndedCopyFliesAgainAsAFreshCopyWould) {
    // Rockets explode on the wall (their blast and puff), the enemy rocket
    // once only (its exploded flag is run-time state); the bullet bounces
    // off it and ends at its time.
    struct Case {
        const char* templ;
        float lifetime;  // 0: ends by its hit
    };
    for (const Case& c : {Case{"projectiles/ProjectileRocket", 0}, Case{"projectiles/ProjectileEnemyRocket", 0},
                          Case{"projectiles/ProjectileScar", 0.5f}}) {
        SCOPED_TRACE(c.templ);
        CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})},
                      json::array({Wall("Wall", {0, 1, 6}, {4, 4, 0.2f})}));
        w.run().GameOver = true;  // no pack is hurt: the fixture stays the same between flights
        w.h.Step();
        rs::GameObject& proto = Proto(w, c.templ);
        ProjectilePool& pool = ProjectilePool::Get();
        auto spawn = [&]() -> rs::GameObject& {
            rs::GameObject& copy = pool.Spawn(proto, kFrom, rs::LookRotation(kForward), &w.storage().transform());
            SetReboundDamage(copy, 7);
            if (c.lifetime > 0) pool.End(copy, c.lifetime);
            return copy;
        };

        Lines fresh;
        rs::GameObject& first = spawn();
        const std::vector<rs::Vec3> expected = Flight(w, first, 200);
        ASSERT_LT(expected.size(), 200u) << "the first flight ends";
        EXPECT_EQ(w.storage().transform().childCount(), 0) << "an ended copy waits off the projectile parent";
        EXPECT_EQ(pool.IdleCopies(proto), 1u);
        const std::vector<std::string> freshLines = fresh.seen;

        for (int round = 0; round < 2; ++round) {
            Lines again;
            rs::GameObject& replay = spawn();
            EXPECT_EQ(&replay, &first) << "round " << round;
            EXPECT_EQ(w.storage().transform().childCount(), 1);
            EXPECT_EQ(Flight(w, replay, 200), expected) << "round " << round;
            EXPECT_EQ(again.seen, freshLines) << "round " << round;
        }
        ASSERT_EQ(freshLines.size(), 2u);
        EXPECT_EQ(freshLines[0], "spawn World/Storage/" + proto.name() + "(Clone)");
        EXPECT_EQ(freshLines[1], "destroy World/Storage/" + proto.name() + "(Clone)");
    }
}

TEST(ProjectilePoolTest, AnEndForOneFlightNeverEndsTheNext) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectileScar");
    ProjectilePool& pool = ProjectilePool::Get();
    const rs::Quat facing = rs::LookRotation(kForward);
    rs::GameObject& a = pool.Spawn(proto, kFrom, facing, &w.storage().transform());
    pool.End(a, 10 * CombatWorld::kDt);  // its time: due 10 frames on
    pool.End(a);                         // a hit ends it first
    pool.End(a);                         // and again in the same frame: one end
    w.h.Step();
    ASSERT_EQ(pool.IdleCopies(proto), 1u);
    rs::GameObject& b = pool.Spawn(proto, kFrom, facing, &w.storage().transform());
    ASSERT_EQ(&b, &a);
    pool.End(b, 40 * CombatWorld::kDt);
    w.h.Step(20);
    EXPECT_TRUE(b.activeInHierarchy()) << "the first flight's end, due meanwhile, left the second alone";
    w.h.Step(19);
    EXPECT_TRUE(b.activeInHierarchy());
    w.h.Step();
    EXPECT_FALSE(b.activeInHierarchy()) << "ended at its own time";
    EXPECT_EQ(pool.IdleCopies(proto), 1u);
}

TEST(ProjectilePoolTest, ACopyDestroyedByOtherCodeIsForgotten) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectileScar");
    ProjectilePool& pool = ProjectilePool::Get();
    rs::GameObject& a = pool.Spawn(proto, kFrom, rs::LookRotation(kForward), &w.storage().transform());
    rs::Ref<rs::GameObject> ref(&a);
    pool.End(a, 0.5f);
    w.storage().DestroyProjectiles();  // a level's end: every live projectile goes
    w.h.Step();
    EXPECT_FALSE(ref) << "destroyed, not kept";
    EXPECT_EQ(pool.IdleCopies(proto), 0u);
    w.h.Step(40);  // its end falls due on nothing
    rs::GameObject& b = pool.Spawn(proto, kFrom, rs::LookRotation(kForward), &w.storage().transform());
    EXPECT_TRUE(b.activeInHierarchy());
    EXPECT_EQ(w.storage().transform().childCount(), 1);
}

TEST(ProjectilePoolTest, ACopyNotMadeByThePoolIsDestroyed) {
    CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectileScar");
    rs::Ref<rs::GameObject> plain(&Fire(w, proto, kFrom, kForward));
    ProjectilePool::Get().End(*plain, 2 * CombatWorld::kDt);
    w.h.Step(2);
    EXPECT_FALSE(plain);
    EXPECT_EQ(ProjectilePool::Get().IdleCopies(proto), 0u);
}

TEST(ProjectilePoolTest, CopiesReservedAheadAreSpawnedAsNewOnes) {
    // Reserved copies are made untraced and asleep; spawning them writes the
    // lines and runs the callbacks a new copy would, and makes no object.
    CombatWorld w(Packs{json::array({EnemyAt("E", {8, 0, 30})})});
    w.h.Step();
    rs::GameObject& proto = Proto(w, "projectiles/ProjectileScar");
    ProjectilePool& pool = ProjectilePool::Get();
    Lines lines;
    pool.Reserve(proto, 3);
    pool.Reserve(proto, 2);  // already there
    EXPECT_TRUE(lines.seen.empty()) << "made ahead: nothing traced";
    const size_t objects = w.scene().objectCount();
    std::vector<rs::GameObject*> shots;
    for (int i = 0; i < 3; ++i) {
        shots.push_back(&pool.Spawn(proto, kFrom, rs::LookRotation(kForward), &w.storage().transform()));
        pool.End(*shots.back(), 0.25f);
    }
    EXPECT_EQ(w.scene().objectCount(), objects) << "the reserved copies, no new ones";
    EXPECT_EQ(w.storage().transform().childCount(), 3);
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[1], shots[2]);
    EXPECT_EQ(lines.seen, std::vector<std::string>(3, "spawn World/Storage/ProjectileScar(Clone)"));
    w.h.Step();
    EXPECT_FLOAT_EQ(shots[0]->transform().position().z, kFrom.z + 50.0f * CombatWorld::kDt) << "flies as a new copy";
    w.h.StepSeconds(0.25f);
    EXPECT_EQ(pool.IdleCopies(proto), 3u);
    pool.Spawn(proto, kFrom, rs::LookRotation(kForward), &w.storage().transform());
    EXPECT_EQ(w.scene().objectCount(), objects) << "a fourth shot takes an ended copy";
}
