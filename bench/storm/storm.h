// bench/storm/storm.h
// The projectile storm workload, exact so that the hit counts can be checked
// against plain Bullet's: a closed room (interior x, z in [-20, 20] m, y in
// [0, 10] m) of six 1 m thick static boxes and 200 static 1 x 2 x 1 m
// pillars at places drawn from a 32-bit LCG, and N projectiles (N = 100,
// 1000, 5000) above the pillars with random unit directions from the same
// stream. Each frame (fixed 1/60 s, 15 m/s, so one step is 0.25 m) every
// projectile line casts two steps ahead, reflects its direction off the
// surface hit and moves one step (the step from before the bounce).
// Projectiles never die and never meet each other. 60 warm-up frames, then
// 600 measured ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace rs {
class Harness;
}

namespace rs::storm {

constexpr int kObstacles = 200;
constexpr int kWarmupFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr float kStepLength = 0.25f;  // m per frame: 15 m/s * 1/60 s, exact in binary32
constexpr std::array<int, 3> kCounts = {100, 1000, 5000};
// The game storm and raw Bullet also at 20000 projectiles.
constexpr std::array<int, 4> kGameCounts = {100, 1000, 5000, 20000};

struct Reference {
    int n;
    long hits;    // over all 660 frames
    int outside;  // projectiles outside the interior after the last frame
};
// Plain Bullet ray tests (default flags), ClosestRayResultCallback, in the
// room as placed (no physics step before or during the storm).
constexpr std::array<Reference, 3> kReference = {{{100, 1609, 0}, {1000, 16215, 2}, {5000, 82610, 23}}};
// The reference for n, or hits = outside = -1 when there is none.
const Reference& ReferenceFor(int n);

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

struct Shot {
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
Box DrawObstacle(Lcg& rng);
Shot DrawShot(Lcg& rng);

// The generator's and the draws' check values, bit for bit; empty when they
// hold, else what differs.
std::string CheckDraws();

// The room's 206 boxes as scene objects with box colliders, drawn from rng
// (which then stands where the projectiles are drawn).
void BuildRoom(Harness& h, Lcg& rng);
// n projectiles drawn after the room.
std::vector<Shot> DrawShots(Lcg& rng, int n);

// One frame of every projectile on bare Physics::Linecast, in binary32 in
// the workload's order.
void UpdateShots(std::vector<Shot>& shots);

bool Inside(const Vec3& p);

struct FrameStats {
    double meanMs = 0, medianMs = 0, minMs = 0, maxMs = 0;
};
// Of the measured frames (sorts them).
FrameStats Summarise(std::array<double, kMeasuredFrames>& ms);

// The storm on plain Bullet alone (raw_bullet.cpp): its own collision world
// with the room's boxes and one rayTest per projectile per frame, timed over
// the same frames. Its hits are the reference counts.
struct RawResult {
    FrameStats frames;
    long hits = 0;
    int outside = 0;
};
RawResult RunRawBullet(int n);

}  // namespace rs::storm
