// game/progressbars/stage_controller.cpp
#include "game/progressbars/stage_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"

// Turns key presses into stage messages and restarts the bar after each finish. Messages go out
// through the static events of ExampleStageBar, so a bar hears the first start only if it has
// subscribed by then. The finish comes back through OnStagesFinished, which starts Win.
void StageController::OnEnable() {
    ExampleStageBar::OnProgressFinished.Add(this, &StageController::OnStagesFinished);
}

void StageController::OnDisable() {
    ExampleStageBar::OnProgressFinished.Remove(this, &StageController::OnStagesFinished);
}

void StageController::Start() { SendStart(); }

void StageController::Update() {
    if (rs::Input::GetKeyDown("D")) {
        currentStage += 1;
        SendUpdate();
    }
    if (rs::Input::GetKeyDown("A")) {
        currentStage -= 1;
        SendUpdate();
    }
    // At stage 10 of 10 a press of D sends 11 and then falls back to 10, so the bar must cope with
    // a value one step outside the range.
    currentStage = std::clamp(currentStage, 0, stageToWin);
}

void StageController::OnStagesFinished(OnFinishProgress<ExampleStageBar>) { StartCoroutine(Win()); }

void StageController::SendStart() {
    initData = {0, static_cast<float>(stageToWin), static_cast<float>(currentStage)};
    ExampleStageBar::InitializeProgress.Invoke(initData);
}

void StageController::SendUpdate() {
    updateData.CurrentValue = static_cast<float>(currentStage);
    ExampleStageBar::UpdateProgress.Invoke(updateData);
}

rs::Routine StageController::Win() {
    rs::Log::Info("<color=green> Win! </color>");
    // The wait also lets the bar's CheckProgress set finished_ before SendStart clears it.
    co_await rs::WaitForSeconds{0.5f};
    rs::Log::Info("Random reinitialization stagebar");
    currentStage = 0;
    stageToWin = rs::Random::Range(2, 10);
    SendStart();
}

RS_COMPONENT(StageController, "StageController") {
    t.field("currentStage", &StageController::currentStage)
        .hidden()
        .field("stageToWin", &StageController::stageToWin)
        .max(100)  // one bar point each
        .hidden();
}
