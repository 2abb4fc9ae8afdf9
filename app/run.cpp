// app/run.cpp
#include "app/run.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/input/input_system.h"
#include "engine/io/asset_store.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_dump.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#ifdef RAILSHOT_HAVE_rs_services
#include "engine/services/data_dir.h"
#endif

namespace rs::app {
namespace {

using Json = nlohmann::json;

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// --trace: one JSON object per line, frame/t/rt/kind first. Each line is
// flushed, so a killed run keeps everything up to its last event.
class TraceFile {
public:
    ~TraceFile() { Close(); }
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "w");
        return file_ != nullptr;
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
    void Write(std::string_view kind, const Json& fields) {
        long frame = 0;
        double t = 0, rt = 0;
        if (Engine::Exists()) {
            const TimeState& ts = Engine::Get().time();
            frame = ts.frameCount;
            t = ts.inFixedStep ? ts.fixedTime : ts.time;
            rt = ts.realtime;
        }
        std::string line = "{\"frame\":" + std::to_string(frame) + ",\"t\":" + Dump(t) +
                           ",\"rt\":" + Dump(rt) + ",\"kind\":" + Dump(std::string(kind));
        if (fields.is_object())
            for (auto& [k, v] : fields.items()) line += "," + Dump(k) + ":" + Dump(v);
        line += "}\n";
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_) return;
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

// Installs the trace and log sinks for the lifetime of a run.
class TraceSinks {
public:
    explicit TraceSinks(TraceFile* file) : file_(file) {
        if (!file_) return;
        Trace::SetSink([this](std::string_view kind, Json fields) { file_->Write(kind, fields); });
        logSink_ = Log::AddSink([this](const LogRecord& r) {
            file_->Write("log", Json{{"level", LogLevelName(r.level)}, {"text", r.text}});
        });
    }
    ~TraceSinks() { Remove(); }
    void Remove() {
        if (!file_) return;
        Trace::SetSink({});
        Log::RemoveSink(logSink_);
        file_ = nullptr;
    }

private:
    TraceFile* file_;
    int logSink_ = -1;
};

class Runner : public RunContext {
public:
    Runner(const RunOptions& o, Engine& e) : options_(o), engine_(e) {
        if (o.frames >= 0)
            frameLimit_ = o.frames;
        else if (o.seconds >= 0 && o.fixedDt > 0)
            frameLimit_ = static_cast<long>(std::ceil(o.seconds / static_cast<double>(o.fixedDt) - 1e-6));
    }

    const RunOptions& options() const override { return options_; }
    Engine& engine() override { return engine_; }
    bool failed() const override { return failed_; }

    // A failed run writes no screenshot: a picture of frames that were never
    // played (the window did not open) or of a half-built scene would pass
    // for the real thing.
    void Fail(const std::string& message) override {
        Log::Error(message);
        failed_ = true;
        done_ = true;
    }

    bool Frame(float realDt) override {
        if (done_) return false;
        if (frameLimit_ == 0) {
            Finish();
            return false;
        }
        engine_.Step(options_.fixedDt > 0 ? options_.fixedDt : realDt);
        ++framesRun_;
        SceneSystem& scenes = engine_.System<SceneSystem>();
        if (!scenes.failure().empty() && !failed_) {
            failed_ = true;  // already logged by the scene system
            done_ = true;
            return false;
        }
        bool over = (frameLimit_ >= 0 && framesRun_ >= frameLimit_) ||
                    (frameLimit_ < 0 && options_.seconds >= 0 &&
                     engine_.time().realtime + 1e-6 >= options_.seconds) ||
                    engine_.quitRequested();
        if (over) Finish();
        return !over;
    }

    // The run is over: the screenshot of the last frame, once, unless the
    // run failed.
    void Finish() {
        if (done_) return;
        done_ = true;
        if (options_.screenshotFile.empty()) return;
        std::string error;
        const ScreenshotHook& shot = GetScreenshotHook();
        if (!shot) {
            Log::Error("--screenshot: no screenshot support built");
            failed_ = true;
        } else if (!shot(options_.screenshotFile, error)) {
            Log::Error("--screenshot " + options_.screenshotFile + ": " + error);
            failed_ = true;
        }
    }

    bool done() const { return done_; }

private:
    RunOptions options_;
    Engine& engine_;
    long frameLimit_ = -1;
    long framesRun_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

void Say(const std::string& message) { std::fprintf(stderr, "railshot: %s\n", message.c_str()); }

}  // namespace

int RunGame(const RunOptions& given) {
    RunOptions o = given;
    if (o.dataDir.empty()) o.dataDir = DataDir::Default();
    if (!o.headless && !GetWindowLoop()) {
        Say("no window support built (run with --headless)");
        return 2;
    }
    if (!o.screenshotFile.empty() && !GetScreenshotHook()) {
        Say(std::string("--screenshot: no screenshot support built") +
            (o.headless ? " for headless runs" : ""));
        return 2;
    }
    InputScript script;
    if (!o.inputFile.empty()) {
        try {
            script = InputScript::Load(o.inputFile);
        } catch (const std::exception& e) {
            Say(e.what());
            return 2;
        }
    }
    TraceFile traceFile;
    if (!o.traceFile.empty() && !traceFile.Open(o.traceFile)) {
        Say("--trace " + o.traceFile + ": cannot write the file");
        return 2;
    }
    TraceSinks sinks(o.traceFile.empty() ? nullptr : &traceFile);

    Random::InitState(o.seedGiven ? o.seed : o.headless ? 0u : std::random_device{}());
    DataDir::Set(o.dataDir);
    if (!PlayerPrefs::Open(o.dataDir)) return 2;
#ifdef RAILSHOT_HAVE_rs_services
    services::SetDataDir(o.dataDir);  // the analytics log and attribution.json
#endif

    int status = 0;
    {
        auto engine = std::make_unique<Engine>(o.fixedDt > 0);
        engine->SetScreenSize(o.width, o.height);
        engine->System<InputSystem>();
        engine->System<SceneSystem>();
        engine->System<TemplateCache>();
        engine->System<AssetStore>();
        for (auto& hook : StartupHooks()) hook(*engine, o);

        Runner run(o, *engine);
        try {
            std::string scene = o.scene;
            if (scene.empty()) {
                std::vector<std::string> names = SceneList::Names();
                if (names.empty()) throw LoadError("content/scenes.json lists no scenes");
                scene = names.front();
            }
            engine->System<SceneSystem>().LoadNow(scene);
        } catch (const std::exception& e) {
            Log::Error(e.what());
            sinks.Remove();
            return 2;
        }
        if (!o.inputFile.empty()) engine->System<InputSystem>().Play(std::move(script));
        if (o.autoplay) {
            if (const AutoplayHook& autoplay = GetAutoplayHook())
                autoplay(run);
            else
                Log::Warning("--autoplay: no autoplayer is built; the run goes on without one");
        }

        if (o.headless) {
            while (run.Frame(o.fixedDt)) {
            }
        } else {
            status = GetWindowLoop()(run);
            run.Finish();
        }

        if (!o.dumpFile.empty()) {
            std::FILE* f = std::fopen(o.dumpFile.c_str(), "w");
            if (!f) {
                Log::Error("--dump " + o.dumpFile + ": cannot write the file");
                status = 2;
            } else {
                std::string text =
                    DumpScene(engine->scene()).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
                std::fputs(text.c_str(), f);
                std::fclose(f);
            }
        }
        int failedInputs = engine->System<InputSystem>().failures();
        if (failedInputs > 0)
            Log::Error("input script " + o.inputFile + ": " + std::to_string(failedInputs) +
                       (failedInputs == 1 ? " event" : " events") + " could not be played");
        if (status == 0 && (run.failed() || failedInputs > 0)) status = 1;
        engine->Quit();
        sinks.Remove();
    }
    return status;
}

}  // namespace rs::app
