// bench/physics/physics_bench.cpp
// Query and step cost on scenes of a few hundred boxes: the closest-hit ray
// cast (20 m rays, as a gun's aim or a projectile's look-ahead), the same
// after one collider moved (the sync before the query), sphere overlap
// into a caller's buffer, and one physics step with falling bodies.
// "allocs/op" counts heap allocations per operation; hot paths want 0.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/testing/alloc_counter.h"
#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace {

using namespace rs;

struct Ray {
    Vec3 origin, direction;
};

// Boxes of 0.5..2 m scattered through a 40 x 10 x 40 m room.
struct Scene {
    rs::testing::Harness h{0.02f};
    std::vector<BoxCollider*> boxes;
    std::vector<Ray> rays;

    Scene(int count, bool bodies) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-20, 20), y(0, 10), s(0.5f, 2), u(-1, 1);
        for (int i = 0; i < count; ++i) {
            GameObject& g = h.Create("Box");
            g.transform().SetPosition({x(rng), y(rng), x(rng)});
            g.transform().SetRotation(Euler(0, u(rng) * 180, 0));
            BoxCollider& b = g.AddComponent<BoxCollider>();
            b.SetSize({s(rng), s(rng), s(rng)});
            if (bodies) g.AddComponent<Rigidbody>().SetIsKinematic(true);
            boxes.push_back(&b);
        }
        for (int i = 0; i < 1024; ++i) {
            Vec3 d = Normalized({u(rng), u(rng) * 0.3f, u(rng)});
            rays.push_back({{x(rng), y(rng), x(rng)}, d});
        }
        // A few steps, as in play: the broadphase sorts resting objects
        // into its tree of fixed ones.
        h.Step(10);
    }
};

void Raycast(benchmark::State& state, bool bodies) {
    Scene scene(static_cast<int>(state.range(0)), bodies);
    size_t i = 0;
    long hits = 0;
    long before = AllocationCount();
    for (auto _ : state) {
        const Ray& r = scene.rays[i++ & 1023];
        RaycastHit hit;
        bool got = Physics::Raycast(r.origin, r.direction, hit, 20.0f);
        hits += got;
        benchmark::DoNotOptimize(hit.distance);
    }
    state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["allocs/op"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_RaycastStaticBoxes(benchmark::State& state) { Raycast(state, false); }
void BM_RaycastKinematicBoxes(benchmark::State& state) { Raycast(state, true); }
BENCHMARK(BM_RaycastStaticBoxes)->Arg(200)->Arg(500);
BENCHMARK(BM_RaycastKinematicBoxes)->Arg(200);

// A projectile's frame: its own collider moved by its transform, then a line
// cast two steps ahead.
void BM_MoveThenLinecast(benchmark::State& state) {
    Scene scene(200, false);
    GameObject& bullet = scene.h.Create("Bullet");
    bullet.AddComponent<SphereCollider>().SetRadius(0.05f);
    bullet.AddComponent<Rigidbody>().SetIsKinematic(true);
    bullet.SetLayer(2);
    size_t i = 0;
    long before = AllocationCount();
    for (auto _ : state) {
        const Ray& r = scene.rays[i++ & 1023];
        bullet.transform().SetPosition(r.origin);
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Linecast(r.origin, r.origin + r.direction * 0.5f, hit));
    }
    state.counters["allocs/op"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoveThenLinecast);

void BM_OverlapSphereNonAlloc(benchmark::State& state) {
    Scene scene(200, false);
    Collider* found[64];
    size_t i = 0;
    long total = 0;
    long before = AllocationCount();
    for (auto _ : state) {
        const Ray& r = scene.rays[i++ & 1023];
        total += Physics::OverlapSphereNonAlloc(r.origin, 3.0f, found);
    }
    state.counters["found/op"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    state.counters["allocs/op"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphereNonAlloc);

// One 0.02 s step with `range` dynamic boxes tumbling onto a floor among
// 200 static ones; the scene settles as the benchmark runs.
void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(200, false);
    GameObject& floor = scene.h.Create("Floor");
    floor.transform().SetPosition({0, -1, 0});
    floor.AddComponent<BoxCollider>().SetSize({60, 1, 60});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-20, 20), y(12, 30);
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& g = scene.h.Create("Crate");
        g.transform().SetPosition({x(rng), y(rng), x(rng)});
        g.AddComponent<BoxCollider>();
        g.AddComponent<Rigidbody>();
    }
    scene.h.Step();
    long before = AllocationCount();
    for (auto _ : state) scene.h.Step();
    state.counters["allocs/op"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStep)->Arg(50)->Arg(200)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
