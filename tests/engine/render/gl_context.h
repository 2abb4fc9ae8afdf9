// tests/engine/render/gl_context.h
// One window and renderer per kind (offscreen, or a window on the display)
// shared by the drawing tests of this executable: making one costs ~50 ms.
// A kind that cannot be made here carries the reason to skip with.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"

#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace rs::test {

constexpr int kW = 540;
constexpr int kH = 960;

struct GlContext {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string skipReason;
    ~GlContext() {
        if (window) window->MakeCurrent();  // the renderer frees its GL objects in its own context
        renderer.reset();
    }
};

inline GlContext& SharedGlContext(bool offscreen) {
    static GlContext contexts[2];
    GlContext& c = contexts[offscreen ? 1 : 0];
    if (c.renderer || !c.skipReason.empty()) return c;
    if (!offscreen && !Window::DisplayAvailable()) {
        c.skipReason = "no display (run under xvfb-run)";
        return c;
    }
    WindowDesc desc;
    desc.width = kW;
    desc.height = kH;
    desc.offscreen = offscreen;
    desc.vsync = false;
    std::string error;
    c.window = Window::Create(desc, error);
    if (!c.window) {
        c.skipReason = "no OpenGL context: " + error;
        return c;
    }
    c.renderer = Renderer::Create({}, error);
    if (!c.renderer) c.skipReason = "renderer could not start: " + error;
    return c;
}

struct Rgb {
    int r, g, b;
};

// (x, y) from the bottom-left corner in a top-row-first RGBA image of kW x kH.
inline Rgb PixelAt(const std::vector<uint8_t>& rgba, int x, int y) {
    size_t i = (size_t(kH - 1 - y) * kW + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

inline bool Near(Rgb a, Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline Rgb ToRgb(const Color& c) {
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}

// The tests' camera: 5 m behind the origin looking along +Z, 60 degrees
// vertical field of view, so a metre at the origin is this many pixels.
inline const float kPxPerMetre = (kH / 2.0f) / (std::tan(30 * kDeg2Rad) * 5);
inline int Px(float metres) { return int(std::lround(metres * kPxPerMetre)); }

// A drawing test on the shared context (offscreen first, then a window) with
// a fresh engine per test. Derived fixtures call SceneFrameTest::SetUp() and
// return when IsSkipped(); Frame() steps one frame and reads its pixels.
class SceneFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlContext* c = &SharedGlContext(true);
        if (!c->renderer) c = &SharedGlContext(false);
        if (!c->renderer) GTEST_SKIP() << c->skipReason;
        c->window->MakeCurrent();
        renderer_ = c->renderer.get();
        harness_ = std::make_unique<Harness>();
        Screen::SetSize(kW, kH);  // the screen size is the engine's
    }

    void Frame() {
        harness_->Step();
        int w = 0, h = 0;
        ASSERT_TRUE(renderer_->ReadPixels(pixels_, w, h));
    }
    Rgb At(int x, int y) const { return PixelAt(pixels_, x, y); }

    Renderer* renderer_ = nullptr;
    std::unique_ptr<Harness> harness_;
    std::vector<uint8_t> pixels_;
};

}  // namespace rs::test
