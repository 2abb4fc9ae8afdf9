// bench/allocs/allocs_bench.cpp
// Heap allocations per frame of the game as the railshot command runs it
// (app/run.cpp: headless, fixed frames of 1/60 s, seed 1, a fresh data
// folder), and the time from process start to the first menu frame.
//
//   bench_allocs play
//     The autoplay player plays the five levels. Each frame's allocations are
//     counted from the end of the frame before to the end of this one, less
//     those the player itself makes (its end-of-frame step is counted apart:
//     a person makes none). Per screen:
//       menu   the first main menu, held for 60 + 600 frames (the player waits);
//       win    every win screen, each held for 60 + 600 frames;
//       levelK the frames level K is played, after the first 60 of each attempt
//              (its start), until its win or fail screen: at least 600 each.
//     The first 60 frames of each are warm-up and not counted.
//   bench_allocs startup [--runs K]
//     K (default 15) runs of this executable started anew, each timed from
//     just before the parent starts it (so the loading of the executable, its
//     libraries and static initialisers count) to the end of the first frame
//     of the start scene (the main menu), headless; the median, and of it the
//     part before main() and, of that, the part before the executable's own
//     static initialisers (starting the process, loading the executable and
//     its shared libraries, their initialisers).
//   --trace-allocations menu|win|levelK: a backtrace on stderr of every
//     allocation the game makes in the counted frames of that screen.
//
// Output: "bench <name> <value> <unit>" lines. --benchmark_* options are
// ignored.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/run.h"
#include "engine/core/engine.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/io/app_hooks.h"
#include "engine/io/content.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"

extern char** environ;

namespace {

constexpr int kWarmupFrames = 60;
constexpr int kHeldFrames = 600;  // counted frames of a held screen
constexpr int kLevels = 5;

int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a stretch of frames allocated.
struct Tally {
    long frames = 0;
    long allocs = 0;
    long allocatingFrames = 0;
    long botAllocs = 0;
    void Add(long game, long bot) {
        ++frames;
        allocs += game;
        allocatingFrames += game > 0 ? 1 : 0;
        botAllocs += bot;
    }
    double PerFrame() const { return frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0; }
};

struct Counts {
    Tally menu, win;
    std::array<Tally, kLevels + 1> level{};  // [1..5]
    long lastEnd = -1;   // the allocation count at the end of the frame before
    long bot = 0;        // the player's allocations in this frame
    // The screen the frames are on and how many frames it has shown.
    UIManager::State state = UIManager::State::MainMenu;
    int levelNumber = 0;
    long screenFrames = 0;
    bool started = false;  // a level has been started
    // --trace-allocations: the screen traced (its state and level), when set.
    bool tracing = false;
    UIManager::State tracedState = UIManager::State::MainMenu;
    int tracedLevel = 0;
};
Counts g;

// "menu", "win" or "levelK" as a screen; false for another name.
bool ParseScreen(const std::string& name, UIManager::State& state, int& level) {
    level = 0;
    if (name == "menu") {
        state = UIManager::State::MainMenu;
    } else if (name == "win") {
        state = UIManager::State::Win;
    } else if (name.size() == 6 && name.rfind("level", 0) == 0 && name[5] >= '1' && name[5] <= '0' + kLevels) {
        state = UIManager::State::Play;
        level = name[5] - '0';
    } else {
        return false;
    }
    return true;
}

// Whether the frame after this one is traced: it is on the traced screen
// past its warm-up.
bool TraceNext() {
    if (!g.tracing || g.screenFrames < kWarmupFrames || g.state != g.tracedState) return false;
    if (g.state == UIManager::State::Play) return g.levelNumber == g.tracedLevel;
    if (g.state == UIManager::State::MainMenu && g.started) return false;  // only the first menu counts
    // A held screen: its counted frames only (the player acts after them).
    return g.screenFrames < kWarmupFrames + kHeldFrames;
}

// The screen showing now, and the level the catalogue is on.
void CurrentScreen(UIManager::State& state, int& level) {
    rs::Ref<UIManager> ui = UIManager::Default();
    state = ui ? ui->CurState() : UIManager::State::MainMenu;
    rs::Ref<LevelManagement> catalogue = LevelManagement::Default();
    level = catalogue ? catalogue->CurrentLevelCount() : 0;
}

// Last in every frame: the frame's allocations go to the screen it ended on.
class FrameEnd : public rs::EngineSystem {
public:
    const char* name() const override { return "BenchAllocFrameEnd"; }
    rs::SystemOrder order() const override { return static_cast<rs::SystemOrder>(1000); }
    void EndFrame() override {
        const long now = rs::AllocationCount();
        if (g.tracing) rs::SetAllocationTrace(false);  // the bench's own look at the screen
        const long game = g.lastEnd < 0 ? 0 : now - g.lastEnd - g.bot;
        const long bot = g.bot;
        UIManager::State state;
        int level;
        CurrentScreen(state, level);
        if (state != g.state || (state == UIManager::State::Play && level != g.levelNumber)) {
            g.state = state;
            g.levelNumber = level;
            g.screenFrames = 0;
        }
        ++g.screenFrames;
        if (state == UIManager::State::Play) g.started = true;
        const bool counted = g.lastEnd >= 0 && g.screenFrames > kWarmupFrames;
        if (counted) {
            if (state == UIManager::State::MainMenu && !g.started && g.screenFrames <= kWarmupFrames + kHeldFrames)
                g.menu.Add(game, bot);
            else if (state == UIManager::State::Win && g.screenFrames <= kWarmupFrames + kHeldFrames)
                g.win.Add(game, bot);
            else if (state == UIManager::State::Play && level >= 1 && level <= kLevels)
                g.level[static_cast<size_t>(level)].Add(game, bot);
        }
        // The next frame is most likely on this screen: trace it when asked.
        if (g.tracing) rs::SetAllocationTrace(TraceNext());
        g.bot = 0;
        g.lastEnd = rs::AllocationCount();
    }
};

// The autoplay player, its own allocations counted apart, held on the first
// menu and on each win screen until their frames are counted.
class CountedPlayer : public rs::EngineSystem {
public:
    CountedPlayer(rs::RunContext& run, rs::app::AutoplaySettings settings)
        : bot_(std::make_unique<rs::app::Autoplayer>(&run, settings)) {}
    const char* name() const override { return "autoplay"; }
    void EndFrame() override {
        const bool held = (g.state == UIManager::State::MainMenu && !g.started) || g.state == UIManager::State::Win;
        if (held && g.screenFrames < kWarmupFrames + kHeldFrames) return;
        if (g.tracing) rs::SetAllocationTrace(false);
        const long before = rs::AllocationCount();
        bot_->EndFrame();
        g.bot += rs::AllocationCount() - before;
        if (g.tracing) rs::SetAllocationTrace(TraceNext());
    }

private:
    std::unique_ptr<rs::app::Autoplayer> bot_;
};

std::string FreshDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "railshot-bench-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("bench_allocs: mkdtemp");
        std::exit(1);
    }
    return buf.data();
}

rs::RunOptions HeadlessRun(const std::string& dataDir) {
    rs::RunOptions o;
    o.headless = true;
    o.fixedDt = 1.0f / 60.0f;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = dataDir;
    return o;
}

void PrintTally(const char* name, const Tally& t) {
    std::printf("  %s: %ld counted frames, %ld allocations in %ld of them; the player's own: %ld\n", name, t.frames,
                t.allocs, t.allocatingFrames, t.botAllocs);
    std::printf("bench %s_allocs_per_frame %.3f allocs\n", name, t.PerFrame());
}

int Play(const std::string& traced) {
    g = Counts{};
    if (!traced.empty() && !ParseScreen(traced, g.tracedState, g.tracedLevel)) {
        std::fprintf(stderr, "bench_allocs: --trace-allocations takes menu, win or level1 to level%d\n", kLevels);
        return 2;
    }
    g.tracing = !traced.empty();
    rs::AddStartupHook([](rs::Engine& engine, const rs::RunOptions&) { engine.AddSystem(std::make_unique<FrameEnd>()); });
    rs::app::AutoplaySettings settings;
    settings.print = false;
    settings.attemptSeconds = 600;  // a held win screen counts into the attempt's real time
    rs::SetAutoplayHook([settings](rs::RunContext& run) {
        run.engine().AddSystem(std::make_unique<CountedPlayer>(run, settings));
    });
    rs::RunOptions o = HeadlessRun(FreshDataDir());
    o.autoplay = true;
    o.frames = 400000;
    int status = rs::app::RunGame(o);
    rs::SetAllocationTrace(false);
    std::error_code ec;
    std::filesystem::remove_all(o.dataDir, ec);

    const rs::app::AutoplayReport& report = rs::app::LastAutoplayReport();
    for (const rs::app::LevelResult& r : report.attempts) std::printf("  autoplay %s\n", rs::app::FormatResult(r).c_str());
    if (!rs::AllocationCountSeesMalloc()) std::printf("  (operator new only: malloc is not counted in this build)\n");
    PrintTally("menu", g.menu);
    PrintTally("win", g.win);
    for (int k = 1; k <= kLevels; ++k) PrintTally(("level" + std::to_string(k)).c_str(), g.level[static_cast<size_t>(k)]);
    bool ok = status == 0 && report.finished && g.menu.frames == kHeldFrames && g.win.frames >= kHeldFrames;
    for (int k = 1; k <= kLevels; ++k) ok = ok && g.level[static_cast<size_t>(k)].frames >= kHeldFrames;
    if (!ok)
        std::fprintf(stderr, "bench_allocs: the play did not go through (status %d, %s%s)\n", status,
                     report.finished ? "all levels won" : "not all levels won: ", report.failure.c_str());
    return ok ? 0 : 1;
}

// --- start-up ---

int g_markFd = -1;
int64_t g_childMainNs = 0;
// The first of this executable's own static initialisers (the libraries'
// have run, the executable's own have not).
int64_t g_firstInitNs = 0;
__attribute__((constructor(101))) void MarkFirstInitialiser() { g_firstInitNs = MonotonicNs(); }

class FirstFrameMark : public rs::EngineSystem {
public:
    const char* name() const override { return "BenchStartupMark"; }
    rs::SystemOrder order() const override { return static_cast<rs::SystemOrder>(1000); }
    void EndFrame() override {
        if (done_) return;
        done_ = true;
        const int64_t marks[3] = {g_firstInitNs, g_childMainNs, MonotonicNs()};
        [[maybe_unused]] ssize_t w = write(g_markFd, marks, sizeof marks);
        close(g_markFd);
    }

private:
    bool done_ = false;
};

// The child: the start scene's first frame, then the run ends as the
// command's would.
int StartupChild(int fd, const std::string& dataDir) {
    g_markFd = fd;
    rs::AddStartupHook(
        [](rs::Engine& engine, const rs::RunOptions&) { engine.AddSystem(std::make_unique<FirstFrameMark>()); });
    rs::RunOptions o = HeadlessRun(dataDir);
    o.frames = 1;
    return rs::app::RunGame(o);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int Startup(const char* self, int runs) {
    std::vector<double> total, beforeMain, loading;
    for (int i = 0; i < runs; ++i) {
        std::string dataDir = FreshDataDir();
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("bench_allocs: pipe");
            return 1;
        }
        std::string fd = std::to_string(fds[1]);
        std::vector<char*> argv = {const_cast<char*>(self), const_cast<char*>("--startup-child"), fd.data(),
                                   dataDir.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Standard output and error of the child go nowhere: its info lines
        // are not the bench's.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int64_t t0 = MonotonicNs();
        int err = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (err != 0) {
            std::fprintf(stderr, "bench_allocs: cannot start %s\n", self);
            close(fds[0]);
            return 1;
        }
        int64_t marks[3] = {0, 0, 0};
        ssize_t got = 0;
        while (got < static_cast<ssize_t>(sizeof marks)) {
            ssize_t r = read(fds[0], reinterpret_cast<char*>(marks) + got, sizeof marks - static_cast<size_t>(got));
            if (r <= 0) break;
            got += r;
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        if (got != static_cast<ssize_t>(sizeof marks) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_allocs: the start-up run %d failed\n", i);
            return 1;
        }
        loading.push_back(static_cast<double>(marks[0] - t0) / 1e6);
        beforeMain.push_back(static_cast<double>(marks[1] - t0) / 1e6);
        total.push_back(static_cast<double>(marks[2] - t0) / 1e6);
    }
    std::printf("  start-up over %d runs: total min %.2f max %.2f ms\n", runs,
                *std::min_element(total.begin(), total.end()), *std::max_element(total.begin(), total.end()));
    std::printf("bench startup_total_ms %.2f ms\n", Median(total));
    std::printf("bench startup_before_main_total_ms %.2f ms\n", Median(beforeMain));
    // Of it: starting the process, loading the executable and its libraries
    // and their initialisers; the rest is the executable's own initialisers.
    std::printf("bench startup_loading_ms %.2f ms\n", Median(loading));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t mainNs = MonotonicNs();
    if (const char* env = std::getenv("RAILSHOT_CONTENT_DIR"); !env || !*env) rs::Content::SetRoot(RAILSHOT_CONTENT_DIR);
    if (argc == 4 && std::string(argv[1]) == "--startup-child") {
        g_childMainNs = mainNs;
        return StartupChild(std::atoi(argv[2]), argv[3]);
    }
    std::string mode = "all";
    std::string traced;
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_", 0) == 0) continue;
        if (a == "startup" || a == "play")
            mode = a;
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--trace-allocations" && i + 1 < argc)
            traced = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: bench_allocs [startup | play] [--runs K] [--trace-allocations menu|win|levelK]\n");
            return 2;
        }
    }
    int status = 0;
    // Start-up first: the play run's hooks must not be in the children.
    if (mode != "play") status |= Startup("/proc/self/exe", runs);
    if (mode != "startup") status |= Play(traced);
    return status;
}
