// engine/core/testing/harness.cpp
#include "engine/core/testing/harness.h"

namespace rs {

// Steps an engine by a fixed frame time, with its log capture created first and released last.
Harness::Harness(float dt, bool quietConsole) : dt_(dt) {
    if (quietConsole) Log::SetConsoleEnabled(false);
    log_ = std::make_unique<LogCapture>();
    engine_ = std::make_unique<Engine>(true);
}

Harness::~Harness() {
    engine_.reset();
    log_.reset();
    Log::SetConsoleEnabled(true);
}

void Harness::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Step(dt_);
}

void Harness::StepSeconds(float seconds) {
    // Subtracting 1e-4 stops rounding noise from adding a frame: a quotient of 30.00001 gives 30.
    int frames = static_cast<int>(std::ceil(seconds / dt_ - 1e-4f));
    Step(frames);
}

}  // namespace rs
