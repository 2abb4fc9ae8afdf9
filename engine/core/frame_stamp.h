// engine/core/frame_stamp.h
// The key of once-a-frame messages: the current frame of the current
// engine, distinct across the engines a process makes one after another
// (check-levels plays many runs in one process, tests make one each), so a
// new run's frame 0 is never taken for the last run's. 0 with no engine.
#pragma once

namespace rs {
long FrameStamp();
}  // namespace rs
