// engine/core/testing/harness.h
// Test harness: an engine on the fixed-step clock, stepped frame by frame
// with a fixed frame time, with the log captured. Platform modules add their
// own helpers (input, screens) on top of it.
#pragma once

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
