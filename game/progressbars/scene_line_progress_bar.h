// game/progressbars/scene_line_progress_bar.h
// A screen line bar that no driver holds: a SceneBar (scene_bar.h) drawn as
// a fill. T is the concrete bar class itself
// (class FirstExampleProgressBar : SceneLineProgressBar<...>).
#pragma once

#include "game/progressbars/line_progress_bar.h"
#include "game/progressbars/scene_bar.h"

template <class T>
class SceneLineProgressBar : public SceneBar<T, LineProgressBar> {};
