// game/progressbars/scene_stage_progress_bar.h
// A screen stage bar of class T: follows the channel of T like the screen
// line bar does, with stage points instead of a fill. The log lines name
// the class T.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/progressbars/scene_progress_bar.h"
#include "game/progressbars/stage_progress_bar.h"

template <class T>
class SceneStageProgressBar : public StageProgressBar, public SceneProgressBar<T> {
public:
    static inline rs::Event<InitialData<T>> InitializeProgress;
    static inline rs::Event<UpdateData<T>> UpdateProgress;
    static inline rs::Event<OnFinishProgress<T>> OnProgressFinished;

    OnFinishProgress<T> FinishProgress() const final { return finishProgress_; }

    void Initialize(InitialData<T> initData) final {
        finishProgress_ = OnFinishProgress<T>{};
        StartStages(initData.MinValue, initData.MaxValue, initData.CurrentValue);
    }
    void UpdateCurrentProgress(UpdateData<T> progressData) final { BringIn(progressData.CurrentValue); }

    void OnEnable() override {
        InitializeProgress.Add(this, &SceneStageProgressBar::Initialize);
        UpdateProgress.Add(this, &SceneStageProgressBar::UpdateCurrentProgress);
    }
    void OnDisable() override {
        InitializeProgress.Remove(this, &SceneStageProgressBar::Initialize);
        UpdateProgress.Remove(this, &SceneStageProgressBar::UpdateCurrentProgress);
    }

protected:
    std::string BarName() const final { return std::string(rs::TypeNameOf<T>()); }
    void RaiseFinish() final {
        if (!OnProgressFinished.empty()) OnProgressFinished.Invoke(finishProgress_);
    }

private:
    OnFinishProgress<T> finishProgress_{};
};
