// game/feedback/directional_indicator_arc.cpp
#include "game/feedback/directional_indicator_arc.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

void DirectionalIndicator_Arc::Update() {
    if (rollBar) RotateArrow(rollBar->value());
}

void DirectionalIndicator_Arc::RotateArrow(float amount) {
    // The physics step length, not the frame time, although this runs every
    // frame: the easing is a fixed fraction per frame.
    if (smoothStep != 0) {
        const float factor = std::clamp(rs::Time::fixedDeltaTime() * smoothStep, 0.0f, 1.0f);
        amount = smoothedAmount + (amount - smoothedAmount) * factor;
    }
    smoothedAmount = amount;
    const float angle = amount / rollBar.checked()->maxValue() * step;
    resultRotation.z = angle;
    pinContainer.checked()->transform().SetLocalEulerAngles(resultRotation);
}

RS_COMPONENT(DirectionalIndicator_Arc, "DirectionalIndicator_Arc") {
    t.field("rollBar", &DirectionalIndicator_Arc::rollBar)
        .field("pinContainer", &DirectionalIndicator_Arc::pinContainer)
        .field("step", &DirectionalIndicator_Arc::step)
        .field("smoothStep", &DirectionalIndicator_Arc::smoothStep);
}
