// engine/platform/frame_timer.h
// Measured frame times on the real (steady) clock: the last frame, the mean
// and the worst of the most recent frames. Tick() once per frame; it
// allocates nothing.
#pragma once

#include <array>

namespace rs {

class FrameTimer {
public:
    static constexpr int kWindow = 240;  // frames kept for mean and worst

    // Seconds on the steady clock since an arbitrary start.
    static double Now();

    // Ends the frame that began at the previous Tick (the first Tick only
    // starts the clock).
    void Tick();
    void Reset();

    // Milliseconds; 0 before the second Tick.
    double lastMs() const { return last_; }
    double meanMs() const;
    double worstMs() const;
    int samples() const { return count_; }
    long frames() const { return total_; }

private:
    std::array<double, kWindow> ms_{};
    int next_ = 0;
    int count_ = 0;
    long total_ = 0;
    double last_ = 0;
    double previous_ = -1;
};

// Times a stretch of work: Begin(), ..., End() returns and keeps the
// milliseconds in between (a frame's drawing without the vsync wait, say).
class StopWatch {
public:
    void Begin() { start_ = FrameTimer::Now(); }
    double End() {
        last_ = (FrameTimer::Now() - start_) * 1000.0;
        return last_;
    }
    double lastMs() const { return last_; }

private:
    double start_ = 0;
    double last_ = 0;
};

}  // namespace rs
