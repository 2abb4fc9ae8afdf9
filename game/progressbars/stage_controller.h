// game/progressbars/stage_controller.h
// Drives the ExampleStageBar channel: starts the bar with stageToWin
// stages, D pressed steps forward and A pressed steps back (each sent before
// the value is clamped to 0..stageToWin), and after a finish logs the win,
// waits 0.5 s of game time and starts again with 2 to 9 stages.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/progressbars/example_bars.h"

class StageController : public rs::Component {
public:
    int currentStage = 0;
    int stageToWin = 10;
    InitialData<ExampleStageBar> initData;
    UpdateData<ExampleStageBar> updateData;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void OnStagesFinished(OnFinishProgress<ExampleStageBar>);
    void SendStart();
    void SendUpdate();
    rs::Routine Win();
};
