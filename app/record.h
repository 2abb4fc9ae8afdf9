// app/record.h
// Record and replay (railshot --record FILE, railshot --input FILE): a run
// with --record keeps its session in the input system (engine/input/
// input_system.h) and writes it at the end as an input script with the
// seed, the frame times (when they were not fixed), the frame count, the
// screen size, the scene and the stored settings at the start. A run with
// --input takes what the script recorded for every option the command line
// left out, so `railshot --headless --input FILE` plays the session again
// frame for frame: the same trace, the same stored money.
#pragma once

#include <string>

#include "engine/input/input_script.h"
#include "engine/io/app_hooks.h"

namespace rs::app {

// The options a recorded script fixes, where the command line left them
// out: seed, fixed frame time, frame count, scene and size.
void TakeRecordedOptions(const InputScript& script, RunOptions& o);

// The stored settings at the start of the recorded session: put in place
// when the data folder holds none yet, else a warning when they differ
// (the replay then starts from another state and may part from the session).
void TakeRecordedPrefs(const InputScript& script, const std::string& dataDir);

// The header of a recording of this run: seed, size, scene, fixed frame time
// and the stored settings as they are now.
InputScript RecordingHeader(const RunOptions& o, uint32_t seed);

// Adds to a recorded or replayed run the system that settles the physics
// world at the end of every frame. A reader of the world between frames
// (the autoplayer aims by casting rays) would otherwise place the colliders
// made during the frame at its first cast, earlier than the next physics
// step does, and so change the order the world keeps them in: a blast then
// meets the same enemies in another order, and the replay, which has no such
// reader, parts from the session. Added before the autoplayer, so it ends
// the frame first.
void SettleFramesForReplay(Engine& engine);

// Writes the recorded session (whole-file write); empty, or why not.
std::string WriteRecording(const std::string& path, const InputScript& recorded);

}  // namespace rs::app
