// tests/engine/platform/window_test.cpp
// Opening windows and offscreen contexts, their framebuffer sizes and
// resizing, and a named display that comes up late. Each kind skips with the
// reason when it cannot be made here (offscreen needs Mesa's EGL; a window
// needs a display such as Xvfb).
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A display that is named but not up yet (an X server that resets between
// its clients refuses connections meanwhile) is waited for a while: here an
// Xvfb started a moment after the window asks for it.
TEST(Window, ANamedDisplayThatComesUpLateIsWaitedFor) {
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    // A display number nothing uses.
    int number = 0;
    for (int n = 100 + getpid() % 400; n < 1000 && !number; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0) number = n;
    }
    ASSERT_NE(number, 0);
    const std::string display = ":" + std::to_string(number);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        usleep(300 * 1000);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(xvfb, "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string saved = oldDisplay ? oldDisplay : "";
    const char* oldWayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = oldWayland ? oldWayland : "";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");

    WindowDesc desc;
    desc.width = 64;
    desc.height = 64;
    desc.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Create(desc, error);
    const bool opened = window != nullptr;
    const std::string backend = opened ? window->backend() : "";
    window.reset();

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (oldDisplay) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    if (oldWayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    EXPECT_TRUE(opened) << error;
    EXPECT_EQ(backend, "x11");
}

}  // namespace
}  // namespace rs
