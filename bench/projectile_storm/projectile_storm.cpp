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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"

// --- Heap allocation counting ------------------------------------------------
// Every replaceable operator new counts, and so do malloc, calloc and realloc
// (Bullet allocates through malloc). The malloc wrappers stand in front of
// glibc's; under AddressSanitizer, which owns malloc, only operator new counts.

namespace {
std::atomic<long> g_news{0};
std::atomic<long> g_mallocs{0};

void* CountedNew(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedNew(std::size_t n, std::align_val_t a) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    auto align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedNew(n); }
void* operator new[](std::size_t n) { return CountedNew(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsMalloc = false;
#else
constexpr bool kCountsMalloc = true;
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);

void* malloc(std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}
#endif

namespace {

using namespace rs;

struct AllocCount {
    long news = 0;
    long mallocs = 0;  // operator new above allocates through malloc, so this includes news
    static AllocCount Now() {
        return {g_news.load(std::memory_order_relaxed), g_mallocs.load(std::memory_order_relaxed)};
    }
    AllocCount operator-(const AllocCount& o) const { return {news - o.news, mallocs - o.mallocs}; }
};

// --- The workload's numbers --------------------------------------------------

constexpr int kObstacles = 200;
constexpr int kWarmupFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr float kStepLength = 0.25f;  // m per frame: 15 m/s * 1/60 s, exact in binary32
constexpr std::array<int, 3> kCounts = {100, 1000, 5000};

struct Reference {
    int n;
    long hits;    // over all 660 frames
    int outside;  // projectiles outside the interior after the last frame
};
// Plain Bullet ray tests (default flags), ClosestRayResultCallback.
constexpr std::array<Reference, 3> kReference = {{{100, 1609, 0}, {1000, 16215, 2}, {5000, 82610, 23}}};

// One stream for everything: the Numerical Recipes LCG, seed 12345.
struct Lcg {
    uint32_t state = 12345;
    uint32_t NextU32() {
        state = 1664525u * state + 1013904223u;  // mod 2^32 by wrap-around
        return state;
    }
    // [0, 1) with exactly 24 bits.
    double Unit() { return static_cast<double>(NextU32() >> 8) / 16777216.0; }
};

struct Box {
    Vec3 center, halfExtents;
};

struct Projectile {
    Vec3 pos, dir;
    long hits = 0;
};

// The room: six 1 m slabs outside the interior.
constexpr std::array<Box, 6> kRoom = {{
    {{0, -0.5f, 0}, {21, 0.5f, 21}},  // floor
    {{0, 10.5f, 0}, {21, 0.5f, 21}},  // ceiling
    {{-20.5f, 5, 0}, {0.5f, 6, 21}},  // wall -x
    {{20.5f, 5, 0}, {0.5f, 6, 21}},   // wall +x
    {{0, 5, -20.5f}, {21, 6, 0.5f}},  // wall -z
    {{0, 5, 20.5f}, {21, 6, 0.5f}},   // wall +z
}};

// Draws in binary64, each coordinate rounded to binary32 at the end.
Box DrawObstacle(Lcg& rng) {
    double cx = -18.5 + 37.0 * rng.Unit();
    double cz = -18.5 + 37.0 * rng.Unit();
    return {{static_cast<float>(cx), 1.0f, static_cast<float>(cz)}, {0.5f, 1, 0.5f}};
}

Projectile DrawProjectile(Lcg& rng) {
    double px = -19.0 + 38.0 * rng.Unit();
    double py = 3.0 + 6.0 * rng.Unit();
    double pz = -19.0 + 38.0 * rng.Unit();
    double dx, dy, dz, s;
    do {  // uniform direction: a point in the unit ball, not too near its centre
        dx = 2.0 * rng.Unit() - 1.0;
        dy = 2.0 * rng.Unit() - 1.0;
        dz = 2.0 * rng.Unit() - 1.0;
        s = dx * dx + dy * dy + dz * dz;
    } while (!(s >= 0.01 && s <= 1.0));
    double l = std::sqrt(s);
    return {{static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)},
            {static_cast<float>(dx / l), static_cast<float>(dy / l), static_cast<float>(dz / l)}};
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_projectile_storm: %s\n", what.c_str());
    std::exit(1);
}

void ExpectVec(const char* what, const Vec3& got, const Vec3& want) {
    if (got != want) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s is (%.9g, %.9g, %.9g), want (%.9g, %.9g, %.9g)", what, got.x,
                      got.y, got.z, want.x, want.y, want.z);
        Fail(buf);
    }
}

// The generator's and the draws' check values, bit for bit, before any run.
void CheckDraws() {
    Lcg rng;
    const std::array<uint32_t, 3> first = {87628868u, 71072467u, 2332836374u};
    for (uint32_t want : first)
        if (uint32_t got = rng.NextU32(); got != want)
            Fail("LCG gives " + std::to_string(got) + ", want " + std::to_string(want));

    rng = Lcg{};
    Box o0 = DrawObstacle(rng), o1 = DrawObstacle(rng);
    ExpectVec("obstacle[0] centre", o0.center, {-17.7451019f, 1, -17.8877316f});
    ExpectVec("obstacle[1] centre", o1.center, {1.59676421f, 1, 4.99144888f});
    for (int i = 2; i < kObstacles; ++i) DrawObstacle(rng);
    Projectile p0 = DrawProjectile(rng);
    ExpectVec("projectile[0] pos", p0.pos, {5.00360727f, 4.17836142f, -9.60179901f});
    ExpectVec("projectile[0] dir", p0.dir, {-0.527938187f, 0.0637410507f, -0.84688741f});
}

bool Inside(const Vec3& p) {
    return p.x >= -20 && p.x <= 20 && p.y >= 0 && p.y <= 10 && p.z >= -20 && p.z <= 20;
}

// --- One run -------------------------------------------------------------------

enum class Mode { Engine, Reference };

struct RunResult {
    double meanMs = 0, medianMs = 0, minMs = 0, maxMs = 0;
    long hits = 0;
    int outside = 0;
    AllocCount warmupAllocs, measuredAllocs;
};

// One frame of every projectile, in binary32 in the workload's order.
void UpdateProjectiles(std::vector<Projectile>& projectiles) {
    RaycastHit hit;
    for (Projectile& p : projectiles) {
        Vec3 step = p.dir * kStepLength;
        Vec3 to = p.pos + step * 2.0f;
        if (Physics::Linecast(p.pos, to, hit)) {
            // The engine hands out Bullet's hit normal normalised as v * (1 / |v|),
            // which is the normalisation the update asks for; doing it a second
            // time would move a last bit now and then, and the storm would end
            // with other counts.
            const Vec3& n = hit.normal;
            float dot = p.dir.x * n.x + p.dir.y * n.y + p.dir.z * n.z;
            p.dir = p.dir - n * (2.0f * dot);
            ++p.hits;
        }
        p.pos = p.pos + step;  // the step from before the bounce
    }
}

RunResult Run(int n, Mode mode, int settleFrames) {
    Harness h;  // an engine with its scene, on the fixed clock
    Physics::SetRayTestPrecision(mode == Mode::Engine ? RayTestPrecision::Precise
                                                      : RayTestPrecision::Approximate);

    Lcg rng;
    auto addBox = [&](const char* name, const Box& b) {
        GameObject& g = h.Create(name);
        g.transform().SetPosition(b.center);
        g.AddComponent<BoxCollider>().SetSize(b.halfExtents * 2.0f);
    };
    for (const Box& b : kRoom) addBox("Room", b);
    for (int i = 0; i < kObstacles; ++i) addBox("Obstacle", DrawObstacle(rng));
    std::vector<Projectile> projectiles;
    projectiles.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) projectiles.push_back(DrawProjectile(rng));
    // The colliders go into the physics world now, so the first frame does
    // not place them. No physics step runs during the storm, nor before it
    // unless asked (see --settle).
    Physics::SyncTransforms();
    if (settleFrames > 0) h.Step(settleFrames);

    RunResult r;
    AllocCount before = AllocCount::Now();
    for (int f = 0; f < kWarmupFrames; ++f) UpdateProjectiles(projectiles);
    r.warmupAllocs = AllocCount::Now() - before;

    std::array<double, kMeasuredFrames> ms{};
    before = AllocCount::Now();
    for (double& frame : ms) {
        auto t0 = std::chrono::steady_clock::now();
        UpdateProjectiles(projectiles);
        auto t1 = std::chrono::steady_clock::now();
        frame = std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    r.measuredAllocs = AllocCount::Now() - before;

    double sum = 0;
    for (double m : ms) sum += m;
    r.meanMs = sum / kMeasuredFrames;
    std::sort(ms.begin(), ms.end());
    r.medianMs = (ms[kMeasuredFrames / 2 - 1] + ms[kMeasuredFrames / 2]) / 2;
    r.minMs = ms.front();
    r.maxMs = ms.back();
    for (const Projectile& p : projectiles) {
        r.hits += p.hits;
        r.outside += Inside(p.pos) ? 0 : 1;
    }
    return r;
}

const Reference& ReferenceFor(int n) {
    for (const Reference& ref : kReference)
        if (ref.n == n) return ref;
    static const Reference none{0, -1, -1};
    return none;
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

    CheckDraws();
    std::printf(
        "projectile storm: %d static boxes, %d warm-up + %d measured frames, %d run(s) per N, "
        "%s settling frames%s\n",
        static_cast<int>(kRoom.size()) + kObstacles, kWarmupFrames, kMeasuredFrames, runs, settleList.c_str(),
        kCountsMalloc ? "" : " (malloc not counted under AddressSanitizer)");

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
                                n, settle, r.meanMs, r.medianMs, r.hits);
                    std::printf(
                        "  outside=%d reference_hits=%ld reference_outside=%d frame_ms_min=%.4f "
                        "frame_ms_max=%.4f allocs_measured: new=%ld malloc=%ld (warm-up: new=%ld "
                        "malloc=%ld)\n",
                        r.outside, ref.hits, ref.outside, r.minMs, r.maxMs, r.measuredAllocs.news,
                        r.measuredAllocs.mallocs, r.warmupAllocs.news, r.warmupAllocs.mallocs);
                    std::fflush(stdout);
                    if (mode == Mode::Reference && settle == 0 && ref.hits >= 0 &&
                        (r.hits != ref.hits || r.outside != ref.outside))
                        mismatch = true;
                    if (r.measuredAllocs.news != 0 || r.measuredAllocs.mallocs != 0) allocated = true;
                    meanLo = std::min(meanLo, r.meanMs);
                    meanHi = std::max(meanHi, r.meanMs);
                    medLo = std::min(medLo, r.medianMs);
                    medHi = std::max(medHi, r.medianMs);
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
