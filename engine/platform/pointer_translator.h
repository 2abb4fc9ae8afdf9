// engine/platform/pointer_translator.h
// Turns raw mouse and finger reports into pointer events: window points to
// framebuffer pixels with the origin bottom-left, touch coordinates (0..1
// from the top-left) to the same pixels, finger slots and the primary
// pointer. Kept apart from SDL so the rules can be tested without a display.
#pragma once

#include <array>
#include <cstdint>

#include "engine/platform/window.h"

namespace rs {

enum class FingerPhase : uint8_t { Down, Move, Up };

class PointerTranslator {
public:
    static constexpr int kMaxFingers = 10;

    PointerTranslator() { fingers_.fill(kNoFinger); }

    // Framebuffer pixels and window points (equal unless the display is
    // high-density).
    void SetSizes(int framebufferWidth, int framebufferHeight, int windowWidth, int windowHeight);

    // button: 0 left, 1 right, 2 middle. buttonsHeld: bit n for button n.
    WindowEvent MouseButton(int x, int y, int button, bool down, uint32_t buttonsHeld) const;
    WindowEvent MouseMove(int x, int y, uint32_t buttonsHeld) const;
    // False when the report is dropped: a finger beyond the slots, a move or
    // up of a finger that never went down, a second down of the same finger.
    bool Finger(int64_t fingerId, float nx, float ny, FingerPhase phase, WindowEvent& out);

    Vec2 MouseToPixels(int x, int y) const;
    Vec2 TouchToPixels(float nx, float ny) const;
    int fingersDown() const;

private:
    static constexpr int64_t kNoFinger = INT64_MIN;
    int Slot(int64_t fingerId) const;

    int fbWidth_ = 1, fbHeight_ = 1, winWidth_ = 1, winHeight_ = 1;
    std::array<int64_t, kMaxFingers> fingers_{};
    int64_t primary_ = kNoFinger;
};

}  // namespace rs
