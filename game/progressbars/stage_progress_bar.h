// game/progressbars/stage_progress_bar.h
// The row of stage points shared by every SceneStageProgressBar<T>: a point
// per whole stage, spawned from a template into a container whose layout
// places them; each point shows the next, current or completed sprite, and
// a completed point may play an animation. No smoothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "game/progressbars/progress_bar.h"

class StageProgressBar : public RangedProgressBar {
public:
    // Editor values.
    rs::AssetRef<rs::Sprite> nextStageSprite;
    rs::AssetRef<rs::Sprite> currentStageSprite;
    rs::AssetRef<rs::Sprite> completeStageSprite;
    rs::Ref<rs::GameObject> stagePointImageTemplate;  // one point: an object with an Image
    rs::Ref<rs::GameObject> stagePointsParentPanel;
    bool Animate = false;
    ::VisualBehaviour visualBehaviour = ::VisualBehaviour::SameAsActual;
    ::FillDirection fillDirection = ::FillDirection::Original;

    ::VisualBehaviour VisualBehaviour() const final { return visualBehaviour; }
    ::FillDirection FillDirection() const final { return fillDirection; }
    // Stage bars have no smoothing: both log an error and read None / 0.
    ::SmoothType SmoothType() const final;
    float SmoothDuration() const final;

    void InitializeVisual() final;
    void UpdateVisual() final;
    void CheckProgress() final;

    // CurrentValue, or MaxValue - (CurrentValue - 1) when inverted.
    float CurrentVisualValue() const;

    // The spawned points in stage order (empty before the first start).
    const std::vector<rs::Ref<rs::Image>>& points() const { return stagePoints; }

    template <class T>
    static void StageFields(rs::TypeBuilder<T>& t);

protected:
    // The hashed name of the completion animation state; 0 is none.
    int AnimationHash = 0;

    void StartRange(float minValue, float maxValue, float currentValue);
    void BringIn(float currentValue);

private:
    void PlayCompletion(rs::Image& point);

    std::vector<rs::Ref<rs::Image>> stagePoints;
};

template <class T>
void StageProgressBar::StageFields(rs::TypeBuilder<T>& t) {
    t.field("nextStageSprite", &StageProgressBar::nextStageSprite)
        .field("currentStageSprite", &StageProgressBar::currentStageSprite)
        .field("completeStageSprite", &StageProgressBar::completeStageSprite)
        .field("stagePointImageTemplate", &StageProgressBar::stagePointImageTemplate)
        .field("stagePointsParentPanel", &StageProgressBar::stagePointsParentPanel)
        .field("Animate", &StageProgressBar::Animate)
        .field("AnimationHash", &StageProgressBar::AnimationHash)
        .hidden()
        .field("visualBehaviour", &StageProgressBar::visualBehaviour)
        .tooltip("Represents visual behaviour of progress.")
        .field("fillDirection", &StageProgressBar::fillDirection)
        .tooltip("Reverted reverses the stage order of the points: the stages advance from the far end of the row.");
    BarRange::Properties(t);
}
