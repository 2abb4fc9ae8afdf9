// engine/platform/window_bridge.cpp
#include "engine/platform/window_bridge.h"

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace rs {

// Routes one window's events into the engine's global state. Attach copies the current size to
// Screen at once and registers a callback that passes each event to Apply, which updates Screen,
// queues input or adjusts the pause and quit state. The callback captures this bridge and the
// bridge keeps a raw pointer, so the window must stay alive until the bridge is destroyed or
// attached elsewhere.
void WindowBridge::Attach(Window& window) {
    if (window_) window_->SetEventCallback(nullptr);
    window_ = &window;
    Screen::SetSize(window.width(), window.height());
    window.SetEventCallback([this](const WindowEvent& e) { Apply(e); });
}

WindowBridge::~WindowBridge() {
    if (window_) window_->SetEventCallback(nullptr);
}

void WindowBridge::UpdatePause() {
    if (Engine::Exists()) Engine::Get().SetApplicationPaused(minimized_ || (pauseOnFocusLoss_ && !focused_));
}

void WindowBridge::Apply(const WindowEvent& e) {
    switch (e.type) {
        case WindowEventType::Resized:
            Screen::SetSize(e.width, e.height);
            return;
        case WindowEventType::CloseRequested:
            if (Engine::Exists()) Engine::Get().RequestQuit();
            return;
        case WindowEventType::Minimized:
        case WindowEventType::Restored:
            minimized_ = e.type == WindowEventType::Minimized;
            UpdatePause();
            return;
        case WindowEventType::FocusLost:
        case WindowEventType::FocusGained:
            focused_ = e.type == WindowEventType::FocusGained;
            UpdatePause();
            return;
        case WindowEventType::PointerDown:
        case WindowEventType::PointerUp: {
            int button = e.source == PointerSource::Mouse ? e.button : (e.primary ? 0 : -1);
            if (button != 0 && button != 1) return;  // the middle button and extra fingers
            Input::QueuePointer(button, e.type == WindowEventType::PointerDown, e.position);
            return;
        }
        case WindowEventType::PointerMove:
            if (e.primary) Input::QueuePointerMove(e.position);
            return;
        case WindowEventType::KeyDown:
        case WindowEventType::KeyUp:
            if (!e.repeat) Input::QueueKey(e.key, e.type == WindowEventType::KeyDown);
            return;
        case WindowEventType::Wheel:
            Input::QueueWheel(e.wheel);
            return;
    }
}

}  // namespace rs
