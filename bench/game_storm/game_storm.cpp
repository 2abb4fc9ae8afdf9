// bench/game_storm/game_storm.cpp
// The projectile storm through the game. The same room of 206 static boxes
// and the same N projectiles (N = 100, 1000, 5000, drawn from the workload's
// LCG) as bench_projectile_storm, but each projectile is a scene object
// spawned from the pistol bullet template (the one the player's gun fires):
// ProjectileBase line casts two steps ahead, a hit on plain scenery takes the
// reflect path (the run controller's current pack is empty), and the engine's
// frame loop runs everything at a fixed 1/60 s. The bullet speed is set to
// 15 m/s so one step is the workload's 0.25 m. Each of 600 measured frames
// (after 60 warm-up frames) times one whole engine frame.
//
// The projectile keeps its direction as a rotation, so a bounce goes through
// a quaternion and back; last bits differ from the bare loop and the chaotic
// storm ends with slightly different hit counts (compare with the reference).
// Hits are counted outside the timed frame: a bullet whose forward changed
// during the frame bounced.
//
// Output, per N and run:
//   railshot N=<n> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
//   bare N=<n> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
// then the difference from the reference hits, the ratio of the two means
// and the heap allocations (operator new) during the measured frames.
// Options: --n N (repeatable), --runs K. --benchmark_* options are ignored.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/projectiles/projectile_base.h"
#include "game/projectiles/projectile_storage.h"

namespace {
std::atomic<long> g_news{0};
void* Counted(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace rs;

constexpr int kObstacles = 200;
constexpr int kWarmupFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr float kStepLength = 0.25f;

struct Reference {
    int n;
    long hits;
};
constexpr std::array<Reference, 3> kReference = {{{100, 1609}, {1000, 16215}, {5000, 82610}}};

long ReferenceHits(int n) {
    for (const Reference& r : kReference)
        if (r.n == n) return r.hits;
    return -1;
}

struct Lcg {
    uint32_t state = 12345;
    uint32_t NextU32() { return state = 1664525u * state + 1013904223u; }
    double Unit() { return static_cast<double>(NextU32() >> 8) / 16777216.0; }
};

struct Box {
    Vec3 center, halfExtents;
};
struct Shot {
    Vec3 pos, dir;
    long hits = 0;
};

constexpr std::array<Box, 6> kRoom = {{
    {{0, -0.5f, 0}, {21, 0.5f, 21}},
    {{0, 10.5f, 0}, {21, 0.5f, 21}},
    {{-20.5f, 5, 0}, {0.5f, 6, 21}},
    {{20.5f, 5, 0}, {0.5f, 6, 21}},
    {{0, 5, -20.5f}, {21, 6, 0.5f}},
    {{0, 5, 20.5f}, {21, 6, 0.5f}},
}};

Box DrawObstacle(Lcg& rng) {
    double cx = -18.5 + 37.0 * rng.Unit();
    double cz = -18.5 + 37.0 * rng.Unit();
    return {{static_cast<float>(cx), 1.0f, static_cast<float>(cz)}, {0.5f, 1, 0.5f}};
}

Shot DrawShot(Lcg& rng) {
    double px = -19.0 + 38.0 * rng.Unit();
    double py = 3.0 + 6.0 * rng.Unit();
    double pz = -19.0 + 38.0 * rng.Unit();
    double dx, dy, dz, s;
    do {
        dx = 2.0 * rng.Unit() - 1.0;
        dy = 2.0 * rng.Unit() - 1.0;
        dz = 2.0 * rng.Unit() - 1.0;
        s = dx * dx + dy * dy + dz * dz;
    } while (!(s >= 0.01 && s <= 1.0));
    double l = std::sqrt(s);
    return {{static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)},
            {static_cast<float>(dx / l), static_cast<float>(dy / l), static_cast<float>(dz / l)}};
}

struct Result {
    double meanMs = 0, medianMs = 0;
    long hits = 0, allocs = 0;
};

Result Summarise(std::array<double, kMeasuredFrames>& ms) {
    Result r;
    double sum = 0;
    for (double m : ms) sum += m;
    r.meanMs = sum / kMeasuredFrames;
    std::sort(ms.begin(), ms.end());
    r.medianMs = (ms[kMeasuredFrames / 2 - 1] + ms[kMeasuredFrames / 2]) / 2;
    return r;
}

// The run controller without its level set-up: a room with no ride, one
// shooting goal with no enemies, so every hit on scenery reflects.
class StormRun : public GameManager {
public:
    void Awake() override {}
    void Start() override {}
};

// The pistol template flies at 40 m/s; the workload's step needs 15.
struct BulletSpeed : ProjectileBase {
    static void Set(ProjectileBase& p, float v) { p.*(&BulletSpeed::_speed) = v; }
};

void BuildRoom(Harness& h, Lcg& rng) {
    auto addBox = [&](const char* name, const Box& b) {
        GameObject& g = h.Create(name);
        g.transform().SetPosition(b.center);
        g.AddComponent<BoxCollider>().SetSize(b.halfExtents * 2.0f);
    };
    for (const Box& b : kRoom) addBox("Room", b);
    for (int i = 0; i < kObstacles; ++i) addBox("Obstacle", DrawObstacle(rng));
}

// The game's projectiles, one engine frame at a time.
Result RunGame(int n, int enemies = 0) {
    Harness h(1.0f / 60.0f);
    Physics::SetRayTestPrecision(RayTestPrecision::Approximate);
    Scene& scene = h.scene();
    Lcg rng;
    BuildRoom(h, rng);

    GameObject& storageObject = scene.CreateObject("Storage");
    storageObject.AddComponent<ProjectileStorage>();
    Gun& gun = scene.CreateObject("Gun").AddComponent<Gun>();
    Player& player = scene.CreateObject("Player").AddComponent<Player>();
    player.CurrentGun = Ref<Gun>(gun);
    StormRun& run = scene.CreateObject("Run").AddComponent<StormRun>();
    run.Player = Ref<Player>(player);
    run.shootingGoals.resize(1);
    run.ShootingIndex = 0;
    // Enemies of the current pack stand outside the room, facing the player,
    // so they take part in the frame without bullets reaching them.
    GameObject* enemyProto = enemies > 0 ? Templates::Load("enemies/EnemyPistol") : nullptr;
    for (int i = 0; i < enemies && enemyProto; ++i) {
        GameObject& e = scene.Instantiate(*enemyProto, Vec3(30.0f + 2.0f * static_cast<float>(i), 0, 0),
                                          LookRotation(Vec3(-1, 0, 0), kUp));
        if (Enemy* enemy = e.GetComponent<Enemy>()) run.shootingGoals[0].Enemies.emplace_back(enemy);
    }
    Physics::SyncTransforms();
    h.Step();

    GameObject& proto = *Templates::Load("projectiles/ProjectilePistol");
    std::vector<Transform*> shots;
    std::vector<Vec3> forward;
    shots.reserve(static_cast<size_t>(n));
    forward.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Shot s = DrawShot(rng);
        auto& bullet = scene.Instantiate(proto, s.pos, LookRotation(s.dir, kUp), &storageObject.transform());
        BulletSpeed::Set(*bullet.GetComponent<ProjectileBase>(), kStepLength * 60.0f);
        shots.push_back(&bullet.transform());
        forward.push_back(bullet.transform().forward());
    }

    Result r;
    auto countHits = [&] {
        for (size_t i = 0; i < shots.size(); ++i) {
            Vec3 f = shots[i]->forward();
            if (f != forward[i]) ++r.hits;
            forward[i] = f;
        }
    };
    for (int f = 0; f < kWarmupFrames; ++f) {
        h.Step();
        countHits();
    }
    std::array<double, kMeasuredFrames> ms{};
    long news = g_news.load();
    for (double& frame : ms) {
        auto t0 = std::chrono::steady_clock::now();
        h.Step();
        frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        countHits();  // allocates nothing
    }
    Result out = Summarise(ms);
    out.allocs = g_news.load() - news;
    out.hits = r.hits;
    Physics::SetRayTestPrecision(RayTestPrecision::Precise);
    return out;
}

// The bare loop over Physics::Linecast in the same room, for the ratio.
Result RunBare(int n) {
    Harness h;
    Physics::SetRayTestPrecision(RayTestPrecision::Approximate);
    Lcg rng;
    BuildRoom(h, rng);
    std::vector<Shot> shots;
    shots.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) shots.push_back(DrawShot(rng));
    Physics::SyncTransforms();
    auto update = [&] {
        RaycastHit hit;
        for (Shot& p : shots) {
            Vec3 step = p.dir * kStepLength;
            Vec3 to = p.pos + step * 2.0f;
            if (Physics::Linecast(p.pos, to, hit)) {
                const Vec3& nrm = hit.normal;
                float dot = p.dir.x * nrm.x + p.dir.y * nrm.y + p.dir.z * nrm.z;
                p.dir = p.dir - nrm * (2.0f * dot);
                ++p.hits;
            }
            p.pos = p.pos + step;
        }
    };
    for (int f = 0; f < kWarmupFrames; ++f) update();
    std::array<double, kMeasuredFrames> ms{};
    long news = g_news.load();
    for (double& frame : ms) {
        auto t0 = std::chrono::steady_clock::now();
        update();
        frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    Result out = Summarise(ms);
    out.allocs = g_news.load() - news;
    for (const Shot& p : shots) out.hits += p.hits;
    Physics::SetRayTestPrecision(RayTestPrecision::Precise);
    return out;
}

}  // namespace

RS_COMPONENT(StormRun, "StormRun") { t.inherit("GameManager"); }

int main(int argc, char** argv) {
    std::vector<int> counts;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_", 0) == 0) continue;
        if (a == "--n" && i + 1 < argc) {
            counts.push_back(std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_game_storm [--n N]... [--runs K]\n");
            return 2;
        }
    }
    if (counts.empty()) counts = {100, 1000, 5000};
    int allocRuns = runs;
    for (int n : counts) {
        if (n <= 0) return 2;
        for (int k = 0; k < runs; ++k) {
            Result g = RunGame(n);
            Result b = RunBare(n);
            long ref = ReferenceHits(n);
            std::printf("railshot N=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n", n, g.meanMs, g.medianMs,
                        g.hits);
            std::printf("bare N=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n", n, b.meanMs, b.medianMs,
                        b.hits);
            std::printf("  reference_hits=%ld game_vs_reference=%+.2f%% game/bare mean=%.2fx allocs: game=%ld bare=%ld\n",
                        ref, ref > 0 ? 100.0 * static_cast<double>(g.hits - ref) / static_cast<double>(ref) : 0.0,
                        b.meanMs > 0 ? g.meanMs / b.meanMs : 0.0, g.allocs, b.allocs);
            std::printf("bench storm_game_n%d_mean %.4f ms\nbench storm_bare_n%d_mean %.4f ms\n", n, g.meanMs, n,
                        b.meanMs);
            std::fflush(stdout);
        }
    }
    // Allocations in steady flight: 1000 bullets and a pack of 5 enemies.
    for (int k = 0; k < allocRuns; ++k) {
        Result a = RunGame(1000, 5);
        std::printf("flight N=1000 enemies=5 frame_ms_mean=%.4f frame_ms_median=%.4f allocations=%ld\n", a.meanMs,
                    a.medianMs, a.allocs);
        std::printf("bench allocs_per_frame %.3f allocs\n", static_cast<double>(a.allocs) / kMeasuredFrames);
    }
    return 0;
}
