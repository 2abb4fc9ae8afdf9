// game/player/health_bar.h
// Fill bars for health. HealthBar is a world-space bar whose filled image
// always faces the way the camera looks (enemies carry one); PlayerHealthBar
// is the HUD slider of the player, easing to each new value, and pulsing its
// fill while the player is close to death.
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

private:
    bool _camMissingReported = false;  // a bar without a camera says so once
};

class PlayerHealthBar : public HealthBar {
public:
    rs::Ref<rs::Slider> slider;  // the HUD slider, value 0 to 1
    float _fill = 1;             // the last target given to SetFill

    // Low-health warning: while the target fill is above 0 and at most
    // lowHealthFill (1 or 2 health of 5), the fill image's colour swings
    // towards pulseColor pulseRate times a second of real time, so it keeps
    // beating in slow motion and while the game is paused.
    float lowHealthFill = 0.4f;
    rs::Color pulseColor{1.0f, 0.85f, 0.55f, 1.0f};
    float pulseRate = 2.5f;

    void Awake() override;
    void SetFill(float fill, bool smoothly) override;
    void Update() override;
    void LateUpdate() override {}  // the HUD bar never turns

    // True while the low-health pulse runs.
    bool pulsing() const { return _pulsing; }

private:
    // Eases the slider to `target` over `duration` game seconds, one step a frame.
    rs::Routine SmoothChange(float target, float duration);

    rs::Color _baseColor{1, 1, 1, 1};  // the fill image's own colour
    bool _pulsing = false;
};
