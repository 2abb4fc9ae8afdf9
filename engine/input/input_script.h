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
#pragma once

#include <nlohmann/json.hpp>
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

    // Throws InputScriptError "file: events[2].pointer: ...".
    static InputScript Parse(const nlohmann::json& j, const std::string& displayName);
    // Refuses files that are not regular files or hold more than kMaxBytes.
    static InputScript Load(const std::string& path);
    static constexpr long kMaxBytes = 16L << 20;
};

}  // namespace rs
