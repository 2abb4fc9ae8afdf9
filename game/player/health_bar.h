// game/player/health_bar.h
// Fill bars for health. HealthBar is a world-space bar whose filled image
// always faces the way the camera looks (enemies carry one); PlayerHealthBar
// is the HUD slider of the player, easing to each new value.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"

class HealthBar : public rs::Component {
public:
    rs::Ref<rs::Image> _hpImage;   // the bar's fill
    rs::Ref<rs::Transform> _cam;   // the main camera, taken when created

    void Awake() override;
    // Shows a fill between 0 and 1; this bar ignores `smoothly`.
    virtual void SetFill(float fill, bool smoothly);
    void LateUpdate() override;
};

class PlayerHealthBar : public HealthBar {
public:
    rs::Ref<rs::Slider> slider;  // the HUD slider, value 0 to 1
    float _fill = 1;             // the last target given to SetFill

    void SetFill(float fill, bool smoothly) override;
    void LateUpdate() override {}  // the HUD bar never turns

private:
    // Eases the slider to `target` over `duration` game seconds, one step a frame.
    rs::Routine SmoothChange(float target, float duration);
};
