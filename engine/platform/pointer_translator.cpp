// engine/platform/pointer_translator.cpp
#include "engine/platform/pointer_translator.h"

#include <algorithm>

namespace rs {

// Converts mouse and finger reports into WindowEvents with positions in framebuffer pixels.
// SetSizes supplies the sizes that both conversions use, raised to at least 1 so that the scale
// never divides by zero. The mouse methods keep no state, while Finger maps each finger id to a
// slot from its down to its up and remembers which finger is primary.
void PointerTranslator::SetSizes(int framebufferWidth, int framebufferHeight, int windowWidth,
                                 int windowHeight) {
    fbWidth_ = std::max(framebufferWidth, 1);
    fbHeight_ = std::max(framebufferHeight, 1);
    winWidth_ = std::max(windowWidth, 1);
    winHeight_ = std::max(windowHeight, 1);
}

Vec2 PointerTranslator::MouseToPixels(int x, int y) const {
    float sx = float(fbWidth_) / float(winWidth_);
    float sy = float(fbHeight_) / float(winHeight_);
    float px = std::clamp(float(x) * sx, 0.0f, float(fbWidth_ - 1));
    // Flips y and scales points to pixels: with a 100 pixel framebuffer over a 50 point window, y
    // = 49 gives 99 - 98 = 1.
    float py = std::clamp(float(fbHeight_ - 1) - float(y) * sy, 0.0f, float(fbHeight_ - 1));
    return {px, py};
}

Vec2 PointerTranslator::TouchToPixels(float nx, float ny) const {
    nx = std::clamp(nx, 0.0f, 1.0f);
    ny = std::clamp(ny, 0.0f, 1.0f);
    return {nx * float(fbWidth_ - 1), (1.0f - ny) * float(fbHeight_ - 1)};
}

WindowEvent PointerTranslator::MouseButton(int x, int y, int button, bool down, uint32_t buttonsHeld) const {
    WindowEvent e;
    e.type = down ? WindowEventType::PointerDown : WindowEventType::PointerUp;
    e.source = PointerSource::Mouse;
    e.button = button;
    // Left, right and middle become -1, -2 and -3, which cannot collide with finger slots, since
    // those start at 0.
    e.pointerId = -1 - button;
    e.primary = button == 0;
    e.position = MouseToPixels(x, y);
    e.buttonsHeld = buttonsHeld;
    return e;
}

WindowEvent PointerTranslator::MouseMove(int x, int y, uint32_t buttonsHeld) const {
    WindowEvent e;
    e.type = WindowEventType::PointerMove;
    e.source = PointerSource::Mouse;
    e.button = -1;
    // A move shares its id with the left button.
    e.pointerId = -1;
    e.primary = true;
    e.position = MouseToPixels(x, y);
    e.buttonsHeld = buttonsHeld;
    return e;
}

int PointerTranslator::Slot(int64_t fingerId) const {
    for (int i = 0; i < kMaxFingers; ++i)
        if (fingers_[size_t(i)] == fingerId) return i;
    return -1;
}

int PointerTranslator::fingersDown() const {
    return int(std::count_if(fingers_.begin(), fingers_.end(), [](int64_t f) { return f != kNoFinger; }));
}

bool PointerTranslator::Finger(int64_t fingerId, float nx, float ny, FingerPhase phase, WindowEvent& out) {
    int slot = Slot(fingerId);
    if (phase == FingerPhase::Down) {
        if (slot >= 0) return false;
        // Free slots hold kNoFinger, so this finds the lowest free one, or -1 when all are taken.
        slot = Slot(kNoFinger);
        if (slot < 0) return false;
        // Only a finger that lands on an empty screen becomes primary; when
        // it lifts, no finger is primary until all have lifted.
        if (fingersDown() == 0) primary_ = fingerId;
        fingers_[size_t(slot)] = fingerId;
    } else if (slot < 0) {
        return false;
    }
    out = WindowEvent{};
    out.type = phase == FingerPhase::Down ? WindowEventType::PointerDown
               : phase == FingerPhase::Up ? WindowEventType::PointerUp
                                          : WindowEventType::PointerMove;
    out.source = PointerSource::Touch;
    out.button = 0;
    out.pointerId = slot;
    out.primary = primary_ == fingerId;
    out.position = TouchToPixels(nx, ny);
    // The slot is freed only after the event is filled in, so the up still carries the finger's
    // slot and primary flag.
    if (phase == FingerPhase::Up) {
        fingers_[size_t(slot)] = kNoFinger;
        if (primary_ == fingerId) primary_ = kNoFinger;
    }
    return true;
}

}  // namespace rs
