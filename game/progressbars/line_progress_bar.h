// game/progressbars/line_progress_bar.h
// The horizontally filled bar shared by the object bar (GOLineProgressBar)
// and the screen line bars (SceneLineProgressBar<T>): progress, visual fill,
// the once-per-start finish and the two smoothing routines. What differs is
// the name the log lines give the bar and how the finish is announced.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/ui/image.h"
#include "game/progressbars/progress_bar.h"

class LineProgressBar : public RangedProgressBar {
public:
    // Editor values.
    rs::Ref<rs::Image> progressBarImage;
    ::VisualBehaviour visualBehaviour = ::VisualBehaviour::SameAsActual;
    ::FillDirection fillDirection = ::FillDirection::Original;
    ::SmoothType smoothType = ::SmoothType::None;
    // Seconds of game time per whole range (value smoothing) or per whole
    // image (visual smoothing); must be above 0 when smoothType is not None.
    float smoothDuration = 0;

    ::VisualBehaviour VisualBehaviour() const final { return visualBehaviour; }
    ::FillDirection FillDirection() const final { return fillDirection; }
    ::SmoothType SmoothType() const final { return smoothType; }
    float SmoothDuration() const final { return smoothDuration; }

    void InitializeVisual() final;
    void UpdateVisual() final;
    void CheckProgress() final;

    // The fill UpdateVisual shows.
    float CurrentVisualProgress() const;

    template <class T>
    static void LineFields(rs::TypeBuilder<T>& t);

protected:
    void StartRange(float minValue, float maxValue, float currentValue);
    void BringIn(float currentValue);

    // One wait object for every pass of both smoothing routines.
    rs::WaitForFixedUpdate waitForFixedFrame{};

private:
    rs::Routine SmoothValue(float target);
    rs::Routine SmoothVisual();

};

template <class T>
void LineProgressBar::LineFields(rs::TypeBuilder<T>& t) {
    t.field("progressBarImage", &LineProgressBar::progressBarImage)
        .tooltip("Image that will be visualize progress.")
        .field("visualBehaviour", &LineProgressBar::visualBehaviour)
        .tooltip("Represents visual behaviour of progress.")
        .field("fillDirection", &LineProgressBar::fillDirection)
        .tooltip("Places MinValue: Original at the left edge, Reverted at the right one; an increasing bar "
                 "with Reverted fills from the right corner of the image to its left.")
        .field("smoothType", &LineProgressBar::smoothType)
        .tooltip("Represents how and how long will be smoothed progress in this progress bar.")
        .field("smoothDuration", &LineProgressBar::smoothDuration);
    BarRange::Properties(t);
    t.template property<bool>("Decrease", [](const T& b) { return b.Decrease(); }, [](T&, bool) {}).hidden();
}
