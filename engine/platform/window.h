// engine/platform/window.h
// The window and its OpenGL 3.3 core context, and the events of the desktop
// or phone it runs on, turned into plain structs: size changes, close,
// minimise/restore, focus, the mouse, touch fingers and keys.
//
// Two ways to get a context:
//   - a visible window (SDL2; X11 or Wayland; Xvfb works), drawn into its
//     default framebuffer and shown by Present();
//   - offscreen: no window and no display needed. The context comes from
//     EGL surfaceless (Mesa) or, failing that, SDL's offscreen driver; the
//     frame goes into an offscreen framebuffer of the requested size.
// Either way the window's framebuffer is bound after Create(), so a renderer
// can draw and read pixels without knowing which one it got.
//
// Screen coordinates in events are framebuffer pixels with the origin at the
// bottom-left corner and y up, from 0 to width-1 / height-1.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/math/math.h"

namespace rs {

// Where an offscreen context comes from: Auto tries EGL surfaceless first,
// then SDL's offscreen driver.
enum class OffscreenVia : uint8_t { Auto, EglSurfaceless, SdlOffscreen };

struct WindowDesc {
    int width = 540;  // pixels; portrait by default
    int height = 960;
    std::string title = "railshot";
    bool resizable = true;
    bool vsync = true;
    // A window larger than the display's usable area (less task bars) is
    // shrunk to fit it, keeping its shape, and placed inside it; for a size
    // chosen by default rather than asked for.
    bool fitDisplay = false;
    // No window and no display: draw into an offscreen framebuffer.
    bool offscreen = false;
    OffscreenVia offscreenVia = OffscreenVia::Auto;
};

enum class WindowEventType : uint8_t {
    Resized,         // width, height: the new framebuffer size
    CloseRequested,  // the window's close button, Ctrl-C, the phone ending the app
    Minimized,       // also: the app went to the background on a phone
    Restored,        // also: the app came back to the foreground
    FocusLost,
    FocusGained,
    PointerDown,  // a mouse button or a finger went down
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Wheel,  // the mouse wheel turned: wheel, notches away from the user positive
};

enum class PointerSource : uint8_t { Mouse, Touch };

struct WindowEvent {
    WindowEventType type = WindowEventType::Resized;

    // Resized: framebuffer size in pixels.
    int width = 0;
    int height = 0;

    // Pointer events. Mouse: button 0 left, 1 right, 2 middle, and
    // pointerId = -1 - button (a mouse move has button -1 and pointerId -1).
    // Touch: button 0 and pointerId the finger's slot, the lowest free one
    // (0, 1, ...) taken when it went down. The primary pointer is the mouse,
    // or the finger that went down while no other finger was down.
    PointerSource source = PointerSource::Mouse;
    int button = 0;
    int pointerId = 0;
    bool primary = false;
    Vec2 position{0, 0};       // pixels, origin bottom-left, y up
    uint32_t buttonsHeld = 0;  // mouse moves: bit n set while button n is down

    // Key events: the key's SDL name ("A".."Z", "0".."9", "Space", "Escape",
    // "Return", "Left", "F1", ...).
    char key[32] = {};
    bool repeat = false;  // a held key repeating

    // Wheel: notches turned this time (fractions on smooth wheels and pads).
    float wheel = 0;
};

class Window {
public:
    // Opens the window or the offscreen context. On failure returns nullptr
    // and sets `error` to one line saying why.
    static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string& error);

    // True when a real display can be opened (X11 or Wayland): the test for
    // "no display, run headless instead".
    static bool DisplayAvailable();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Called for each event during PollEvents(), on the calling thread.
    void SetEventCallback(std::function<void(const WindowEvent&)> callback);
    // Drains the event queue. Offscreen windows have no events.
    void PollEvents();
    // Shows the frame drawn since the last Present (waits for vsync when on).
    // Offscreen, waits until the frame is drawn, so a frame ends at the same
    // point either way (and frame times compare). Read pixels for
    // screenshots before this call.
    void Present();

    // Framebuffer size in pixels (may differ from the window's size in
    // screen points on high-density displays).
    int width() const;
    int height() const;
    // Resizes the window, or the offscreen framebuffer.
    void SetSize(int width, int height);

    bool offscreen() const;
    // How the context was made: "x11", "wayland", "egl-surfaceless",
    // "sdl-offscreen", ...
    const std::string& backend() const;

    // State kept from the events seen so far.
    bool closeRequested() const;
    bool minimized() const;
    bool focused() const;

    // Makes the window's context current and binds its framebuffer.
    void MakeCurrent();

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rs
