// game/progressbars/scene_line_progress_bar.h
// A screen line bar that no driver holds: every enabled bar of class T
// follows the channel's InitializeProgress and UpdateProgress lists and
// raises OnProgressFinished at its finish. T is the concrete bar class
// itself (class FirstExampleProgressBar : SceneLineProgressBar<...>), so
// each class has its own channel. The log lines name the class T.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/progressbars/line_progress_bar.h"
#include "game/progressbars/scene_progress_bar.h"

template <class T>
class SceneLineProgressBar : public LineProgressBar, public SceneProgressBar<T> {
public:
    // The channel of class T, shared by its bars and drivers.
    static inline rs::Event<InitialData<T>> InitializeProgress;
    static inline rs::Event<UpdateData<T>> UpdateProgress;
    static inline rs::Event<OnFinishProgress<T>> OnProgressFinished;

    OnFinishProgress<T> FinishProgress() const final { return finishProgress_; }

    void Initialize(InitialData<T> initData) final {
        finishProgress_ = OnFinishProgress<T>{};
        StartBar(initData.MinValue, initData.MaxValue, initData.CurrentValue);
    }
    void UpdateCurrentProgress(UpdateData<T> progressData) final { BringIn(progressData.CurrentValue); }

    void OnEnable() override {
        InitializeProgress.Add(this, &SceneLineProgressBar::Initialize);
        UpdateProgress.Add(this, &SceneLineProgressBar::UpdateCurrentProgress);
    }
    void OnDisable() override {
        InitializeProgress.Remove(this, &SceneLineProgressBar::Initialize);
        UpdateProgress.Remove(this, &SceneLineProgressBar::UpdateCurrentProgress);
    }

protected:
    std::string BarName() const final { return std::string(rs::TypeNameOf<T>()); }
    void RaiseFinish() final {
        if (!OnProgressFinished.empty()) OnProgressFinished.Invoke(finishProgress_);
    }

private:
    OnFinishProgress<T> finishProgress_{};
};
