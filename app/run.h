// app/run.h
// One run of the game: sets up the data folder, trace, random seed, screen
// size and engine systems, loads the start scene, then plays frames headless
// or through the window loop, and writes the screenshot and dump at the end.
#pragma once

#include "engine/io/app_hooks.h"

namespace rs::app {

// Returns the exit status: 0 clean, 1 the run failed, 2 bad arguments or files.
int RunGame(const RunOptions& options);
// The signal (SIGINT, SIGTERM) that ended the last run early, or 0. The
// command then ends by that signal, so its status is the conventional one.
int InterruptedBy();

}  // namespace rs::app
