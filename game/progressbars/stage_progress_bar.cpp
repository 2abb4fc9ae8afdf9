// game/progressbars/stage_progress_bar.cpp
#include "game/progressbars/stage_progress_bar.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/text_format.h"

::SmoothType StageProgressBar::SmoothType() const {
    rs::Log::Error("Stage progress bars not implements smoothing.");
    return ::SmoothType::None;
}

float StageProgressBar::SmoothDuration() const {
    rs::Log::Error("Stage progress bars not implements  smoothing.");
    return 0;
}

float StageProgressBar::CurrentVisualValue() const {
    if (visualBehaviour == ::VisualBehaviour::InvertedRelativeToActual) return range_.maxValue - (range_.currentValue - 1);
    return range_.currentValue;
}

void StageProgressBar::StartRange(float minValue, float maxValue, float currentValue) {
    range_.Start(minValue, maxValue, currentValue);
    range_.LogStart(BarName(), visualBehaviour, fillDirection);
    InitializeVisual();
}

void StageProgressBar::InitializeVisual() {
    rs::Scene& scene = rs::Engine::Get().scene();
    for (rs::Ref<rs::Image>& point : stagePoints)
        if (point) scene.Destroy(point->gameObject());
    stagePoints.clear();

    // One point per whole stage. Without a single stage there is no point 0
    // to show as current: say so and build nothing.
    if (range_.maxValue < 1) {
        rs::Log::Error(rs::Format(
            "Stage progress bar {0} needs a MaxValue of at least 1 (one point per stage), got {1}: no stage "
            "points built.",
            BarName(), range_.maxValue));
        return;
    }
    const int count = static_cast<int>(range_.maxValue);
    rs::GameObject& pointTemplate = *stagePointImageTemplate.checked();
    rs::GameObject& panel = *stagePointsParentPanel.checked();
    stagePoints.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        rs::GameObject& copy = scene.Instantiate(pointTemplate, &panel.transform());
        rs::Image* image = copy.GetComponent<rs::Image>();
        if (image) {
            image->preserveAspect = true;
            image->sprite = nextStageSprite;
        }
        stagePoints.emplace_back(image);
    }
    if (fillDirection == ::FillDirection::Reverted) std::reverse(stagePoints.begin(), stagePoints.end());
    stagePoints[0].checked()->sprite = currentStageSprite;
}

void StageProgressBar::BringIn(float currentValue) {
    range_.currentValue = currentValue;
    CheckProgress();
    UpdateVisual();
}

void StageProgressBar::CheckProgress() {
    FinishIfDue("Finish was triggered in {0} with CurrentProgress() >= 1",
                "Finish was triggered in {0} with CurrentProgress() <= 0");
}

void StageProgressBar::UpdateVisual() {
    // Repaints just the current point and its two neighbours; the others keep their sprites, so
    // the row stays right only when the value moves one stage at a time. A jump from 2 to 5
    // repaints points 4, 5 and 6 and leaves point 2 looking current.
    const int v = static_cast<int>(CurrentVisualValue());
    const int n = static_cast<int>(stagePoints.size());
    auto usable = [n](int i, int min) { return i >= min && i < n; };
    // The lower limit is 1, not 0: at -1 the next index would be 0, and the first point would lose
    // its current sprite.
    if (usable(v + 1, 1)) stagePoints[static_cast<size_t>(v + 1)].checked()->sprite = nextStageSprite;
    // At the full value of 10 with 10 points, this completes point 9 while the other two indexes
    // fall outside the row. Stepping back from 5 to 4 completes point 3 again, and with Animate on
    // also replays its animation.
    if (usable(v - 1, 0)) {
        rs::Image& done = *stagePoints[static_cast<size_t>(v - 1)].checked();
        done.sprite = completeStageSprite;
        if (Animate) PlayCompletion(done);
    }
    if (usable(v, 0)) stagePoints[static_cast<size_t>(v)].checked()->sprite = currentStageSprite;
}

void StageProgressBar::PlayCompletion(rs::Image& point) {
    rs::Animator* animator = point.gameObject().GetComponent<rs::Animator>();
    // Either lack only costs the animation: the completed sprite is already set by the caller.
    if (AnimationHash == 0 || !animator) {
        rs::Log::Warning(rs::Format(
            "Stage progress bar {0} cannot animate a completed stage: set AnimationHash in the stage bar and give "
            "the stage point template an Animator with the completion animation.",
            BarName()));
        return;
    }
    animator->CrossFadeInFixedTime(AnimationHash, 0, 0, 0);
}
