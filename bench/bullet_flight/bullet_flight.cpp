// bench/bullet_flight/bullet_flight.cpp
// The game's own bullets in flight: N copies of the enemy bullet template
// (ProjectileBase: one fixed step and one line cast two steps ahead per
// frame) bounce inside a closed room of six walls for 600 frames of 1/60 s.
// Bounces are the only hits, so nothing is spawned or destroyed while the
// frames are measured and every allocation counted there comes from flight.
//
// Output, per N:
//   bullets N=<n> frame_ms_mean=<x> frame_ms_median=<y> allocations=<a>
// where allocations counts heap allocations (operator new and malloc)
// during the 600 measured frames (must be 0). Benchmark options
// (--benchmark_*) are ignored.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/box_collider.h"
#include "game/core/game_manager.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/projectiles/projectile_storage.h"

namespace {

// The run controller without its level set-up, for a room with no ride.
class BenchRun : public GameManager {
public:
    void Awake() override {}
    void Start() override {}
};

void Run(int n) {
    rs::Harness h(1.0f / 60.0f);
    rs::Scene& scene = h.scene();
    rs::GameObject& room = scene.CreateObject("Room");
    const float half = 10;
    struct Wall {
        rs::Vec3 at, size;
    };
    for (Wall w : {Wall{{half, 0, 0}, {1, 2 * half, 2 * half}}, Wall{{-half, 0, 0}, {1, 2 * half, 2 * half}},
                   Wall{{0, half, 0}, {2 * half, 1, 2 * half}}, Wall{{0, -half, 0}, {2 * half, 1, 2 * half}},
                   Wall{{0, 0, half}, {2 * half, 2 * half, 1}}, Wall{{0, 0, -half}, {2 * half, 2 * half, 1}}}) {
        rs::GameObject& g = scene.CreateObject("Wall", &room.transform());
        g.transform().SetPosition(w.at);
        g.AddComponent<rs::BoxCollider>().SetSize(w.size);
    }
    rs::GameObject& storageObject = scene.CreateObject("Storage");
    storageObject.AddComponent<ProjectileStorage>();
    Gun& gun = scene.CreateObject("Gun").AddComponent<Gun>();
    Player& player = scene.CreateObject("Player").AddComponent<Player>();
    player.CurrentGun = rs::Ref<Gun>(gun);
    BenchRun& run = scene.CreateObject("Run").AddComponent<BenchRun>();
    run.Player = rs::Ref<Player>(player);
    run.shootingGoals.resize(1);
    h.Step();

    rs::GameObject& proto = *rs::Templates::Load("projectiles/ProjectileEnemy");
    for (int i = 0; i < n; ++i) {
        float a = static_cast<float>(i) * 2.399963f;  // golden-angle spread
        rs::Vec3 dir(std::cos(a), 0.3f * std::sin(a * 0.7f), std::sin(a));
        scene.Instantiate(proto, rs::Vec3(0, 0, 0), rs::LookRotation(dir), &storageObject.transform());
    }
    h.Step(5);  // spawns settled, first steps taken

    std::vector<double> frames;
    frames.reserve(600);
    const long before = rs::AllocationCount();
    for (int i = 0; i < 600; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        h.Step();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const long allocations = rs::AllocationCount() - before;
    double mean = 0;
    for (double f : frames) mean += f;
    mean /= static_cast<double>(frames.size());
    std::nth_element(frames.begin(), frames.begin() + 300, frames.end());
    std::printf("bullets N=%d frame_ms_mean=%.4f frame_ms_median=%.4f allocations=%ld live=%d\n", n, mean, frames[300],
                allocations, storageObject.transform().childCount());
}

}  // namespace

RS_COMPONENT(BenchRun, "BenchRun") { t.inherit("GameManager"); }

int main() {
    for (int n : {100, 500, 1000}) Run(n);
    return 0;
}
