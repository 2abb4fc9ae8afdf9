// bench/projectile_storm/projectile_storm.cpp
// The projectile storm workload: the CPU cost of updating N free-flying
// projectiles through the engine's own physics queries, with no rendering,
// audio or input.
//
// The world is a closed room (interior x, z in [-20, 20] m, y in [0, 10] m)
// of six 1 m thick static boxes, plus 200 static 1 x 2 x 1 m pillars on the
// floor at places drawn from a 32-bit LCG. N projectiles (N = 100, 1000,
// 5000) start above the pillars with random unit directions from the same
// stream. Each frame (fixed 1/60 s, 15 m/s, so one step is 0.25 m) every
// projectile line casts two steps ahead with Physics::Linecast, reflects
// its direction off the surface hit, and moves one step. Projectiles never
// die and never meet each other. After 60 warm-up frames, the update of
// each of 600 frames (all N casts and moves) is timed on a monotonic clock.
//
// Two modes:
//   engine     the query path as the engine ships it (precise GJK ray tests);
//   reference  Physics::SetRayTestPrecision(Approximate), Bullet's default
//              sub-simplex ray test, which plain Bullet gives; the reference
//              hit counts below are for that, and this mode must meet them
//              exactly (the run fails otherwise).
// The storm is chaotic: one different last bit in one normal changes the
// counts after a few hundred frames, so the counts check the whole chain
// (generator, geometry, casts, arithmetic in binary32, without FMA).
//
// By default each N runs twice over: with no physics step before or during
// the storm, and after 10 settling frames. Freshly placed, the boxes
// sit in Bullet's broadphase tree of moving objects with a few centimetres
// of slack, as plain Bullet keeps static objects that never sleep; the
// sub-simplex test's answers near box edges depend on which boxes the
// broadphase lets through, so the reference counts need that state. In play
// the physics steps soon move scenery to the tree of still objects:
// --settle FRAMES steps the engine that many frames first, to time that
// state (reference counts are then not checked). The two figures should
// match: the physics world rebuilds the tree of still objects when scenery
// comes to rest in it.
//
// Run it: ./bench.sh (builds build/bench with -DRAILSHOT_BENCH=ON and runs
// every benchmark), or directly:
//   build/bench/bench/bench_projectile_storm [--mode engine|reference|both]
//       [--n N]... [--runs K] [--settle FRAMES]...
// Defaults: both modes, N = 100, 1000, 5000, two runs each, unsettled and
// after 10 settling frames (--settle replaces these; 0 is unsettled). Google
// Benchmark options (--benchmark_*), which ./bench.sh passes to every
// benchmark, are ignored. Run on an idle machine; on shared machines runs
// spread by 10-20%.
//
// Output, per run:
//   railshot N=<n> settle=<frames> frame_ms_mean=<x> frame_ms_median=<y> hits=<h>
// (hits over all 660 frames and projectiles), then a line with the
// projectiles outside the interior at the end, the reference values, the
// fastest and slowest frame and the heap allocations (operator new and
// malloc alike) during the measured frames, which must be 0; and per N a
// line (per settling) with the spread of the runs' means and medians.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/storm/storm.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/physics/physics.h"

namespace {

using namespace rs;
using namespace rs::storm;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_projectile_storm: %s\n", what.c_str());
    std::exit(1);
}

enum class Mode { Engine, Reference };

struct RunResult {
    FrameStats frames;
    long hits = 0;
    int outside = 0;
    long warmupAllocs = 0, measuredAllocs = 0;
};

RunResult Run(int n, Mode mode, int settleFrames) {
    Harness h;  // an engine with its scene, on the fixed clock
    Physics::SetRayTestPrecision(mode == Mode::Engine ? RayTestPrecision::Precise
                                                      : RayTestPrecision::Approximate);
    Lcg rng;
    BuildRoom(h, rng);
    std::vector<Shot> shots = DrawShots(rng, n);
    // The colliders go into the physics world now, so the first frame does
    // not place them. No physics step runs during the storm, nor before it
    // unless asked (see --settle).
    Physics::SyncTransforms();
    if (settleFrames > 0) h.Step(settleFrames);

    RunResult r;
    r.warmupAllocs = AllocationsIn([&] {
        for (int f = 0; f < kWarmupFrames; ++f) UpdateShots(shots);
    });
    std::array<double, kMeasuredFrames> ms{};
    r.measuredAllocs = AllocationsIn([&] {
        for (double& frame : ms) {
            auto t0 = std::chrono::steady_clock::now();
            UpdateShots(shots);
            auto t1 = std::chrono::steady_clock::now();
            frame = std::chrono::duration<double, std::milli>(t1 - t0).count();
        }
    });
    r.frames = Summarise(ms);
    for (const Shot& p : shots) {
        r.hits += p.hits;
        r.outside += Inside(p.pos) ? 0 : 1;
    }
    Physics::SetRayTestPrecision(RayTestPrecision::Precise);
    return r;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: bench_projectile_storm [--mode engine|reference|both] [--n N]... [--runs K]\n"
                 "                              [--settle FRAMES]...\n"
                 "  N is 100, 1000 or 5000 (others run without reference values)\n"
                 "  --settle: engine frames (with physics steps) before the storm; reference\n"
                 "            counts are then not checked. Default: 0 and 10\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Mode> modes = {Mode::Engine, Mode::Reference};
    std::vector<int> counts;
    int runs = 2;
    std::vector<int> settles;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        if (a.rfind("--benchmark_", 0) == 0) continue;
        if (a == "--mode") {
            std::string m = value();
            if (m == "engine")
                modes = {Mode::Engine};
            else if (m == "reference")
                modes = {Mode::Reference};
            else if (m == "both")
                modes = {Mode::Engine, Mode::Reference};
            else
                Usage();
        } else if (a == "--n") {
            int n = std::atoi(value().c_str());
            if (n <= 0) Usage();
            counts.push_back(n);
        } else if (a == "--settle") {
            int settle = std::atoi(value().c_str());
            if (settle < 0) Usage();
            settles.push_back(settle);
        } else if (a == "--runs") {
            runs = std::atoi(value().c_str());
            if (runs <= 0) Usage();
        } else {
            Usage();
        }
    }
    if (counts.empty()) counts.assign(kCounts.begin(), kCounts.end());
    if (settles.empty()) settles = {0, 10};
    std::string settleList;
    for (int f : settles) settleList += (settleList.empty() ? "" : " and ") + std::to_string(f);

    if (std::string why = CheckDraws(); !why.empty()) Fail(why);
    std::printf(
        "projectile storm: %d static boxes, %d warm-up + %d measured frames, %d run(s) per N, "
        "%s settling frames%s\n",
        static_cast<int>(kRoom.size()) + kObstacles, kWarmupFrames, kMeasuredFrames, runs, settleList.c_str(),
        AllocationCountSeesMalloc() ? "" : " (malloc not counted under AddressSanitizer)");

    bool mismatch = false, allocated = false;
    for (Mode mode : modes) {
        std::printf("mode=%s\n", mode == Mode::Engine ? "engine (precise ray tests, as the engine ships)"
                                                      : "reference (Bullet's default sub-simplex ray tests)");
        for (int settle : settles) {
            for (int n : counts) {
                const Reference& ref = ReferenceFor(n);
                double meanLo = 1e300, meanHi = 0, medLo = 1e300, medHi = 0;
                for (int k = 0; k < runs; ++k) {
                    RunResult r = Run(n, mode, settle);
                    std::printf("railshot N=%d settle=%d frame_ms_mean=%.4f frame_ms_median=%.4f hits=%ld\n",
                                n, settle, r.frames.meanMs, r.frames.medianMs, r.hits);
                    std::printf(
                        "  outside=%d reference_hits=%ld reference_outside=%d frame_ms_min=%.4f "
                        "frame_ms_max=%.4f allocs_measured=%ld (warm-up: %ld)\n",
                        r.outside, ref.hits, ref.outside, r.frames.minMs, r.frames.maxMs, r.measuredAllocs,
                        r.warmupAllocs);
                    std::fflush(stdout);
                    if (mode == Mode::Reference && settle == 0 && ref.hits >= 0 &&
                        (r.hits != ref.hits || r.outside != ref.outside))
                        mismatch = true;
                    if (r.measuredAllocs != 0) allocated = true;
                    meanLo = std::min(meanLo, r.frames.meanMs);
                    meanHi = std::max(meanHi, r.frames.meanMs);
                    medLo = std::min(medLo, r.frames.medianMs);
                    medHi = std::max(medHi, r.frames.medianMs);
                }
                if (runs > 1)
                    std::printf(
                        "  N=%d settle=%d spread over %d runs: mean %.4f..%.4f ms (%.1f%%), median "
                        "%.4f..%.4f ms "
                        "(%.1f%%)\n",
                        n, settle, runs, meanLo, meanHi, 100 * (meanHi - meanLo) / meanLo, medLo, medHi,
                        100 * (medHi - medLo) / medLo);
            }
        }
    }
    if (mismatch) Fail("reference mode: hits or outside counts differ from plain Bullet's");
    if (allocated) Fail("the measured frames allocated");
    return 0;
}
