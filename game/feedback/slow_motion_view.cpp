// game/feedback/slow_motion_view.cpp
#include "game/feedback/slow_motion_view.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

void SlowMotionView::OnEnable() {
    shown_ = 0;
    Show();
}

void SlowMotionView::Update() {
    const float scale = rs::Time::timeScale();
    const float target = scale > 0 && scale < 1 ? 1.0f : 0.0f;
    // Real time: the fade must not itself run in slow motion.
    const float step = fadeSeconds > 0 ? rs::Time::unscaledDeltaTime() / fadeSeconds : 1.0f;
    shown_ = target > shown_ ? std::min(target, shown_ + step) : std::max(target, shown_ - step);
    Show();
}

void SlowMotionView::Show() {
    if (vignette) {
        rs::Color c = vignette->color;
        c.a = shown_ * vignetteAlpha;
        vignette->color = c;
    }
    if (caption) {
        rs::Color c = caption->color;
        c.a = shown_;
        caption->color = c;
        rs::Color o = caption->outlineColor;
        o.a = shown_ * 0.9f;
        caption->outlineColor = o;
    }
}

void SlowMotionView::Fields(rs::TypeBuilder<SlowMotionView>& t) {
    t.field("vignette", &SlowMotionView::vignette)
        .field("caption", &SlowMotionView::caption)
        .field("vignetteAlpha", &SlowMotionView::vignetteAlpha)
        .min(0)
        .max(1)
        .field("fadeSeconds", &SlowMotionView::fadeSeconds)
        .min(0)
        .max(10);
}

RS_COMPONENT(SlowMotionView, "SlowMotionView") { SlowMotionView::Fields(t); }
