// engine/io/app_hooks.h
// How modules plug into the railshot command without the command knowing
// them. Each module registers from a static initialiser in its own library
// (every library is linked whole into the command), for example:
//
//   [[maybe_unused]] static const bool kWindow = rs::SetWindowLoop([](rs::RunContext& run) {
//       ... open the window; each frame: feed Input, run.Frame(dt), present ...
//       return 0;
//   });
//   [[maybe_unused]] static const bool kShow = rs::RegisterCommand("debug reset-all", "...",
//       [](rs::CommandContext& c) { ...; return 0; });
//
// Hooks (one of each; the last one set wins):
//   window loop   runs the frames of a run without --headless
//   screenshot    called at the end of the last frame of a run with --screenshot
//   autoplay      called once, after the start scene is loaded, with --autoplay
// Lists (every entry is used):
//   startup hooks called after the engine is made and before the start scene
//                 is loaded (systems to add, services to start)
//   commands      "railshot <name> [args]": "check-levels", "debug show", ...
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rs {

class Engine;

// The options of a run (see `railshot --help`).
struct RunOptions {
    bool headless = false;
    std::string scene;    // a name from the scene list or a scene file; empty: index 0
    std::string dataDir;  // stored settings and other data files
    uint32_t seed = 0;
    bool seedGiven = false;
    float fixedDt = 0;      // real seconds per frame; 0: measured frame times
    bool fixedDtGiven = false;  // --fixed-dt was given (headless runs default to 1/60)
    long frames = -1;       // frames to run; -1: no limit
    double seconds = -1;    // real seconds to run; -1: no limit
    std::string inputFile;  // --input script
    std::string recordFile;  // --record: the session written as an input script
    bool watch = false;      // --watch: reload changed content (windowed runs only)
    std::string traceFile;
    std::string dumpFile;
    std::string screenshotFile;
    int width = 540;  // screen pixels (--size); portrait by default
    int height = 960;
    bool sizeGiven = false;
    bool autoplay = false;
    bool strict = false;  // --strict: any error line ends a headless run with exit 1
};

// A run in progress, as the window loop and the autoplayer see it.
class RunContext {
public:
    virtual ~RunContext() = default;
    virtual const RunOptions& options() const = 0;
    virtual Engine& engine() = 0;
    // Plays one frame of realDt seconds (exactly --fixed-dt instead, when
    // given): the input script's due events, then Engine::Step. Returns
    // false once the run is over: --frames or --seconds reached, the game
    // asked to quit, or the run failed. Call no more frames after that.
    virtual bool Frame(float realDt) = 0;
    // Ends the run with an error line; the command exits non-zero.
    virtual void Fail(const std::string& message) = 0;
    virtual bool failed() const = 0;
};

// Runs the frames of a windowed run; returns the exit status (0 when clean).
using WindowLoop = std::function<int(RunContext&)>;
bool SetWindowLoop(WindowLoop loop);
const WindowLoop& GetWindowLoop();

// Writes the current frame to a PNG file; false with `error` set on failure.
using ScreenshotHook = std::function<bool(const std::string& file, std::string& error)>;
bool SetScreenshotHook(ScreenshotHook hook);
const ScreenshotHook& GetScreenshotHook();

// Starts the autoplayer for this run (it may call run.Fail, or ask the
// engine to quit when it is done).
using AutoplayHook = std::function<void(RunContext&)>;
bool SetAutoplayHook(AutoplayHook hook);
const AutoplayHook& GetAutoplayHook();

using StartupHook = std::function<void(Engine&, const RunOptions&)>;
bool AddStartupHook(StartupHook hook);
const std::vector<StartupHook>& StartupHooks();

// A subcommand. Before it runs, the content folder is set, --data-dir is
// taken out of the arguments and the stored settings are opened on it.
struct CommandContext {
    std::vector<std::string> args;  // the arguments after the command's words
    std::string dataDir;
    // Runs the game as `railshot [options]` would (each call a fresh engine)
    // and returns its exit status; for commands that play levels.
    std::function<int(const RunOptions&)> run;
};
using CommandFn = std::function<int(CommandContext&)>;
struct CommandEntry {
    std::string name;   // one or two words: "check-levels", "debug show"
    std::string usage;  // one line for --help: "debug set-level-data N  stores N as ..."
    CommandFn fn;
};
// False (and nothing registered) when the name is taken.
bool RegisterCommand(std::string name, std::string usage, CommandFn fn);
const std::vector<CommandEntry>& Commands();
const CommandEntry* FindCommand(const std::string& name);

}  // namespace rs
