// tests/engine/platform/window_test.cpp
// Opening windows and offscreen contexts, their framebuffer sizes and
// resizing. Each kind skips with the reason when it cannot be made here
// (offscreen needs Mesa's EGL; a window needs a display such as Xvfb).
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace rs {
namespace {

// The order matters: the values index the backend table in the sizing test and the name table in
// KindName, so a new kind needs an entry in both. Open turns a kind into a window description, and
// the test runs once per kind.
enum class Kind { Window, OffscreenAuto, OffscreenEgl, OffscreenSdl };

// Returns null with the reason in skip when the kind cannot be made here, so the caller can skip
// instead of failing. The display is checked first, which gives a missing display its own message.
std::unique_ptr<Window> Open(Kind kind, int w, int h, std::string& skip) {
    const bool offscreen = kind != Kind::Window;
    if (!offscreen && !Window::DisplayAvailable()) {
        skip = "no display (run under xvfb-run)";
        return nullptr;
    }
    WindowDesc desc;
    desc.offscreen = offscreen;
    // Kind::Window falls through to Auto too, but with offscreen set to false.
    desc.offscreenVia = kind == Kind::OffscreenEgl   ? OffscreenVia::EglSurfaceless
                        : kind == Kind::OffscreenSdl ? OffscreenVia::SdlOffscreen
                                                     : OffscreenVia::Auto;
    desc.width = w;
    desc.height = h;
    desc.vsync = false;
    std::string error;
    auto window = Window::Create(desc, error);
    if (!window) skip = "no OpenGL context: " + error;
    return window;
}

class WindowTest : public ::testing::TestWithParam<Kind> {};

TEST_P(WindowTest, OpensAtItsSizeAndResizes) {
    std::string skip;
    const bool offscreen = GetParam() != Kind::Window;
    auto window = Open(GetParam(), 320, 480, skip);
    if (!window) GTEST_SKIP() << skip;
    EXPECT_EQ(window->offscreen(), offscreen);
    // A null entry means that the backend is not fixed for that kind, so its name only has to be
    // non-empty. OffscreenEgl has value 2 and must report "egl-surfaceless".
    const char* backends[] = {nullptr, nullptr, "egl-surfaceless", "sdl-offscreen"};
    if (const char* expected = backends[int(GetParam())]) {
        EXPECT_EQ(window->backend(), expected);
    } else {
        EXPECT_FALSE(window->backend().empty());
    }
    EXPECT_EQ(window->width(), 320);
    EXPECT_EQ(window->height(), 480);

    int events = 0;
    window->SetEventCallback([&](const WindowEvent&) { ++events; });
    window->PollEvents();
    window->Present();
    EXPECT_FALSE(window->closeRequested());
    EXPECT_FALSE(window->minimized());

    window->SetSize(200, 300);
    // The new size has to be readable straight after SetSize, with no PollEvents in between.
    EXPECT_EQ(window->width(), 200);
    EXPECT_EQ(window->height(), 300);
    window->MakeCurrent();
    window->Present();
    // A window on a display may get events from the window system at any time, so the count is
    // checked for offscreen kinds only.
    if (offscreen) {
        EXPECT_EQ(events, 0);  // nothing happens to an offscreen window
    }
}

// Replaces the numeric suffix of each test name. GoogleTest requires these names to be unique and
// made of letters, digits or underscores.
std::string KindName(const testing::TestParamInfo<Kind>& info) {
    static const char* const kNames[] = {"Window", "OffscreenAuto", "OffscreenEgl", "OffscreenSdl"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowTest,
                         ::testing::Values(Kind::Window, Kind::OffscreenAuto, Kind::OffscreenEgl,
                                           Kind::OffscreenSdl),
                         KindName);

TEST(Window, DisplayAvailableFollowsTheEnvironment) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display, so the test still runs then.
    if ((x && *x) || (wayland && *wayland))
        GTEST_SKIP() << "a display is set; the no-display case needs none";
    EXPECT_FALSE(Window::DisplayAvailable());
    std::string error;
    WindowDesc desc;
    // Create itself must refuse and fill in the error; Open's earlier display check plays no part
    // here.
    EXPECT_EQ(Window::Create(desc, error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

}  // namespace
}  // namespace rs
