// engine/platform/window_loop.cpp
// The railshot command's window and screenshot hooks (see
// engine/io/app_hooks.h):
//   window loop  opens the window (--size, portrait 540x960 by default) and
//                its renderer, hands window events to the engine, and plays
//                frames on the real clock: poll events, one run frame (input,
//                simulation, drawing), present. While minimised no frames
//                run. At most 60 frames a second when vsync does not hold
//                the loop back.
//   screenshot   during a windowed run, the frame just drawn; after a
//                headless run, the scene as it is, drawn once offscreen
//                (EGL, no display needed). A windowed run whose window
//                cannot open fails (exit status 1) and writes no picture:
//                it has no frame to show.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/io/app_hooks.h"
#include "engine/platform/frame_timer.h"
#include "engine/platform/window.h"
#include "engine/platform/window_bridge.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_drawing.h"

namespace rs {
namespace {

constexpr double kShortestFrame = 1.0 / 60;  // seconds
constexpr auto kMinimisedNap = std::chrono::milliseconds(50);

// The window loop's renderer and drawing while it runs, for the screenshot
// hook, and whether a frame has been drawn into the window yet.
Renderer* g_windowRenderer = nullptr;
RenderSystem* g_windowDrawing = nullptr;
bool g_windowDrawn = false;

void Sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int RunWindow(RunContext& run) {
    const RunOptions& options = run.options();
    WindowDesc desc;
    desc.width = options.width;
    desc.height = options.height;
    std::string error;
    std::unique_ptr<Window> window = Window::Create(desc, error);
    if (!window) {
        run.Fail("the window cannot open: " + error + "; --headless runs without one");
        return 1;
    }
    std::unique_ptr<Renderer> renderer = Renderer::Create({}, error);
    if (!renderer) {
        run.Fail("drawing cannot start: " + error);
        return 1;
    }
    if (!renderer->fontLoaded()) Log::Warning(renderer->fontError() + "; labels are not drawn");

    WindowBridge bridge(*window);
    Engine& engine = run.engine();
    RenderSystem& drawing = engine.AddSystem(std::make_unique<RenderSystem>(*renderer));
    InstallSceneDrawing(drawing);
    drawing.AddPass(RenderSystem::Pass::Screen,
                    [](Renderer&, const CameraMatrices&) { g_windowDrawn = true; });
    g_windowRenderer = renderer.get();
    g_windowDrawing = &drawing;
    g_windowDrawn = false;

    double last = FrameTimer::Now();
    bool going = true;
    while (going) {
        window->PollEvents();
        if (window->minimized() && !engine.quitRequested()) {
            std::this_thread::sleep_for(kMinimisedNap);
            last = FrameTimer::Now();
            continue;
        }
        const double start = FrameTimer::Now();
        going = run.Frame(float(start - last));
        last = start;
        window->Present();
        Sleep(kShortestFrame - (FrameTimer::Now() - start));
    }

    g_windowRenderer = nullptr;
    g_windowDrawing = nullptr;
    drawing.Detach();  // the engine outlives this renderer
    return 0;
}

bool Screenshot(const std::string& file, std::string& error) {
    if (g_windowRenderer) {
        // A run of no frames (--frames 0) shows the scene as loaded, as a
        // headless one does.
        if (!g_windowDrawn) g_windowDrawing->Render();
        return g_windowRenderer->SaveScreenshot(file, error);
    }
    WindowDesc desc;
    desc.width = Screen::width();
    desc.height = Screen::height();
    desc.offscreen = true;
    std::unique_ptr<Window> window = Window::Create(desc, error);
    if (!window) return false;
    std::unique_ptr<Renderer> renderer = Renderer::Create({}, error);
    if (!renderer) return false;
    RenderSystem drawing(*renderer);
    InstallSceneDrawing(drawing);
    drawing.Render();
    return renderer->SaveScreenshot(file, error);
}

[[maybe_unused]] const bool kWindowLoop = SetWindowLoop(RunWindow);
[[maybe_unused]] const bool kScreenshot = SetScreenshotHook(Screenshot);

}  // namespace
}  // namespace rs
