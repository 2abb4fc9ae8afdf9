// game/progressbars/line_progress_bar.cpp
#include "game/progressbars/line_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"

// Keeps a value within a range and shows it as the fill of a horizontal image. StartRange sets the
// range, then BringIn takes in each new value along the path smoothType selects: at once, or
// through a routine that keeps running after the call returns. The value feeds two separate
// results, CurrentProgress for the finish test and CurrentVisualProgress for the fill, so
// inverting the look does not change when the bar finishes.
RS_ENUM(FillDirection, "FillDirection", {"Original", 0}, {"Reverted", 1});
RS_ENUM(VisualBehaviour, "VisualBehaviour", {"SameAsActual", 0}, {"InvertedRelativeToActual", 1});
RS_ENUM(SmoothType, "SmoothType", {"None", 0}, {"VisuallyOnly", 1}, {"ActuallyAndVisually", 2});

namespace {

// Returns target itself once it is within maxDelta, which lets the smoothing loops end on an exact
// comparison. With steps of 0.3 from 0.2 to 1 the results are 0.5, 0.8 and then exactly 1.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

float LineProgressBar::CurrentVisualProgress() const {
    if (visualBehaviour == ::VisualBehaviour::InvertedRelativeToActual)
        return (range_.maxValue - range_.currentValue - range_.minValue) / (range_.maxValue - range_.minValue);
    return (range_.currentValue - range_.minValue) / (range_.maxValue - range_.minValue);
}

void LineProgressBar::InitializeVisual() {
    rs::Image& image = *progressBarImage.checked();
    image.type = rs::Image::Type::Filled;
    image.fillMethod = rs::Image::FillMethod::Horizontal;
    image.fillOrigin =
        fillDirection == ::FillDirection::Reverted ? rs::Image::FillOrigin::Right : rs::Image::FillOrigin::Left;
}

void LineProgressBar::UpdateVisual() { progressBarImage.checked()->SetFillAmount(CurrentVisualProgress()); }

void LineProgressBar::StartRange(float minValue, float maxValue, float currentValue) {
    range_.Start(minValue, maxValue, currentValue);
    InitializeVisual();
    range_.LogStart(BarName(), visualBehaviour, fillDirection);
    UpdateVisual();
}

void LineProgressBar::CheckProgress() {
    FinishIfDue("Finish was triggered in {0} with CurrentProgress() == 1",
                "Finish was triggered in {0} with CurrentProgress() == 0");
}

void LineProgressBar::BringIn(float currentValue) {
    switch (smoothType) {
        case ::SmoothType::None:
            range_.currentValue = currentValue;
            CheckProgress();
            UpdateVisual();
            break;
        case ::SmoothType::VisuallyOnly:
            range_.currentValue = currentValue;
            CheckProgress();
            StartCoroutine(SmoothVisual());
            break;
        case ::SmoothType::ActuallyAndVisually:
            StartCoroutine(SmoothValue(currentValue));
            break;
    }
}

rs::Routine LineProgressBar::SmoothValue(float target) {
    const float start = rs::Time::time();
    while (range_.currentValue != target) {
        range_.currentValue = MoveTowards(range_.currentValue, target, (rs::Time::time() - start) / smoothDuration);
        CheckProgress();
        UpdateVisual();
        co_await waitForFixedFrame;
    }
}

rs::Routine LineProgressBar::SmoothVisual() {
    const float start = rs::Time::time();
    for (;;) {
        rs::Image& image = *progressBarImage.checked();
        // The image holds fills of 0..1 only: a target beyond them could
        // never be reached, so it is clamped and the routine ends.
        const float target = std::clamp(CurrentVisualProgress(), 0.0f, 1.0f);
        // The target is read again on each pass, so a value brought in meanwhile redirects a
        // running routine.
        if (image.fillAmount() == target) break;
        image.SetFillAmount(MoveTowards(image.fillAmount(), target, (rs::Time::time() - start) / smoothDuration));
        co_await waitForFixedFrame;
    }
}
