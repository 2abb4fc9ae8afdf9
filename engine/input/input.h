// engine/input/input.h
// The one input state of the game, fed either by the window (mouse, touch,
// keyboard) or by the --input script of the railshot command, so tests and
// headless runs take the same path as a player. Read by components during a
// frame; "this frame" flags hold for exactly the frame the change arrived in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace rs::Input {

// Primary pointer: the mouse's left button or the first finger.
bool GetMouseButton(int button);      // held; 0 primary, 1 secondary
bool GetMouseButtonDown(int button);  // pressed this frame
bool GetMouseButtonUp(int button);    // released this frame
Vec2 mousePosition();                 // screen pixels, origin bottom-left
int touchCount();                     // 0 or 1 fingers as the primary pointer

// Keys by name: "A".."Z", "0".."9", "Space", "Escape", "Return", "Left", ...
bool GetKey(std::string_view key);
bool GetKeyDown(std::string_view key);
bool GetKeyUp(std::string_view key);

// Feeding (window or script). Events queue up and are applied at the start
// of the next frame (the engine's input phase), in order.
void QueuePointer(int button, bool down, Vec2 position);
void QueuePointerMove(Vec2 position);
void QueueKey(std::string_view key, bool down);
// The mouse wheel: notches turned, away from the user positive.
void QueueWheel(float notches);
// The notches the wheel turned in this frame's input phase (0 when still).
float mouseScrollDelta();
// Applies queued events: called by the input system in the frame's input
// phase. Also clears last frame's pressed/released flags.
void BeginFrame();
void Reset();

// The pointer events applied in this frame's input phase, in order (a press
// and a release can arrive in the same frame). The screen controls use it to
// route presses and releases to controls.
struct PointerEvent {
    enum Kind { Down, Up, Move } kind;
    int button;  // 0 primary, 1 secondary
    Vec2 position;
};
const std::vector<PointerEvent>& PointerEventsThisFrame();

// The key changes applied in this frame's input phase, in order (a
// recording of the session keeps them).
struct KeyEvent {
    char key[32];
    bool down;
};
const std::vector<KeyEvent>& KeyEventsThisFrame();

}  // namespace rs::Input
