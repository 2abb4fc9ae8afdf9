// engine/input/input_system.cpp
#include "engine/input/input_system.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/input/click_target.h"
#include "engine/input/input.h"

namespace rs {

// Starts from a clean input state. Both release lists get room for four entries, because PreFrame
// swaps them back and forth and so reuses the two buffers.
InputSystem::InputSystem() {
    Input::Reset();
    releases_.reserve(4);
    releasing_.reserve(4);
}

void InputSystem::Shutdown() { Input::Reset(); }

// Event times count from this call: with realtime at 10 s, an event at "t" 0.5 is due at 10.5 s.
// lastPosition_ and failures_ carry over from a script played earlier.
void InputSystem::Play(InputScript script) {
    script_ = std::move(script);
    next_ = 0;
    start_ = Engine::Exists() ? Engine::Get().time().realtime : 0;
    releases_.clear();
}

void InputSystem::PreFrame() {
    // Releases of last frame's presses come first, so a press followed at
    // once by another press of the same thing still reads as two.
    releasing_.swap(releases_);
    releases_.clear();
    for (const Release& r : releasing_) {
        if (r.key)
            Input::QueueKey(r.name, false);
        else
            Input::QueuePointer(r.button, false, r.position);
    }
    releasing_.clear();
    // A small tolerance: frame times add up in floats.
    double now = Engine::Get().time().realtime - start_ + 1e-6;
    while (next_ < script_.events.size() && script_.events[next_].t <= now) Apply(script_.events[next_++]);
    Input::BeginFrame();
    if (recording_) RecordFrame();
}

void InputSystem::Record(InputScript header) {
    recorded_ = std::move(header);
    recorded_.events.clear();
    recorded_.frameTimes.clear();
    recorded_.frames = 0;
    // About an hour of frames at 60 a second, and a busy hour of events.
    if (recorded_.fixedDt <= 0) recorded_.frameTimes.reserve(1 << 18);
    recorded_.events.reserve(1 << 16);
    recordStart_ = Engine::Exists() ? Engine::Get().time().realtime : 0;
    recording_ = true;
}

void InputSystem::RecordFrame() {
    const TimeState& time = Engine::Get().time();
    // The same sum the replay's input phase makes, so each event lands in its frame.
    const double t = time.realtime - recordStart_;
    // The screen as the first frame has it: a window or page may be sized
    // otherwise than asked (a phone's pixels), and the pointer's pixels are its.
    if (recorded_.frames++ == 0) {
        recorded_.width = Screen::width();
        recorded_.height = Screen::height();
    }
    if (recorded_.fixedDt <= 0) recorded_.frameTimes.push_back(time.realDeltaTime);
    for (const Input::PointerEvent& p : Input::PointerEventsThisFrame()) {
        ScriptEvent& e = recorded_.events.emplace_back();
        e.t = t;
        e.kind = p.kind == Input::PointerEvent::Down ? ScriptEvent::PointerDown
                 : p.kind == Input::PointerEvent::Up ? ScriptEvent::PointerUp
                                                     : ScriptEvent::PointerMove;
        e.button = p.button;
        e.hasPosition = true;
        e.position = p.position;
    }
    for (const Input::KeyEvent& k : Input::KeyEventsThisFrame()) {
        ScriptEvent& e = recorded_.events.emplace_back();
        e.t = t;
        e.kind = k.down ? ScriptEvent::KeyDown : ScriptEvent::KeyUp;
        e.name = k.key;
    }
}

void InputSystem::Apply(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::PointerDown:
        case ScriptEvent::PointerUp:
            // After a move to (300, 500), an "up" without a position is queued at (300, 500).
            if (e.hasPosition) lastPosition_ = e.position;
            Input::QueuePointer(e.button, e.kind == ScriptEvent::PointerDown, lastPosition_);
            break;
        case ScriptEvent::PointerMove:
            lastPosition_ = e.position;
            Input::QueuePointerMove(e.position);
            break;
        case ScriptEvent::KeyPress:
            Input::QueueKey(e.name, true);
            releases_.push_back({true, 0, {}, e.name});
            break;
        case ScriptEvent::KeyDown:
        case ScriptEvent::KeyUp:
            Input::QueueKey(e.name, e.kind == ScriptEvent::KeyDown);
            break;
        case ScriptEvent::Click: {
            std::optional<Vec2> at = ResolveClickTarget(e.name);
            if (!at) {
                // A failed click queues neither press nor release, and the script goes on with its
                // next event.
                ++failures_;
                char t[32];
                std::snprintf(t, sizeof t, "%g", e.t);
                Log::Error(std::string("input script ") + script_.file + ": click \"" + e.name + "\" at " +
                           t + " s: " +
                           (HasClickTargetResolver() ? "no control of that name is on screen"
                                                     : "no screen controls are built to click on"));
                break;
            }
            // A later "down" or "up" without a position happens where this click landed.
            lastPosition_ = *at;
            Input::QueuePointer(0, true, *at);
            // The release keeps the pressed spot; the name is not resolved again in the next
            // frame, even if the control has moved.
            releases_.push_back({false, 0, *at, {}});
            break;
        }
    }
}

}  // namespace rs
