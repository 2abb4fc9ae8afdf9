// engine/platform/window_bridge.h
// Hands a window's events to the engine:
//   - the mouse (left = primary pointer, right = secondary) and the primary
//     finger to the input state; other fingers are not part of it;
//   - keys (not their repeats) to the input state by name;
//   - size changes to Screen;
//   - minimise/restore and focus lost/gained to the application pause
//     (paused while minimised or without focus), close to a quit request.
//     A run driven by a script or the autoplayer ignores focus: nobody is
//     at the window to come back to it, and a replay must not stop where
//     the recorded run did not.
// Poll the window before each Engine::Step so events reach that frame's
// input phase:
//   while (!engine.quitRequested()) { window.PollEvents(); engine.Step(dt); ... }
#pragma once

#include "engine/platform/window.h"

namespace rs {

class WindowBridge {
public:
    WindowBridge() = default;
    // Becomes the window's event callback and sets Screen to its size.
    explicit WindowBridge(Window& window) { Attach(window); }
    ~WindowBridge();
    void Attach(Window& window);
    WindowBridge(const WindowBridge&) = delete;
    WindowBridge& operator=(const WindowBridge&) = delete;

    // What the callback does with one event (public for tests and for
    // callers that chain their own callback).
    void Apply(const WindowEvent& e);

    // Whether losing the focus pauses the application (on by default).
    void SetPauseOnFocusLoss(bool pause) {
        pauseOnFocusLoss_ = pause;
        UpdatePause();
    }

private:
    void UpdatePause();

    Window* window_ = nullptr;
    bool minimized_ = false;
    bool focused_ = true;
    bool pauseOnFocusLoss_ = true;
};

}  // namespace rs
