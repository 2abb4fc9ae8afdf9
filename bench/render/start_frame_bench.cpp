// bench/render/start_frame_bench.cpp
// Frame time of the start scene as the window loop plays it: poll the
// window's events, one engine step (input, simulation, drawing of the 3D
// level and the menu), present. Three set-ups: a window (needs a display,
// e.g. Xvfb), offscreen (EGL, no display; Present waits for the frame), and
// headless (no drawing at all, as `railshot --headless` runs).
// Vsync is off, so the time is the work, not the wait for the screen.
// The "lit" runs add a sun to the scene (the unlit ones turn off the one a
// level brings) (a Light with its shadow map, the
// hemisphere ambient and fog), the look a finished level draws with; the
// "busy" runs add 400 props (cubes, barrels, capsules) in front of the
// camera, about what a fought level shows.
// The "level" runs play level 1 as a person would: Start pressed, then a
// finger held on the touch area so the gun fires, the ride and the first
// pack's fight in view; "level" turns the level's sun off (the flat light,
// no shadow, no fog), "level_lit" keeps it.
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

#include "engine/core/testing/alloc_counter.h"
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
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/camera/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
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

    StartScene(Mode mode, bool lit, bool busy, bool play = false) : lit_(lit) {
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
            if (busy) AddProps();
            if (lit && !play) {
                GameObject& sun = engine->scene().CreateObject("Sun", nullptr);
                sun.transform().SetRotation(Euler(50, -30, 0));
                sun.AddComponent<Light>();
            }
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

    // A 20 x 20 grid of props from 6 to 44 m ahead of the camera as the
    // first frame places it.
    void AddProps() {
        Frame();
        Camera* cam = Camera::main();
        const Vec3 eye = cam ? cam->transform().position() : Vec3(0, 1, -10);
        Vec3 ahead = cam ? cam->transform().forward() : Vec3(0, 0, 1);
        ahead.y = 0;
        ahead = Normalized(ahead);
        const Vec3 side = glm::cross(Vec3(0, 1, 0), ahead);
        const MeshKind kinds[] = {MeshKind::Cube, MeshKind::Cylinder, MeshKind::Capsule};
        for (int i = 0; i < 400; ++i) {
            GameObject& go = engine->scene().CreateObject("Prop", nullptr);
            const float along = 6 + 2 * float(i / 20), across = 2 * float(i % 20) - 19;
            go.transform().SetPosition(Vec3(eye.x, 0.5f, eye.z) + ahead * along + side * across);
            go.transform().SetLocalScale(Vec3(0.8f));
            auto& mr = go.AddComponent<MeshRenderer>();
            mr.mesh = kinds[i % 3];
            mr.color = {0.3f + 0.4f * float(i % 7) / 7, 0.5f, 0.4f, 1};
        }
    }

    // A press and release on the start button, then a touch held on the
    // touch area from the next frames on (the gun fires while it is down).
    void Play() {
        auto at = [this](const char* path) {
            GameObject* go = engine->scene().Find(path);
            return go ? Vec2(go->transform().position()) : Vec2(0, 0);
        };
        const Vec2 start = at("Start/UI/Menu/ButtonStart");
        Input::QueuePointer(0, true, start);
        Frame();
        Input::QueuePointer(0, false, start);
        Frame();
        for (int i = 0; i < 30; ++i) Frame();
        Input::QueuePointer(0, true, Vec2(float(Screen::width()) * 0.5f, float(Screen::height()) * 0.45f));
    }

    // The level's own sun off for the unlit runs (levels spawn with one).
    void Unlight() {
        if (lit_) return;
        while (!Light::enabled().empty()) Light::enabled()[0]->SetEnabled(false);
    }

    void Frame() {
        if (window) window->PollEvents();
        engine->Step(kFrameTime);
        if (window) window->Present();
        Unlight();
    }

    bool lit_ = false;
};

void StartFrame(benchmark::State& state, StartScene::Mode mode, bool lit, bool busy, bool play = false) {
    if (mode == StartScene::Mode::Window && !Window::DisplayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    StartScene scene(mode, lit, busy, play);
    if (!scene.ready()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    if (play) scene.Play();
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
        scene.Unlight();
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
    state.counters["allocs/step"] = double(allocs) / n;
    if (!scene.renderer) {
        state.SetLabel("headless " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()));
        return;
    }
    const RenderStats& stats = scene.renderer->stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["meshes"] = stats.meshes;
    state.counters["shadow_casters"] = stats.shadowCasters;
    state.counters["samples"] = scene.renderer->multisample();
    state.SetLabel(scene.window->backend() + " " + std::to_string(scene.window->width()) + "x" +
                   std::to_string(scene.window->height()) + ", " + scene.renderer->glDescription());
}

using Mode = StartScene::Mode;
BENCHMARK_CAPTURE(StartFrame, window, Mode::Window, false, false)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, offscreen, Mode::Offscreen, false, false)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, headless, Mode::Headless, false, false)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, window_lit, Mode::Window, true, false)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, offscreen_lit, Mode::Offscreen, true, false)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, window_busy, Mode::Window, false, true)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, window_busy_lit, Mode::Window, true, true)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, window_level, Mode::Window, false, false, true)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartFrame, window_level_lit, Mode::Window, true, false, true)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
