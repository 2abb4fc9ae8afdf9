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
// In a browser page the loop is the same; between frames it hands control
// back to the page (the build runs the loop as an asynchronous function) and
// resumes at the page's next animation frame, which a hidden page does not
// get: it sleeps. The page can read the mean frame time (railshotFrameMs)
// and the mean time of a frame's own work (railshotWorkMs). A page script
// may also look at every frame (Module.railshotOnFrame, called after each
// one) and hold the game (Module.railshotHold): held, the loop plays no
// frames, as while hidden, so the frame last drawn stays on the canvas and
// the held time does not count as game time.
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

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace rs {
namespace {


// The window loop's renderer and drawing while it runs, for the screenshot
// hook, and whether a frame has been drawn into the window yet.
Renderer* g_windowRenderer = nullptr;
RenderSystem* g_windowDrawing = nullptr;
bool g_windowDrawn = false;

#ifdef __EMSCRIPTEN__
// Resolves at the page's next animation frame; the browser shows the frame
// just drawn on the way.
EM_ASYNC_JS(void, WaitForAnimationFrame, (), { await new Promise(function(r) { requestAnimationFrame(r); }); });

void Nap() { WaitForAnimationFrame(); }

bool PageHolds() { return EM_ASM_INT({ return Module["railshotHold"] ? 1 : 0; }) != 0; }

void EndFrame(double /*start*/, FrameTimer& frames, const StopWatch& work) {
    static double workSum = 0;
    workSum += work.lastMs();
    frames.Tick();
    if (frames.frames() % 60 == 0) {
        EM_ASM({ Module["railshotFrameMs"] = $0; Module["railshotWorkMs"] = $1; }, frames.meanMs(), workSum / 60);
        workSum = 0;
    }
    EM_ASM({ if (Module["railshotOnFrame"]) Module["railshotOnFrame"](); });
    WaitForAnimationFrame();
}
#else
constexpr double kShortestFrame = 1.0 / 60;  // seconds
constexpr auto kMinimisedNap = std::chrono::milliseconds(50);

void Sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Nap() { std::this_thread::sleep_for(kMinimisedNap); }

constexpr bool PageHolds() { return false; }

void EndFrame(double start, FrameTimer&, const StopWatch&) { Sleep(kShortestFrame - (FrameTimer::Now() - start)); }
#endif

int RunWindow(RunContext& run) {
    const RunOptions& options = run.options();
    WindowDesc desc;
    desc.width = options.width;
    desc.height = options.height;
    desc.fitDisplay = !options.sizeGiven;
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
    bridge.SetPauseOnFocusLoss(options.inputFile.empty() && !options.autoplay);
    Engine& engine = run.engine();
    RenderSystem& drawing = engine.AddSystem(std::make_unique<RenderSystem>(*renderer));
    InstallSceneDrawing(drawing);
    drawing.AddPass(RenderSystem::Pass::Screen,
                    [](Renderer&, const CameraMatrices&) { g_windowDrawn = true; });
    g_windowRenderer = renderer.get();
    g_windowDrawing = &drawing;
    g_windowDrawn = false;

    FrameTimer frames;
    StopWatch work;
    double last = FrameTimer::Now();
    bool going = true;
    while (going) {
        window->PollEvents();
        if ((window->minimized() || PageHolds()) && !engine.quitRequested()) {
            Nap();
            last = FrameTimer::Now();
            continue;
        }
        const double start = FrameTimer::Now();
        work.Begin();
        going = run.Frame(float(start - last));
        work.End();
        last = start;
        window->Present();
        EndFrame(start, frames, work);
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
