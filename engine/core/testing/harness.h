// engine/core/testing/harness.h
// Test harness: an engine on the fixed-step clock, stepped frame by frame
// with a fixed frame time, with the log captured. A frame longer than
// 1/15 s advances the game by 1/15 s, as in any run, unless WholeFrames()
// is asked. Platform modules add their own helpers (input, screens) on top.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rs {

class Harness {
public:
    // dt: real seconds per frame (1/60 unless given).
    explicit Harness(float dt = 1.0f / 60.0f, bool quietConsole = true);
    ~Harness();

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->scene(); }
    LogCapture& log() { return *log_; }
    float dt() const { return dt_; }

    // Lets each frame advance the game by the whole frame time, however
    // long (the engine caps it at TimeState::maximumDeltaTime, 1/15 s): for
    // tests that count game time in round frames of 0.1 or 0.25 s.
    Harness& WholeFrames() {
        engine_->time().maximumDeltaTime = std::max(engine_->time().maximumDeltaTime, dt_);
        return *this;
    }

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of real time have passed.
    void StepSeconds(float seconds);
    // Steps until pred() is true or maxFrames pass; returns whether it held.
    template <class Pred>
    bool StepUntil(Pred pred, int maxFrames = 100000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    GameObject& Create(std::string name, Transform* parent = nullptr) {
        return scene().CreateObject(std::move(name), parent);
    }

private:
    float dt_;
    std::unique_ptr<LogCapture> log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace rs

// Older spelling; prefer rs::Harness (rs::testing clashes with GoogleTest's
// namespace under `using namespace rs`).
namespace rs::testing {
using Harness = rs::Harness;
}  // namespace rs::testing
