// engine/tween/ease.cpp
#include "engine/tween/ease.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/math/math.h"

namespace rs {

// Registers the easing curves under their names and numbers, which must match the enumeration in
// the header, and evaluates them. EaseValue deals with the two ends first, then picks a formula;
// the InOut curves apart from the sine one treat the halves before and after 0.5 separately.
RS_ENUM(Ease, "Ease", {"Linear", 0}, {"InSine", 1}, {"OutSine", 2}, {"InOutSine", 3}, {"InQuad", 4},
        {"OutQuad", 5}, {"InOutQuad", 6}, {"InCubic", 7}, {"OutCubic", 8}, {"InOutCubic", 9}, {"InCirc", 10},
        {"OutCirc", 11}, {"InOutCirc", 12});

float EaseValue(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // Two half parabolas that meet at 0.5: t = 0.25 gives 0.125, and t = 0.75 gives 1 - 0.25 /
        // 2 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 2 - 2 * t;
            return 1 - u * u * u / 2;
        }
        // The checks at the top keep t between 0 and 1, so the root's argument stays positive; t =
        // 0.6 gives 1 - 0.8 = 0.2.
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc: {
            if (t < 0.5f) return (1 - std::sqrt(1 - 4 * t * t)) / 2;
            float u = 2 - 2 * t;
            return (std::sqrt(1 - u * u) + 1) / 2;
        }
    }
    return t;
}

}  // namespace rs
