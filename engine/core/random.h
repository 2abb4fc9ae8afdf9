// engine/core/random.h
// The one seedable random generator of the game. Whole-number ranges exclude
// their top, float ranges include both ends.
#pragma once

#include <cstdint>

#include "engine/math/math.h"

namespace rs::Random {
void InitState(uint32_t seed);
int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
float Range(float minInclusive, float maxInclusive);
float value();  // 0..1 inclusive
Vec2 insideUnitCircle();
Vec3 insideUnitSphere();
Vec3 onUnitSphere();
}  // namespace rs::Random
