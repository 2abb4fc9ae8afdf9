// game/progressbars/example_controller.h
// Drives the green and the red screen line bar with keys: Q held sets both
// values to 0, E held to 100, D held raises and A held lowers them by 50 a
// second; both are sent every frame and then kept in 0..100. The second bar
// starts full, so it counts down.
#pragma once

#include "engine/core/component.h"
#include "game/progressbars/example_bars.h"

class ExampleController : public rs::Component {
public:
    float progress1 = 0;
    float progress2 = 100;
    InitialData<FirstExampleProgressBar> firstInitialData;
    InitialData<SecondExampleProgressBar> secondInitialData;
    UpdateData<FirstExampleProgressBar> firstUpdateData;
    UpdateData<SecondExampleProgressBar> secondUpdateData;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void Finish(const char* message);

private:
    void OnFirstFinished(OnFinishProgress<FirstExampleProgressBar>);
    void OnSecondFinished(OnFinishProgress<SecondExampleProgressBar>);
};
