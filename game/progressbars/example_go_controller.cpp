// game/progressbars/example_go_controller.cpp
#include "game/progressbars/example_go_controller.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

// Runs a health value against one referenced bar through direct calls instead of a shared channel.
// It subscribes on enable, sets the range in Start, and then updates the bar just in frames where
// a key is held.
void ExampleGOController::OnEnable() { exampleBar.checked()->OnProgressFinished().Add(this, &ExampleGOController::Death); }

void ExampleGOController::Start() {
    // Replaces any loaded value, so the health agrees with the 100 given to the bar.
    currHP = 100;
    exampleBar.checked()->Initialize(0, 100, 100);
}

void ExampleGOController::Update() {
    const float dt = rs::Time::deltaTime();
    if (rs::Input::GetKey("Z")) {
        currHP += dt * -50;
        exampleBar.checked()->UpdateCurrentProgress(currHP);
    }
    if (rs::Input::GetKey("C")) {
        currHP += dt * 50;
        exampleBar.checked()->UpdateCurrentProgress(currHP);
    }
    // Applied after sending: from 0.5, a 0.02 second step with Z held sends -0.5 to the bar and
    // stores 0.
    currHP = std::clamp(currHP, 0.0f, 100.0f);
}

void ExampleGOController::Death() { rs::Log::Info("<color=yellow> Finish in GO progress bar! </color>"); }

RS_COMPONENT(ExampleGOController, "ExampleGOController") {
    t.field("exampleBar", &ExampleGOController::exampleBar).field("currHP", &ExampleGOController::currHP);
}
