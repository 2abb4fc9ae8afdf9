// bench/render/start_frame_bench.cpp
// Frame time of the start scene as the window loop plays it: poll the
// window's events, one engine step (input, simulation, drawing of the 3D
// level and the menu), present. Three set-ups: a window (needs a display,
// e.g. Xvfb), offscreen (EGL, no display; Present waits for the frame), and
// headless (no drawing at all, as `railshot --headless` runs).
// Vsync is off, so the time is the work, not the wait for the screen.
// Each run warms up for a few frames (shaders, meshes, glyph atlas), then
// times every frame: "mean_ms" and "median_ms" per frame, and
// "allocs/step", heap allocations inside Engine::Step. That count includes
// the GL driver's: Mesa's llvmpipe allocates inside draw calls (about 40 a
// frame here, every one of them under a GL call when sampled), so compare
// it between runs on the same driver rather than expect 0. Headless, the
// count is the engine's and the game's alone, and a steady frame makes 0.
// RAILSHOT_ALLOC_TRACE=1 writes a backtrace of each allocation of the first
// timed step to stderr.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/physics/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/input/input_system.h"
#include "engine/io/app_hooks.h"
#include "engine/io/asset_store.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#include "engine/platform/frame_timer.h"
#include "engine/platform/window.h"
#include "engine/platform/window_bridge.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_drawing.h"
#include "engine/services/data_dir.h"

namespace {

using namespace rs;

constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;
constexpr float kFrameTime = 1.0f / 60;  // seconds of game time per step

// The start scene in a window or offscreen context, set up as the railshot
// command sets up a windowed run, with its stored settings in a fresh
// folder so the menu shows level 1.
struct StartScene {
    std::string error;
    std::filesystem::path data;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowBridge> bridge;
    RenderSystem* drawing = nullptr;

    enum class Mode { Window, Offscreen, Headless };

    explicit StartScene(Mode mode) {
        if (mode != Mode::Headless) {
            WindowDesc desc;
            desc.offscreen = mode == Mode::Offscreen;
            desc.vsync = false;
            window = Window::Create(desc, error);
            if (!window) return;
            renderer = Renderer::Create({}, error);
            if (!renderer) return;
        }

        data = std::filesystem::temp_directory_path() / ("railshot_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        Content::SetRoot(RAILSHOT_CONTENT_DIR);
        DataDir::Set(data.string());
        PlayerPrefs::Open(data.string());
        services::SetDataDir(data.string());
        Random::InitState(0);

        engine = std::make_unique<Engine>(true);
        if (window) bridge = std::make_unique<WindowBridge>(*window);
        engine->System<InputSystem>();
        engine->System<SceneSystem>();
        engine->System<TemplateCache>();
        engine->System<AssetStore>();
        RunOptions options;
        if (window) {
            options.width = window->width();
            options.height = window->height();
        } else {
            options.headless = true;
            engine->SetScreenSize(options.width, options.height);
        }
        for (auto& hook : StartupHooks()) hook(*engine, options);
        if (renderer) {
            drawing = &engine->AddSystem(std::make_unique<RenderSystem>(*renderer));
            InstallSceneDrawing(*drawing);
        }
        try {
            engine->System<SceneSystem>().LoadNow("start");
        } catch (const std::exception& e) {
            error = e.what();
        }
    }

    ~StartScene() {
        if (drawing) drawing->Detach();
        if (engine) engine->Quit();
        engine.reset();
        bridge.reset();
        renderer.reset();
        window.reset();
        services::SetDataDir("");
        if (!data.empty()) std::filesystem::remove_all(data);
    }

    bool ready() const { return error.empty(); }

    void Frame() {
        if (window) window->PollEvents();
        engine->Step(kFrameTime);
        if (window) window->Present();
    }
};

void StartFrame(benchmark::State& state, StartScene::Mode mode) {
    if (mode == StartScene::Mode::Window && !Window::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    StartScene scene(mode);
    if (!scene.ready()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.Frame();

    std::vector<double> ms;
    ms.reserve(kFrames);
    long allocs = 0;
    const char* trace = std::getenv("RAILSHOT_ALLOC_TRACE");
    bool tracing = trace && *trace && *trace != '0';
    for (auto _ : state) {
        const double start = FrameTimer::Now();
        if (scene.window) scene.window->PollEvents();
        if (tracing) SetAllocationTrace(true);
        const long before = AllocationCount();
        scene.engine->Step(kFrameTime);
        allocs += AllocationCount() - before;
        if (tracing) SetAllocationTrace(tracing = false);
        if (scene.window) scene.window->Present();
        ms.push_back((FrameTimer::Now() - start) * 1000.0);
    }

    std::sort(ms.begin(), ms.end());
    const double n = double(ms.size());
    state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / n;
    state.counters["median_ms"] =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(n * 0.95))];
    state.counters["worst_ms"] = ms.back();
    state.counters["allocs/step"] = AllocationCount() < 0 ? -1.0 : double(allocs) / n;
    if (!scene.renderer) {
        state.SetLabel("headless " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()));
        return;
    }
    const RenderStats& stats = scene.renderer->stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["meshes"] = stats.meshes;
    state.SetLabel(scene.window->backend() + " " + std::to_string(scene.window->width()) + "x" +
                   std::to_string(scene.window->height()) + ", " + scene.renderer->glDescription());
}

BENCHMARK_CAPTURE(StartFrame, window, StartScene::Mode::Window)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, offscreen, StartScene::Mode::Offscreen)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, headless, StartScene::Mode::Headless)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
