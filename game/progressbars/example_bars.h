// game/progressbars/example_bars.h
// The concrete bar classes of the demonstration scenes. Each screen bar
// class is its own channel.
#pragma once

#include "engine/anim/animator.h"
#include "game/progressbars/go_line_progress_bar.h"
#include "game/progressbars/scene_line_progress_bar.h"
#include "game/progressbars/scene_stage_progress_bar.h"

// The green bar of ExampleController.
class FirstExampleProgressBar : public SceneLineProgressBar<FirstExampleProgressBar> {};
// The red bar of ExampleController.
class SecondExampleProgressBar : public SceneLineProgressBar<SecondExampleProgressBar> {};
// The health bar of ExampleTree.
class HealthExampleTreeProgressBar : public SceneLineProgressBar<HealthExampleTreeProgressBar> {};

// Driven by StageController; completed points play "StageComplete".
class ExampleStageBar : public SceneStageProgressBar<ExampleStageBar> {
public:
    ExampleStageBar() { AnimationHash = rs::Animator::StringToHash("StageComplete"); }
};
// The stage bar of ExampleTreeController.
class StageExampleTreeProgressBar : public SceneStageProgressBar<StageExampleTreeProgressBar> {};

// The bar of ExampleGOController.
class ExampleGOProgressBar : public GOLineProgressBar {};
// The bar of ExampleGOWithHealth.
class ExampleGOLineProgressBar : public GOLineProgressBar {};
