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

// The bounds must differ, since their difference is the divisor. The result leaves 0..1 when the
// value leaves the range: 12 in 0..10 gives 1.2.
float LineProgressBar::CurrentProgress() const { return (currentValue_ - minValue_) / (maxValue_ - minValue_); }

float LineProgressBar::CurrentVisualProgress() const {
    // In a range of 0..10 the value 3 gives (10 - 3 - 0) / 10 = 0.7, where the plain fill would be
    // 0.3.
    if (visualBehaviour == ::VisualBehaviour::InvertedRelativeToActual)
        return (maxValue_ - currentValue_ - minValue_) / (maxValue_ - minValue_);
    return (currentValue_ - minValue_) / (maxValue_ - minValue_);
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
    finished_ = false;
    minValue_ = minValue;
    maxValue_ = maxValue;
    currentValue_ = currentValue;
    // A bar that starts full counts down, as a health bar does. Nothing
    // clears the flag again on a later start.
    if (CurrentProgress() >= 1) decrease_ = true;
    InitializeVisual();
    rs::Log::Info(rs::Format("Initialized {0} with Values (click for full details)", BarName()) +
                  rs::Format("\n MinValue = {0}, MaxValue = {1}, CurrentValue = {2}.", minValue_, maxValue_,
                             currentValue_) +
                  rs::Format("\n Is this progress decreasing?={0}.", decrease_) +
                  rs::Format("\n Visual behaviour == {0}", visualBehaviour) +
                  rs::Format("\n Fill direction == {0}", fillDirection));
    // The finish is not tested on a start, so it can be announced at the earliest by the next
    // BringIn.
    UpdateVisual();
}

void LineProgressBar::CheckProgress() {
    if (finished_) return;
    if (!ReachesFinish(BarName(), minValue_, maxValue_, CurrentProgress(), decrease_,
                       decrease_ ? "Finish was triggered in {0} with CurrentProgress() == 0"
                                 : "Finish was triggered in {0} with CurrentProgress() == 1"))
        return;
    RaiseFinish();
    // Set only after the announcement, so a StartRange made from inside RaiseFinish would have its
    // cleared flag overwritten here. A restart has to come later.
    finished_ = true;
}

void LineProgressBar::BringIn(float currentValue) {
    switch (smoothType) {
        case ::SmoothType::None:
            currentValue_ = currentValue;
            CheckProgress();
            UpdateVisual();
            break;
        case ::SmoothType::VisuallyOnly:
            currentValue_ = currentValue;
            // The value is already final here, so the finish may be announced while the fill is
            // still moving.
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
    // A target equal to the present value skips the loop, so nothing is checked or redrawn.
    while (currentValue_ != target) {
        currentValue_ = MoveTowards(currentValue_, target, (rs::Time::time() - start) / smoothDuration);
        // Checked on each pass, so the finish comes when the moving value gets there, not when
        // BringIn was called; finished_ keeps later passes from repeating it.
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
