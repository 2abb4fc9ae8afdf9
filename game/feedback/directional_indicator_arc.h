// game/feedback/directional_indicator_arc.h
// A needle gauge: every frame turns the needle about its local Z axis to
// (slider value / slider maximum) x step degrees, optionally easing the
// value in by a fraction (physics step length x smoothStep, at most 1) of
// the remaining way per frame.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

class DirectionalIndicator_Arc : public rs::Component {
public:
    // Editor values.
    rs::Ref<rs::Slider> rollBar;  // may be left empty: the needle then stays
    rs::Ref<rs::RectTransform> pinContainer;
    float step = 0;        // degrees at the slider's maximum
    float smoothStep = 0;  // 0: no smoothing

    float smoothedAmount = 0;
    rs::Vec3 resultRotation{0, 0, 0};

    void Update() override;

private:
    void RotateArrow(float amount);
};
