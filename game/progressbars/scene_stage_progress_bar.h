// game/progressbars/scene_stage_progress_bar.h
// A screen stage bar of class T: a SceneBar (scene_bar.h) drawn as stage
// points instead of a fill.
#pragma once

#include "game/progressbars/scene_bar.h"
#include "game/progressbars/stage_progress_bar.h"

template <class T>
class SceneStageProgressBar : public SceneBar<T, StageProgressBar> {};
