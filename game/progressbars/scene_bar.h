// game/progressbars/scene_bar.h
// A screen bar that no driver holds, whatever its look: every enabled bar
// of class T follows the channel's InitializeProgress and UpdateProgress
// lists and raises OnProgressFinished at its finish. T is the concrete bar
// class itself, so each class has its own channel; Bar is the look (a line
// or a row of stage points), which takes a new range with StartRange.
// The log lines name the class T.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/progressbars/scene_progress_bar.h"

template <class T, class Bar>
class SceneBar : public Bar, public SceneProgressBar<T> {
public:
    // The channel of class T, shared by its bars and drivers.
    static inline rs::Event<InitialData<T>> InitializeProgress;
    static inline rs::Event<UpdateData<T>> UpdateProgress;
    static inline rs::Event<OnFinishProgress<T>> OnProgressFinished;

    OnFinishProgress<T> FinishProgress() const final { return finishProgress_; }

    void Initialize(InitialData<T> initData) final {
        finishProgress_ = OnFinishProgress<T>{};
        this->StartRange(initData.MinValue, initData.MaxValue, initData.CurrentValue);
    }
    void UpdateCurrentProgress(UpdateData<T> progressData) final { this->BringIn(progressData.CurrentValue); }

    void OnEnable() override {
        InitializeProgress.Add(this, &SceneBar::Initialize);
        UpdateProgress.Add(this, &SceneBar::UpdateCurrentProgress);
    }
    void OnDisable() override {
        InitializeProgress.Remove(this, &SceneBar::Initialize);
        UpdateProgress.Remove(this, &SceneBar::UpdateCurrentProgress);
    }

protected:
    std::string BarName() const final { return std::string(rs::TypeNameOf<T>()); }
    void RaiseFinish() final {
        if (!OnProgressFinished.empty()) OnProgressFinished.Invoke(finishProgress_);
    }

private:
    OnFinishProgress<T> finishProgress_{};
};
