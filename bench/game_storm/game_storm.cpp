// bench/game_storm/game_storm.cpp
// The projectile storm through the game. The same room of 206 static boxes
// and the same N projectiles (N = 100, 1000, 5000, 20000) as
// bench_projectile_storm (bench/storm), but each projectile is a scene object spawned from the
// pistol bullet template (the one the player's gun fires): ProjectileBase
// line casts two steps ahead, a hit on plain scenery takes the reflect path
// (the run controller's current pack is empty), and the engine's frame loop
// runs everything at a fixed 1/60 s. The bullet speed is set to 15 m/s so
// one step is the workload's 0.25 m. Each of 600 measured frames (after 60
// warm-up frames) times one whole engine frame.
//
// The projectile keeps its direction as a rotation, so a bounce goes through
// a quaternion and back; last bits differ from the bare loop and the chaotic
// storm ends with slightly different hit counts (compare with the reference).
// Hits are counted outside the timed frame: a bullet whose forward changed
// during the frame bounced.
//
// Output, per round and N (rounds interleave the loops and the counts):
//   railshot N=<n> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
//   bare N=<n> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
//   raw N=<n> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
// (raw: the same storm on plain Bullet, bench/storm/raw_bullet.cpp; its hits
// are the reference where the table has none); then a table per N of the
// medians over the rounds (raw, bare, game, the ratios, microseconds per
// bullet, hits), the difference from the reference hits, the heap
// allocations (operator new and malloc) during the measured frames, and the
// figure lines; and at the end the allocations per frame of 1000 flying
// bullets with a pack of 5 enemies engaged (standing outside the room,
// shooting at the player).
// Options: --n N (repeatable), --runs K (rounds, default 3), --only game|bare|flight (one part,
// for a profiler), --no-sparks (the bullets bounce without their sparks), --trace-allocations (a backtrace of every allocation in
// the measured frames of the flight run, on stderr). --benchmark_* options
// are ignored.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/storm/storm.h"
#include "engine/camera/camera.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/projectiles/projectile_base.h"
#include "game/projectiles/projectile_storage.h"

namespace {

using namespace rs;
using namespace rs::storm;

struct Result {
    FrameStats frames;
    long hits = 0, allocs = 0;
    int allocatingFrames = 0;  // measured frames that allocated at all
    long spawns = 0;           // objects made during the measured frames
};

// The run controller without its level set-up: a room with no ride, one
// shooting goal, so every hit on scenery reflects.
class StormRun : public GameManager {
public:
    void Awake() override {}
    void Start() override {}
};

// The pistol template flies at 40 m/s; the workload's step needs 15.
struct BulletSpeed : ProjectileBase {
    static void Set(ProjectileBase& p, float v) { p.*(&BulletSpeed::_speed) = v; }
    static void NoSparks(ProjectileBase& p) { (p.*(&BulletSpeed::bounceSparks)).Reset(); }
};
// --no-sparks: bullets bounce without their spark effect (to split the
// flight's cost from the effects').
bool gNoSparks = false;

// The game's projectiles, one engine frame at a time.
Result RunGame(int n, int enemies = 0, bool trace = false) {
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
    // The player's camera: the enemies' health bars turn to it.
    GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.transform().SetPosition(Vec3(0, 1.7f, 0));
    camera.AddComponent<Camera>();
    // The enemies aim at the first-person view, and fight while the player
    // is in a shooting phase.
    player.firsFaceCam = Ref<VirtualCamera>(camera.AddComponent<VirtualCamera>());
    player.IsShootable = enemies > 0;
    // Enemies of the current pack stand side by side outside the room (so no
    // storm bullet reaches them and none stands in another's line of fire)
    // and shoot at the player: their bullets bounce off the room's wall.
    GameObject* enemyProto = enemies > 0 ? Templates::Load("enemies/EnemyPistol") : nullptr;
    for (int i = 0; i < enemies && enemyProto; ++i) {
        GameObject& e = scene.Instantiate(*enemyProto, Vec3(30.0f, 0, 3.0f * static_cast<float>(i - enemies / 2)),
                                          LookRotation(Vec3(-1, 0, 0), kUp));
        if (Enemy* enemy = e.GetComponent<Enemy>()) run.shootingGoals[0].Enemies.emplace_back(enemy);
    }
    for (const Ref<Enemy>& e : run.shootingGoals[0].Enemies) e->StartShooting();
    Physics::SyncTransforms();
    h.Step();

    GameObject& proto = *Templates::Load("projectiles/ProjectilePistol");
    std::vector<Transform*> shots;
    std::vector<Vec3> forward;
    shots.reserve(static_cast<size_t>(n));
    forward.reserve(static_cast<size_t>(n));
    for (const Shot& s : DrawShots(rng, n)) {
        auto& bullet = scene.Instantiate(proto, s.pos, LookRotation(s.dir, kUp), &storageObject.transform());
        BulletSpeed::Set(*bullet.GetComponent<ProjectileBase>(), kStepLength * 60.0f);
        if (gNoSparks) BulletSpeed::NoSparks(*bullet.GetComponent<ProjectileBase>());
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
    if (trace) SetAllocationTrace(true);
    for (double& frame : ms) {
        size_t objects = scene.objectCount();
        long before = AllocationCount();
        auto t0 = std::chrono::steady_clock::now();
        h.Step();
        frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        long made = AllocationCount() - before;
        r.allocs += made;
        r.allocatingFrames += made > 0 ? 1 : 0;
        if (scene.objectCount() > objects) r.spawns += static_cast<long>(scene.objectCount() - objects);
        countHits();  // allocates nothing
    }
    if (trace) SetAllocationTrace(false);
    r.frames = Summarise(ms);
    Physics::SetRayTestPrecision(RayTestPrecision::Precise);
    return r;
}

// The bare loop over Physics::Linecast in the same room, for the ratio.
Result RunBare(int n) {
    Harness h;
    Physics::SetRayTestPrecision(RayTestPrecision::Approximate);
    Lcg rng;
    BuildRoom(h, rng);
    std::vector<Shot> shots = DrawShots(rng, n);
    Physics::SyncTransforms();
    for (int f = 0; f < kWarmupFrames; ++f) UpdateShots(shots);
    std::array<double, kMeasuredFrames> ms{};
    Result r;
    r.allocs = AllocationsIn([&] {
        for (double& frame : ms) {
            auto t0 = std::chrono::steady_clock::now();
            UpdateShots(shots);
            frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
    });
    r.frames = Summarise(ms);
    for (const Shot& p : shots) r.hits += p.hits;
    Physics::SetRayTestPrecision(RayTestPrecision::Precise);
    return r;
}

void PrintLine(const char* who, int n, const Result& r) {
    std::printf("%s N=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n", who, n, r.frames.meanMs,
                r.frames.medianMs, r.hits);
}

}  // namespace

RS_COMPONENT(StormRun, "StormRun") { t.inherit("GameManager"); }

int main(int argc, char** argv) {
    std::vector<int> counts;
    int runs = 3;
    std::string only;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_", 0) == 0) continue;
        if (a == "--n" && i + 1 < argc) {
            counts.push_back(std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--no-sparks") {
            gNoSparks = true;
        } else if (a == "--trace-allocations") {
            trace = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_game_storm [--n N]... [--runs K] [--only game|bare|raw|flight] "
                         "[--no-sparks] [--trace-allocations]\n");
            return 2;
        }
    }
    if (counts.empty()) counts.assign(kGameCounts.begin(), kGameCounts.end());
    for (int n : counts)
        if (n <= 0) return 2;
    // Rounds interleave the three loops and the counts (game, bare, raw at
    // each N, then the next round), so a load that comes and goes on a
    // shared machine falls on all of them alike; the figures are the
    // medians of the rounds' medians.
    struct Rounds {
        std::vector<double> game, bare, raw;  // frame medians, ms
        long gameHits = 0, bareHits = 0, rawHits = 0;
        double gameMean = 0, bareMean = 0, rawMean = 0;  // mean of the rounds' means
        long gameAllocs = 0, bareAllocs = 0;
    };
    std::vector<Rounds> all(counts.size());
    for (int k = 0; k < runs; ++k) {
        for (size_t c = 0; c < counts.size(); ++c) {
            const int n = counts[c];
            if (only == "game" || only == "bare") {
                Result r = only == "game" ? RunGame(n) : RunBare(n);
                PrintLine(only == "game" ? "railshot" : "bare", n, r);
                continue;
            }
            if (only == "raw") {
                RawResult r = RunRawBullet(n);
                std::printf("raw N=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n", n, r.frames.meanMs,
                            r.frames.medianMs, r.hits);
                continue;
            }
            if (!only.empty()) break;
            Result g = RunGame(n);
            Result b = RunBare(n);
            RawResult raw = RunRawBullet(n);
            PrintLine("railshot", n, g);
            PrintLine("bare", n, b);
            std::printf("raw N=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n", n, raw.frames.meanMs,
                        raw.frames.medianMs, raw.hits);
            std::fflush(stdout);
            Rounds& r = all[c];
            r.game.push_back(g.frames.medianMs);
            r.bare.push_back(b.frames.medianMs);
            r.raw.push_back(raw.frames.medianMs);
            // The storm is the same every round: so are its hits.
            r.gameHits = g.hits;
            r.bareHits = b.hits;
            r.rawHits = raw.hits;
            r.gameMean += g.frames.meanMs / runs;
            r.bareMean += b.frames.meanMs / runs;
            r.rawMean += raw.frames.meanMs / runs;
            r.gameAllocs += g.allocs;
            r.bareAllocs += b.allocs;
        }
    }
    if (only.empty()) {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            size_t m = v.size() / 2;
            return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
        };
        auto ratio = [](double a, double d) { return d > 0 ? a / d : 0.0; };
        std::printf("storm: %d interleaved rounds, medians of the rounds' frame medians (ms per frame)\n", runs);
        std::printf("%8s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "N", "raw", "bare", "game", "game/raw",
                    "bare/raw", "us/bullet", "hits", "raw hits", "hits off");
        double perBulletAt1000 = 0, perBulletAt20000 = 0;
        for (size_t c = 0; c < counts.size(); ++c) {
            const int n = counts[c];
            const Rounds& r = all[c];
            if (r.game.empty()) continue;
            const double game = median(r.game), bare = median(r.bare), raw = median(r.raw);
            const long ref = ReferenceFor(n).hits >= 0 ? ReferenceFor(n).hits : r.rawHits;
            auto off = [ref](long hits) {
                return ref > 0 ? 100.0 * static_cast<double>(hits - ref) / static_cast<double>(ref) : 0.0;
            };
            const double perBullet = 1000.0 * game / n;
            if (n == 1000) perBulletAt1000 = perBullet;
            if (n == 20000) perBulletAt20000 = perBullet;
            std::printf("%8d %9.4f %9.4f %9.4f %8.2fx %8.2fx %9.3f %9ld %9ld %+8.2f%%\n", n, raw, bare, game,
                        ratio(game, raw), ratio(bare, raw), perBullet, r.gameHits, r.rawHits, off(r.gameHits));
            std::printf(
                "  reference_hits=%ld game_vs_reference=%+.2f%% bare_vs_reference=%+.2f%% raw_vs_reference=%+.2f%% "
                "allocs: game=%ld bare=%ld\n",
                ref, off(r.gameHits), off(r.bareHits), off(r.rawHits), r.gameAllocs, r.bareAllocs);
            std::printf("bench storm_game_n%d_mean %.4f ms\nbench storm_bare_n%d_mean %.4f ms\n", n, r.gameMean, n,
                        r.bareMean);
            std::printf("bench storm_game_n%d_median %.4f ms\nbench storm_bare_n%d_median %.4f ms\n", n, game, n,
                        bare);
            std::printf("bench storm_raw_n%d_mean %.4f ms\nbench storm_raw_n%d_median %.4f ms\n", n, r.rawMean, n,
                        raw);
            std::printf("bench storm_game_over_bare_n%d %.2f x\n", n, ratio(game, bare));
            std::printf("bench storm_game_over_raw_n%d %.2f x\n", n, ratio(game, raw));
            std::printf("bench storm_bare_over_raw_n%d %.2f x\n", n, ratio(bare, raw));
            // Microseconds per projectile per frame: flat when nothing grows with N.
            std::printf("bench storm_game_us_per_bullet_n%d %.3f us\n", n, perBullet);
            std::printf("bench storm_bare_us_per_bullet_n%d %.3f us\n", n, 1000.0 * bare / n);
            std::printf("bench storm_raw_us_per_bullet_n%d %.3f us\n", n, 1000.0 * raw / n);
            std::printf("bench storm_game_hits_n%d %ld hits\n", n, r.gameHits);
            std::printf("bench storm_bare_hits_n%d %ld hits\n", n, r.bareHits);
            std::printf("bench storm_raw_hits_n%d %ld hits\n", n, r.rawHits);
            std::printf("bench storm_game_hits_vs_reference_n%d %+.2f %%\n", n, off(r.gameHits));
        }
        if (perBulletAt1000 > 0 && perBulletAt20000 > 0)
            std::printf("bench storm_game_per_bullet_20000_over_1000 %.2f x\n", perBulletAt20000 / perBulletAt1000);
        std::fflush(stdout);
    }
    if (!only.empty() && only != "flight") return 0;
    // Allocations in steady flight: 1000 bullets and a pack of 5 enemies
    // (the same every round: once unless asked for alone).
    for (int k = 0; k < (only == "flight" ? runs : 1); ++k) {
        Result a = RunGame(1000, 5, trace);
        std::printf(
            "flight N=1000 enemies=5 frame_ms_mean=%.4f frame_ms_median=%.4f allocations=%ld in %d of %d frames, "
            "objects spawned=%ld%s\n",
            a.frames.meanMs, a.frames.medianMs, a.allocs, a.allocatingFrames, kMeasuredFrames, a.spawns,
            AllocationCountSeesMalloc() ? "" : " (operator new only)");
        std::printf("bench allocs_per_frame %.3f allocs\n", static_cast<double>(a.allocs) / kMeasuredFrames);
        std::printf("bench storm_allocs_per_frame %.3f allocs\n", static_cast<double>(a.allocs) / kMeasuredFrames);
        std::printf("bench allocating_frames %d frames\n", a.allocatingFrames);
    }
    return 0;
}
