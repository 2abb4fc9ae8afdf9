// engine/input/input_system.h
// The input phase of the frame. InputSystem::PreFrame feeds the due events
// of the input script (if one is playing) into the input state, then calls
// Input::BeginFrame, which applies everything queued since the last frame
// (the window queues the player's events the same way). Get it with
// Engine::Get().System<InputSystem>() before the first frame; making it
// resets the input state.
//
// Record() keeps the session from then on: every pointer and key change the
// input phase applies, at the real time of its frame, and each frame's time
// unless the header says they are fixed. The buffers are reserved for a long
// session and grow by doubling past it, so a frame appends without
// allocating in steady play.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_script.h"

namespace rs {

class InputSystem : public EngineSystem {
public:
    InputSystem();
    const char* name() const override { return "input"; }
    SystemOrder order() const override { return SystemOrder::Input; }
    void PreFrame() override;
    void Shutdown() override;

    // Plays the script from the engine's current real time on.
    void Play(InputScript script);
    bool scriptDone() const { return next_ >= script_.events.size() && releases_.empty(); }
    // Events that could not be played (a click on nothing); each logged.
    int failures() const { return failures_; }

    // Starts recording from the engine's current real time on; `header`
    // holds the seed, size, fixedDt (0: each frame's time is kept) and the
    // rest of what the replay needs.
    void Record(InputScript header);
    bool recording() const { return recording_; }
    // The session so far ("frames" is the frames recorded).
    const InputScript& recorded() const { return recorded_; }

private:
    void Apply(const ScriptEvent& e);
    void RecordFrame();

    struct Release {
        bool key;
        int button;
        Vec2 position;
        std::string name;
    };
    InputScript script_;
    size_t next_ = 0;
    double start_ = 0;
    Vec2 lastPosition_{0, 0};
    std::vector<Release> releases_;  // the second half of presses and clicks, next frame
    std::vector<Release> releasing_;
    int failures_ = 0;
    bool recording_ = false;
    double recordStart_ = 0;
    InputScript recorded_;
};

}  // namespace rs
