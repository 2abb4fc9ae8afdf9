// app/run.cpp
#include "app/run.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <random>

#include "app/record.h"
#include "app/watch.h"
#include "engine/core/console.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/input/input_system.h"
#include "engine/io/asset_store.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_dump.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#ifdef RAILSHOT_HAVE_rs_services
#include "engine/services/data_dir.h"
#endif

namespace rs::app {
namespace {

// Ctrl-C or a kill while a run plays: the run ends after its frame (the last
// settings stored, the trace closed), then the command ends by that signal.
volatile std::sig_atomic_t g_interrupt = 0;
extern "C" void OnInterrupt(int sig) { g_interrupt = sig; }

using Json = nlohmann::json;

// An input script of a long play session is a few hundred kilobytes.
constexpr size_t kMaxInputScriptBytes = 16u << 20;

// Indent -1 keeps the value on one line, which the trace format depends on. Invalid UTF-8 is
// replaced, since the library's default is to throw on it.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// --trace: one JSON object per line, frame/t/rt/kind first. The file appears
// at its path when the run ends (a StreamedFile): a full disk never leaves a
// short trace that reads as a whole one. Each line is written at once, so a
// killed run keeps everything up to its last event in the temporary file.
// The browser page reads its trace while the game runs, from a file system
// in memory: there it is written in place.
class TraceFile {
public:
    // Empty when open, else why not.
    std::string Open(const std::string& path) {
#ifdef __EMSCRIPTEN__
        constexpr bool kInPlace = true;
#else
        constexpr bool kInPlace = false;
#endif
        return file_.Open(path, kInPlace);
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
        file_.Write(line);
    }
    // Closes the file and puts it at its path; the first write error, or
    // empty when every line was written. A run that ends early (a bad file)
    // still leaves its trace; one that crashes leaves only the temporary file.
    std::string Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        return file_.Finish();
    }
    ~TraceFile() { Finish(); }

private:
    StreamedFile file_;
    std::mutex mutex_;
};

// Why a file cannot be written at `path`, checked before the run so that a
// bad --dump or --screenshot path is found before the work, not after it;
// empty when it can. Nothing is created or changed.
std::string CannotWrite(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "it is a folder";
        return ::access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    // Only a missing file leads on to the folder check; any other stat error is itself the reason.
    if (errno != ENOENT) return std::strerror(errno);
    size_t slash = path.rfind('/');
    // "out.json" gives ".", "/out.json" gives "/", and "a/out.json" gives "a".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(dir.c_str(), &st) != 0) return "no folder '" + dir + "'";
    if (!S_ISDIR(st.st_mode)) return "'" + dir + "' is not a folder";
    return ::access(dir.c_str(), W_OK) == 0 ? "" : "cannot make files in '" + dir + "': " + std::strerror(errno);
}

// Writes all of `text`; empty, or why not.

// Installs the trace and log sinks for the lifetime of a run.
class TraceSinks {
public:
    // With a null file the object does nothing. Otherwise both sinks capture `this`, so it must
    // stay in place until Remove has taken them out.
    explicit TraceSinks(TraceFile* file) : file_(file) {
        if (!file_) return;
        Trace::SetSink([this](std::string_view kind, Json fields) { file_->Write(kind, fields); });
        logSink_ = Log::AddSink([this](const LogRecord& r) {
            file_->Write("log", Json{{"level", LogLevelName(r.level)}, {"text", r.text}});
        });
    }
    ~TraceSinks() { Remove(); }
    // Clearing file_ makes a second call harmless, so RunGame can remove the sinks early and the
    // destructor can still run.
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

// One line of at most kLongestConsoleLine characters, however long a path it names.
void Say(const std::string& message) { PrintLine(stderr, "railshot: %s", message.c_str()); }

class Runner : public RunContext {
public:
    Runner(const RunOptions& o, Engine& e) : options_(o), engine_(e) {
        // An explicit frame count wins over seconds. With a fixed step, seconds become frames, a
        // part frame rounding up: at 0.25 s, 1 s gives 4 and 1.1 s gives 5. The 1e-6 absorbs a
        // tiny rounding excess in the division. Without a fixed step the limit stays -1 and Frame
        // compares the clock instead.
        if (o.frames >= 0)
            frameLimit_ = o.frames;
        else if (o.seconds >= 0 && o.fixedDt > 0)
            frameLimit_ = static_cast<long>(std::ceil(o.seconds / static_cast<double>(o.fixedDt) - 1e-6));
        // Counts from here on, so errors logged while the start scene loads are included. The
        // counter is atomic so that lines logged on another thread are counted without a race.
        errorSink_ = Log::AddSink([this](const LogRecord& r) {
            if (r.level == LogLevel::Error) errorLines_.fetch_add(1);
        });
    }
    ~Runner() override { Log::RemoveSink(errorSink_); }

    // --strict (headless): the first error line ends the run as failed.
    // A bad data file ends any run: its status is that of bad files.
    bool CheckData() {
        // Tested before --strict so that a bad file ends in status 2 even when it also logged an
        // error line.
        if (engine_.System<AssetStore>().badFiles() > 0) {
            badFiles_ = failed_ = done_ = true;
            return false;
        }
        if (options_.strict && options_.headless && errorLines_.load() > 0) {
            // Stays quiet if the run has already failed, so the stop is not announced twice.
            if (!failed_) Say("--strict: the run logged an error line; stopping");
            failed_ = done_ = true;
            return false;
        }
        return true;
    }
    bool badFiles() const { return badFiles_; }

    const RunOptions& options() const override { return options_; }
    Engine& engine() override { return engine_; }
    bool failed() const override { return failed_; }

    // A failed run writes no screenshot: a picture of frames that were never
    // played (the window did not open) or of a half-built scene would pass
    // for the real thing.
    void Fail(const std::string& message) override {
        // Only marks the run as over; the caller carries on, and the next Frame returns false.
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
        // A replayed session plays each frame's recorded time.
        float dt = options_.fixedDt > 0 ? options_.fixedDt : realDt;
        if (frameTimes_ && static_cast<size_t>(framesRun_) < frameTimes_->size())
            dt = (*frameTimes_)[static_cast<size_t>(framesRun_)];
        engine_.Step(dt);
        ++framesRun_;
        SceneSystem& scenes = engine_.System<SceneSystem>();
        if (!scenes.failure().empty() && !failed_) {
            failed_ = true;  // already logged by the scene system
            done_ = true;
            return false;
        }
        if (!CheckData()) return false;
        bool over = (frameLimit_ >= 0 && framesRun_ >= frameLimit_) ||
                    (frameLimit_ < 0 && options_.seconds >= 0 &&
                     engine_.time().realtime + 1e-6 >= options_.seconds) ||
                    engine_.quitRequested() || g_interrupt != 0;
        if (over) Finish();
        return !over;
    }

    // The run is over: the screenshot of the last frame, once, unless the
    // run failed.
    void Finish() {
        // Frame may have finished the run already when RunGame calls this after the window loop;
        // done_ makes the second call do nothing.
        if (done_) return;
        done_ = true;
        if (options_.screenshotFile.empty()) return;
        std::string error;
        const ScreenshotHook& shot = GetScreenshotHook();
        if (!shot) {
            Log::Error("--screenshot: no screenshot support built");
            failed_ = true;
        } else {
            bool ok = false;
            try {
                ok = shot(options_.screenshotFile, error);
            } catch (const std::bad_alloc&) {
                // Caught here so that running out of memory fails only the picture: the dump, the
                // trace and the normal shutdown still happen.
                error = "not enough memory for a picture of " + std::to_string(options_.width) + "x" +
                        std::to_string(options_.height) + " pixels";
            }
            if (!ok) {
                Log::Error("--screenshot " + options_.screenshotFile + ": " + error);
                failed_ = true;
            }
        }
    }

    bool done() const { return done_; }
    // The recorded frame times to play instead of the window's (they outlive the run).
    void PlayFrameTimes(const std::vector<float>* times) { frameTimes_ = times; }

private:
    RunOptions options_;
    const std::vector<float>* frameTimes_ = nullptr;
    // Not owned. RunGame declares the engine before the Runner, so the engine is destroyed after
    // it.
    Engine& engine_;
    // -1 means no frame limit.
    long frameLimit_ = -1;
    long framesRun_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool badFiles_ = false;
    int errorSink_ = -1;
    std::atomic<long> errorLines_{0};
};

}  // namespace

int InterruptedBy() { return g_interrupt; }

int RunGame(const RunOptions& given) {
    RunOptions o = given;
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    for (int sig : {SIGINT, SIGTERM}) ::sigaction(sig, &interrupt, nullptr);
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
            script = InputScript::Parse(ParseJsonText(ReadTextFile(o.inputFile, o.inputFile, kMaxInputScriptBytes),
                                                      o.inputFile),
                                        o.inputFile);
        } catch (const std::exception& e) {
            // "FILE: cannot read (...)" says which file it is about.
            std::string m = e.what();
            if (size_t at = m.find(": cannot read ("); at == o.inputFile.size())
                m.replace(at, 15, ": cannot read the input script (");
            Say(m);
            return 2;
        }
        TakeRecordedOptions(script, o);
    }
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--dump", o.dumpFile},
                                       std::pair<const char*, const std::string&>{"--screenshot", o.screenshotFile},
                                       std::pair<const char*, const std::string&>{"--record", o.recordFile}}) {
        if (path.empty()) continue;
        if (std::string why = CannotWrite(path); !why.empty()) {
            Say(std::string(option) + " " + path + ": cannot write the file (" + why + ")");
            return 2;
        }
    }
    TraceFile traceFile;
    if (!o.traceFile.empty()) {
        if (std::string why = traceFile.Open(o.traceFile); !why.empty()) {
            Say("--trace " + o.traceFile + ": cannot write the file (" + why + ")");
            return 2;
        }
    }
    TraceSinks sinks(o.traceFile.empty() ? nullptr : &traceFile);

    const uint32_t seed = o.seedGiven ? o.seed : o.headless ? 0u : std::random_device{}();
    Random::InitState(seed);
    DataDir::Set(o.dataDir);
    if (!PlayerPrefs::Open(o.dataDir)) return 2;
    if (!o.inputFile.empty()) TakeRecordedPrefs(script, o.dataDir);
    // Taken before the scene loads: its first frame may already store settings.
    InputScript recordingHeader;
    if (!o.recordFile.empty()) recordingHeader = RecordingHeader(o, seed);
    const std::vector<float> replayTimes = std::move(script.frameTimes);
#ifdef RAILSHOT_HAVE_rs_services
    services::SetDataDir(o.dataDir);  // the analytics log and attribution.json
#endif

    int status = 0;
    {
        // A recorded or replayed run keeps real time on the frames' clock,
        // so what waits on real time comes due in the same frame both times.
        auto engine = std::make_unique<Engine>(o.fixedDt > 0 || !o.recordFile.empty() || !replayTimes.empty());
        engine->SetScreenSize(o.width, o.height);
        engine->System<InputSystem>();
        engine->System<SceneSystem>();
        engine->System<TemplateCache>();
        engine->System<AssetStore>();
        for (auto& hook : StartupHooks()) hook(*engine, o);

        Runner run(o, *engine);
        // --watch: the content is read from a copy, taken again at each change.
        std::shared_ptr<ContentWatch> watch;
        if (o.watch && o.headless) Say("--watch: headless runs never watch; going on without it");
        if (o.watch && !o.headless) {
            std::string why;
            if (!(watch = StartContentWatch(o.dataDir, why))) {
                Say("--watch: " + why);
                sinks.Remove();
                return 2;
            }
        }
        try {
            std::string scene = o.scene;
            if (scene.empty()) {
                std::vector<std::string> names = SceneList::Names();
                if (names.empty()) throw LoadError("content/scenes.json lists no scenes");
                scene = names.front();
            }
            engine->System<SceneSystem>().LoadNow(scene);
            if (watch) AttachContentWatch(watch, *engine, scene);
        } catch (const std::exception& e) {
            Log::Error(e.what());
            sinks.Remove();
            return 2;
        }
        if (!run.CheckData() && run.badFiles()) {
            sinks.Remove();
            return 2;
        }
        if (!o.inputFile.empty()) engine->System<InputSystem>().Play(std::move(script));
        if (!replayTimes.empty()) run.PlayFrameTimes(&replayTimes);
        if (!o.recordFile.empty()) engine->System<InputSystem>().Record(std::move(recordingHeader));
        if (!o.recordFile.empty() || !o.inputFile.empty()) SettleFramesForReplay(*engine);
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

        if (!o.recordFile.empty()) {
            if (std::string why = WriteRecording(o.recordFile, engine->System<InputSystem>().recorded());
                !why.empty()) {
                Log::Error("--record " + o.recordFile + ": cannot write the file (" + why + ")");
                status = 1;
            }
        }
        if (!o.dumpFile.empty()) {
            std::string text =
                DumpScene(engine->scene()).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
            if (std::string why = WriteWholeFile(o.dumpFile, text); !why.empty()) {
                Log::Error("--dump " + o.dumpFile + ": cannot write the file (" + why + ")");
                status = 1;
            }
        }
        int failedInputs = engine->System<InputSystem>().failures();
        if (failedInputs > 0)
            Log::Error("input script " + o.inputFile + ": " + std::to_string(failedInputs) +
                       (failedInputs == 1 ? " event" : " events") + " could not be played");
        if (run.badFiles()) status = 2;
        if (status == 0 && (run.failed() || failedInputs > 0)) status = 1;
        engine->Quit();  // the last settings are stored here
        if (PlayerPrefs::writeFailed()) {
            Say("the run's progress could not be stored in '" + PlayerPrefs::filePath() + "'");
            if (status == 0) status = 1;
        }
        sinks.Remove();
    }
    if (!o.traceFile.empty()) {
        if (std::string why = traceFile.Finish(); !why.empty()) {
            Say("--trace " + o.traceFile + ": cannot write the file (" + why + ")");
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace rs::app
