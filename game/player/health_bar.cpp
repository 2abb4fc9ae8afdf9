// game/player/health_bar.cpp
#include "game/player/health_bar.h"

#include <cmath>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "game/core/data_game_main.h"

// Shows a health fraction in two ways. The base bar writes its image at once and is turned with
// the camera each frame, while PlayerHealthBar overrides both parts, moving a slider through a
// routine and staying unturned.
void HealthBar::Awake() {
    if (rs::Camera* main = rs::Camera::main()) _cam = rs::Ref<rs::Transform>(&main->transform());
}

void HealthBar::SetFill(float fill, bool /*smoothly*/) { _hpImage->SetFillAmount(fill); }

void HealthBar::LateUpdate() {
    if (!_cam) {
        // No main camera to face: the bar stays as it is. The missing
        // reference is reported by the first frame only (the checked access
        // below throws it), not by every frame of every bar.
        if (_camMissingReported) return;
        _camMissingReported = true;
    }
    transform().LookAt(transform().position() + _cam->forward());
}

void PlayerHealthBar::Awake() {
    HealthBar::Awake();
    if (_hpImage) _baseColor = _hpImage->color;
}

void PlayerHealthBar::Update() {
    if (!_hpImage) return;
    bool low = _fill > 0 && _fill <= lowHealthFill + 1e-4f;
    if (low) {
        float phase = rs::Time::unscaledTime() * pulseRate * 2 * rs::kPi;
        float k = 0.5f + 0.5f * std::sin(phase);
        _hpImage->color = rs::LerpColor(_baseColor, pulseColor, k);
    } else if (_pulsing) {
        _hpImage->color = _baseColor;
    }
    _pulsing = low;
}

void PlayerHealthBar::SetFill(float fill, bool smoothly) {
    // The previous target is reached at once; a change still running goes on.
    slider->SetValue(_fill);
    // Kept for the next call to jump to: 0.6 requested while easing from 1 to 0.8 starts from 0.8.
    _fill = fill;
    if (smoothly) {
        DataGameMain* data = DataGameMain::Default();
        if (!data) rs::ThrowMissingReference("DataGameMain");
        StartCoroutine(SmoothChange(fill, data->healthBarChangeSmoothness));
    } else {
        slider->SetValue(fill);
    }
}

rs::Routine PlayerHealthBar::SmoothChange(float target, float duration) {
    float i = 0;
    while (i < duration) {
        co_await rs::NextFrame{};
        // Steps from the current value, not the first one: halfway through, the share is 0.25, so
        // 1 towards 0.8 gives 0.95.
        slider->SetValue(rs::Mathf::Lerp(slider->value(), target, (i / duration) * 0.5f));
        i += rs::Time::deltaTime();
    }
    // The steps above need not reach the target; this lands on it, also when the duration is 0.
    slider->SetValue(target);
}

RS_COMPONENT(HealthBar, "HealthBar") { t.field("_hpImage", &HealthBar::_hpImage).field("_cam", &HealthBar::_cam).hidden(); }

RS_COMPONENT(PlayerHealthBar, "PlayerHealthBar") {
    t.inherit("HealthBar")
        .field("slider", &PlayerHealthBar::slider)
        .field("_fill", &PlayerHealthBar::_fill)
        .field("lowHealthFill", &PlayerHealthBar::lowHealthFill)
        .field("pulseColor", &PlayerHealthBar::pulseColor)
        .field("pulseRate", &PlayerHealthBar::pulseRate);
}
