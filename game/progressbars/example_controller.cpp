// game/progressbars/example_controller.cpp
#include "game/progressbars/example_controller.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

// Feeds two key-driven values into two static bar channels and logs when either reports a finish.
// Start sends the ranges and starting values, then Update sends the current values every frame,
// without calling a bar directly. Enabling and disabling must name the same object and method
// pairs, because those are what Remove is given to find a callback.
void ExampleController::OnEnable() {
    FirstExampleProgressBar::OnProgressFinished.Add(this, &ExampleController::OnFirstFinished);
    SecondExampleProgressBar::OnProgressFinished.Add(this, &ExampleController::OnSecondFinished);
}

// The channels are static and outlive the scene: a callback left behind by a
// destroyed controller would fail every later finish of the channel (and
// keep the callbacks after it from running), so it leaves with its owner.
void ExampleController::OnDisable() {
    FirstExampleProgressBar::OnProgressFinished.Remove(this, &ExampleController::OnFirstFinished);
    SecondExampleProgressBar::OnProgressFinished.Remove(this, &ExampleController::OnSecondFinished);
}

void ExampleController::Start() {
    // The starting value comes from the registered field, so a value set in the scene takes
    // effect; the range matches the clamp in Update.
    firstInitialData = {0, 100, progress1};
    secondInitialData = {0, 100, progress2};
    FirstExampleProgressBar::InitializeProgress.Invoke(firstInitialData);
    SecondExampleProgressBar::InitializeProgress.Invoke(secondInitialData);
}

void ExampleController::Update() {
    const float dt = rs::Time::deltaTime();
    if (rs::Input::GetKey("Q")) progress1 = progress2 = 0;
    // Tested after Q, so E wins when both are held. D and A then act on top of the result.
    if (rs::Input::GetKey("E")) progress1 = progress2 = 100;
    if (rs::Input::GetKey("D")) {
        progress1 += dt * 50;
        progress2 += dt * 50;
    }
    if (rs::Input::GetKey("A")) {
        progress1 -= dt * 50;
        progress2 -= dt * 50;
    }
    firstUpdateData.CurrentValue = progress1;
    secondUpdateData.CurrentValue = progress2;
    FirstExampleProgressBar::UpdateProgress.Invoke(firstUpdateData);
    SecondExampleProgressBar::UpdateProgress.Invoke(secondUpdateData);
    // Clamping after the send means the bar can receive an overshoot: from 100, a 0.02 second
    // frame with D held sends 101 and stores 100. Without the clamp the excess would pile up and
    // have to be undone before the bar moved back.
    progress1 = std::clamp(progress1, 0.0f, 100.0f);
    progress2 = std::clamp(progress2, 0.0f, 100.0f);
}

void ExampleController::Finish(const char* message) { rs::Log::Info(message); }

// The unused parameter's type ties this handler to the first bar's channel.
void ExampleController::OnFirstFinished(OnFinishProgress<FirstExampleProgressBar>) {
    Finish("<color=green> Finish on green progressBar! </color>");
}

void ExampleController::OnSecondFinished(OnFinishProgress<SecondExampleProgressBar>) {
    Finish("<color=red> Finish on red progressBar! </color>");
}

RS_COMPONENT(ExampleController, "ExampleController") {
    t.field("progress1", &ExampleController::progress1).field("progress2", &ExampleController::progress2);
}
