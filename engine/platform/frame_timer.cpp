// engine/platform/frame_timer.cpp
#include "engine/platform/frame_timer.h"

#include <algorithm>
#include <chrono>

namespace rs {

// Each Tick stores the milliseconds since the previous one in a ring of kWindow entries, which
// meanMs and worstMs scan; a negative previous_ means no Tick yet.
double FrameTimer::Now() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void FrameTimer::Tick() {
    double now = Now();
    if (previous_ >= 0) {
        last_ = (now - previous_) * 1000.0;
        ms_[size_t(next_)] = last_;
        // After index 239 this wraps to 0, so the oldest frame is overwritten while count_ stays
        // at 240.
        next_ = (next_ + 1) % kWindow;
        count_ = std::min(count_ + 1, kWindow);
        ++total_;
    }
    previous_ = now;
}

void FrameTimer::Reset() { *this = FrameTimer{}; }

double FrameTimer::meanMs() const {
    if (count_ == 0) return 0;
    double sum = 0;
    for (int i = 0; i < count_; ++i) sum += ms_[size_t(i)];
    return sum / count_;
}

double FrameTimer::worstMs() const {
    if (count_ == 0) return 0;
    return *std::max_element(ms_.begin(), ms_.begin() + count_);
}

}  // namespace rs
