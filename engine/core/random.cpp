// engine/core/random.cpp
#include "engine/core/random.h"

#include <random>

namespace rs::Random {
namespace {
// Draws every number from one generator with a fixed starting seed, so each draw shifts all later
// ones; points in a circle or sphere are redrawn until one fits.
std::mt19937& Gen() {
    static std::mt19937 gen(12345u);
    return gen;
}
// 24 bits of the generator as a float in [0, 1].
float Unit() { return static_cast<float>(Gen()() >> 8) / 16777215.0f; }
}  // namespace

void InitState(uint32_t seed) { Gen().seed(seed); }

int Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Subtracts in 64 bits, since hi - lo may not fit an int.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    // Rejection keeps the draw uniform.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // With a span of 10 the limit is 4294967290, a multiple of 10, so the top six values are
    // redrawn.
    uint32_t r;
    do r = Gen()();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
float value() { return Unit(); }

Vec2 insideUnitCircle() {
    for (;;) {
        Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}
Vec3 insideUnitSphere() {
    for (;;) {
        Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}
Vec3 onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float l = glm::length(p);
        // Points near the centre are redrawn, as a zero length cannot be divided by.
        if (l > 1e-3f) return p / l;
    }
}
}  // namespace rs::Random
