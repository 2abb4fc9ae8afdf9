// engine/tween/ease.h
// Easing curves of the tweens: each maps the linear progress t in 0..1 to
// the eased progress, with ease(0) = 0 and ease(1) = 1. Registered as the
// enumeration "Ease", so scene files and game fields name a curve
// ("InOutSine"). The tweens' default is OutQuad.
#pragma once

namespace rs {

enum class Ease {
    Linear = 0,
    InSine = 1,
    OutSine = 2,
    InOutSine = 3,
    InQuad = 4,
    OutQuad = 5,
    InOutQuad = 6,
    InCubic = 7,
    OutCubic = 8,
    InOutCubic = 9,
    InCirc = 10,
    OutCirc = 11,
    InOutCirc = 12,
};

// The curve's value at t (t is clamped to 0..1).
float EaseValue(Ease ease, float t);

}  // namespace rs
