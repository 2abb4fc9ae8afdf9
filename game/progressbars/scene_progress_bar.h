// game/progressbars/scene_progress_bar.h
// The messages of a screen bar's broadcast channel and the contract of a
// screen bar. The records carry T only to keep the channels of different
// bar classes apart.
#pragma once

template <class T>
struct InitialData {
    float MinValue = 0;
    float MaxValue = 0;
    float CurrentValue = 0;
};

template <class T>
struct UpdateData {
    float CurrentValue = 0;
};

// The finish notice; carries no data.
template <class T>
struct OnFinishProgress {};

template <class T>
class SceneProgressBar {
public:
    virtual ~SceneProgressBar() = default;

    virtual OnFinishProgress<T> FinishProgress() const = 0;
    virtual void Initialize(InitialData<T> initData) = 0;
    virtual void UpdateCurrentProgress(UpdateData<T> progressData) = 0;
};
