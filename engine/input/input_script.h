// engine/input/input_script.h
// Input scripts (railshot --input FILE): events at real-time offsets in
// seconds from the start of the run, played through the same input state as
// a player's mouse, fingers and keys.
//
//   {"events": [{"t": 0.5, "click": "ButtonStart"},
//               {"t": 1.0, "pointer": "down", "x": 270, "y": 480},
//               {"t": 1.1, "pointer": "move", "x": 300, "y": 500},
//               {"t": 3.0, "pointer": "up"},
//               {"t": 4.0, "key": "W"},
//               {"t": 5.0, "key": "Space", "action": "down"},
//               {"t": 5.5, "key": "Space", "action": "up"}]}
//
// pointer: "down" / "move" / "up" at "x", "y" (screen pixels, origin
// bottom-left; "down" and "up" keep the last position when they are left
// out), "button" 0 (primary, default) or 1 (secondary) or 2.
// key: pressed in one frame and released in the next, or only "down" or
// "up" with "action".
// click: presses the centre of the named control in one frame and releases
// it in the next (see click_target.h).
// An event is applied in the first frame whose real time has reached its
// "t"; events with the same "t" keep their order.
//
// A recorded session (railshot --record FILE) is a script of the same form
// with what its replay needs to be exact beside "events"; a hand-written
// script may hold any of them too:
//
//   {"seed": 12345,               the random seed of the run
//    "fixedDt": 0.0166666,        the frame time, when every frame had the same
//    "frameTimes": [0.016, ...],  or each frame's time, when they were measured
//    "frames": 5400,              how many frames the session ran
//    "scene": "demo",             --scene, when it named a scene of the list
//    "size": [540, 960],          the screen in pixels at the first frame
//    "prefs": {"CurrentMoney": 0},  the stored settings at the start
//    "events": [...]}
//
// Recorded events are the pointer's downs, moves and ups and the keys' downs
// and ups as the frame applied them (a click or key press of a script is
// recorded as its down and its up), each "t" the real time of the frame it
// arrived in, written to the last bit so that the replay puts it in the
// same frame. The mouse wheel, which the game does not read, is not kept.
#pragma once

#include <nlohmann/json.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace rs {

class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptEvent {
    enum Kind { PointerDown, PointerMove, PointerUp, KeyPress, KeyDown, KeyUp, Click };
    double t = 0;  // real seconds from the start
    Kind kind = PointerDown;
    int button = 0;
    bool hasPosition = false;
    Vec2 position{0, 0};
    std::string name;  // the key, or the control to click
};

struct InputScript {
    std::string file;                 // for messages
    std::vector<ScriptEvent> events;  // sorted by t, stable

    // What a recorded session adds; each one absent when not set.
    bool hasSeed = false;
    uint32_t seed = 0;
    float fixedDt = 0;              // 0: not fixed
    std::vector<float> frameTimes;  // empty: not recorded
    long frames = -1;               // -1: not recorded
    std::string scene;
    int width = 0, height = 0;  // 0: not recorded
    nlohmann::json prefs;       // null: not recorded; else {"key": integer, ...}

    // The script as a file holds it (events in their order, header keys first).
    nlohmann::json ToJson() const;
    // ToJson as a file's text: the header keys, then one event a line.
    std::string ToText() const;

    // Throws InputScriptError "file: events[2].pointer: ...".
    static InputScript Parse(const nlohmann::json& j, const std::string& displayName);
    // Refuses files that are not regular files or hold more than kMaxBytes.
    static InputScript Load(const std::string& path);
    static constexpr long kMaxBytes = 16L << 20;
};

}  // namespace rs
