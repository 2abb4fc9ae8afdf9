// engine/platform/web_window.cpp
// The window in a browser page: the page's canvas ("#canvas") and its WebGL2
// context, through emscripten's html5 API. Touch, mouse and key callbacks go
// through the same pointer translation as the desktop window; the callbacks
// run between frames, so their events are queued and handed out by
// PollEvents() before the next frame, as on the desktop.
//
// The canvas fills the page in CSS pixels; its framebuffer has the device's
// pixels (CSS size times the device pixel ratio), so the game draws sharp on
// a phone. A hidden page (another tab, the phone's home screen) is
// "minimised"; focus does not pause the page, since a page under a finger
// often has none.
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/platform/pointer_translator.h"
#include "engine/platform/window.h"

namespace rs {

namespace {

constexpr const char* kCanvas = "#canvas";

// KeyboardEvent.key to the desktop's key names ("A", "Space", "Left", ...).
void KeyName(const EmscriptenKeyboardEvent& k, char (&out)[32]) {
    const char* key = k.key;
    struct Named {
        const char* web;
        const char* name;
    };
    static constexpr Named kNamed[] = {
        {" ", "Space"},          {"Enter", "Return"},        {"Escape", "Escape"},
        {"ArrowLeft", "Left"},   {"ArrowRight", "Right"},    {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},   {"Backspace", "Backspace"}, {"Tab", "Tab"},
        {"Shift", "Left Shift"}, {"Control", "Left Ctrl"},   {"Alt", "Left Alt"},
    };
    out[0] = '\0';
    for (const Named& n : kNamed)
        if (std::strcmp(key, n.web) == 0) {
            std::strncpy(out, n.name, sizeof(out) - 1);
            return;
        }
    size_t len = std::strlen(key);
    if (len == 1) {
        char c = key[0];
        out[0] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        out[1] = '\0';
        return;
    }
    if (len < sizeof(out)) std::strncpy(out, key, sizeof(out) - 1);  // "F1", "Home", ...
}

}  // namespace

struct Window::Impl {
    WindowDesc desc;
    std::string backend = "webgl2";
    std::function<void(const WindowEvent&)> callback;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;

    int width = 0;
    int height = 0;
    double cssWidth = 1;
    double cssHeight = 1;
    bool closeRequested = false;
    bool minimized = false;
    bool focused = true;

    PointerTranslator pointers;
    std::vector<WindowEvent> queue;  // events of the callbacks, for PollEvents

    ~Impl() {
        emscripten_set_touchstart_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchmove_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchend_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_touchcancel_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
        if (context) emscripten_webgl_destroy_context(context);
    }

    void Push(const WindowEvent& e) { queue.push_back(e); }

    // The canvas's CSS size times the device pixel ratio.
    bool FitCanvas() {
        double w = 0, h = 0;
        emscripten_get_element_css_size(kCanvas, &w, &h);
        if (w < 1 || h < 1) {
            w = desc.width;
            h = desc.height;
        }
        double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
        int fw = std::max(1, int(std::lround(w * ratio)));
        int fh = std::max(1, int(std::lround(h * ratio)));
        cssWidth = w;
        cssHeight = h;
        bool changed = fw != width || fh != height;
        if (changed) emscripten_set_canvas_element_size(kCanvas, fw, fh);
        width = fw;
        height = fh;
        pointers.SetSizes(width, height, int(std::lround(w)), int(std::lround(h)));
        return changed;
    }

    static int Touch(int type, const EmscriptenTouchEvent* ev, void* self) {
        auto* impl = static_cast<Impl*>(self);
        FingerPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? FingerPhase::Down
                            : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? FingerPhase::Move
                                                                 : FingerPhase::Up;
        for (int i = 0; i < ev->numTouches; ++i) {
            const EmscriptenTouchPoint& t = ev->touches[i];
            if (!t.isChanged) continue;
            float nx = float(t.targetX / impl->cssWidth);
            float ny = float(t.targetY / impl->cssHeight);
            WindowEvent e;
            if (impl->pointers.Finger(t.identifier, nx, ny, phase, e)) impl->Push(e);
        }
        return EM_TRUE;  // no scrolling, zooming or mouse events made up from the finger
    }

    static uint32_t Held(unsigned short buttons) {
        // DOM: bit 0 left, bit 1 right, bit 2 middle; ours: the same order.
        return uint32_t(buttons & 7u);
    }

    static int MouseButtonIndex(unsigned short domButton) {
        switch (domButton) {
            case 0:
                return 0;  // left
            case 2:
                return 1;  // right
            case 1:
                return 2;  // middle
            default:
                return -1;
        }
    }

    static int Mouse(int type, const EmscriptenMouseEvent* ev, void* self) {
        auto* impl = static_cast<Impl*>(self);
        int x = int(ev->targetX), y = int(ev->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            impl->Push(impl->pointers.MouseMove(x, y, Held(ev->buttons)));
            return EM_FALSE;
        }
        int b = MouseButtonIndex(ev->button);
        if (b < 0) return EM_FALSE;
        impl->Push(
            impl->pointers.MouseButton(x, y, b, type == EMSCRIPTEN_EVENT_MOUSEDOWN, Held(ev->buttons)));
        return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
    }

    static int Key(int type, const EmscriptenKeyboardEvent* ev, void* self) {
        auto* impl = static_cast<Impl*>(self);
        WindowEvent e;
        KeyName(*ev, e.key);
        if (!e.key[0]) return EM_FALSE;
        e.type = type == EMSCRIPTEN_EVENT_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        e.repeat = ev->repeat != 0;
        impl->Push(e);
        return EM_FALSE;  // the page's own keys (reload, zoom) keep working
    }

    static int Resize(int, const EmscriptenUiEvent*, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (!impl->FitCanvas()) return EM_FALSE;
        WindowEvent e;
        e.type = WindowEventType::Resized;
        e.width = impl->width;
        e.height = impl->height;
        impl->Push(e);
        return EM_FALSE;
    }

    static int Visibility(int, const EmscriptenVisibilityChangeEvent* ev, void* self) {
        auto* impl = static_cast<Impl*>(self);
        bool hidden = ev->hidden != 0;
        if (hidden == impl->minimized) return EM_FALSE;
        impl->minimized = hidden;
        WindowEvent e;
        e.type = hidden ? WindowEventType::Minimized : WindowEventType::Restored;
        impl->Push(e);
        return EM_FALSE;
    }

    bool Open(std::string& error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_TRUE;
        attrs.stencil = EM_TRUE;
        attrs.antialias = EM_FALSE;
        attrs.preserveDrawingBuffer = EM_FALSE;
        context = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context <= 0) {
            context = 0;
            error = "WebGL2 is not available in this browser";
            return false;
        }
        emscripten_webgl_make_context_current(context);
        FitCanvas();
        queue.reserve(64);
        emscripten_set_touchstart_callback(kCanvas, this, true, Touch);
        emscripten_set_touchmove_callback(kCanvas, this, true, Touch);
        emscripten_set_touchend_callback(kCanvas, this, true, Touch);
        emscripten_set_touchcancel_callback(kCanvas, this, true, Touch);
        // Down on the canvas; moves and ups anywhere, so a drag that leaves
        // the canvas still ends.
        emscripten_set_mousedown_callback(kCanvas, this, true, Mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Mouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Mouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Key);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Key);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, Resize);
        emscripten_set_visibilitychange_callback(this, true, Visibility);
        return true;
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string& error) {
    error.clear();
    if (desc.offscreen) {
        error = "no offscreen drawing in a browser page";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->desc = desc;
    impl->desc.width = std::max(desc.width, 1);
    impl->desc.height = std::max(desc.height, 1);
    if (!impl->Open(error)) return nullptr;
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::DisplayAvailable() { return true; }

void Window::SetEventCallback(std::function<void(const WindowEvent&)> callback) {
    impl_->callback = std::move(callback);
}

void Window::PollEvents() {
    // The page has one thread and callbacks run only between frames: nothing
    // is queued while this runs.
    if (impl_->callback)
        for (const WindowEvent& e : impl_->queue) impl_->callback(e);
    impl_->queue.clear();
}

// The browser shows the frame when the frame's callback returns.
void Window::Present() {}

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

// The page decides the canvas's size (it fills the page).
void Window::SetSize(int, int) { impl_->FitCanvas(); }

bool Window::offscreen() const { return false; }
const std::string& Window::backend() const { return impl_->backend; }
bool Window::closeRequested() const { return impl_->closeRequested; }
bool Window::minimized() const { return impl_->minimized; }
bool Window::focused() const { return impl_->focused; }
void Window::MakeCurrent() {
    emscripten_webgl_make_context_current(impl_->context);
    // The canvas's own framebuffer, as the desktop binds the window's.
}

}  // namespace rs
