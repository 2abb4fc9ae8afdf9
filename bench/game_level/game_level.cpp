// bench/game_level/game_level.cpp
// The game as the railshot command runs it (app/run.cpp: headless, fixed
// frame time of 1/60 s, a fresh data folder), with two timing systems in
// the engine's frame: one first in the frame, one last.
//
//   bench_game_level startup
//     Time from main() to the end of the first frame of the start scene
//     (the main menu shown), and the resident memory then. The time before
//     main() (loading the executable) is printed apart, from the kernel's
//     process start time, which it keeps in 10 ms ticks.
//   bench_game_level level [--frames N]
//     Level 1 fought by the autoplay player (railshot --autoplay: it clicks
//     Start, aims at the enemies' heads, fires and takes cover to reload)
//     until it is won, or N frames (default 7200, two minutes of game time).
//     Mean, median and 99th percentile of the frame cost over every frame
//     after the first (the start scene's load), the peak resident memory of
//     the process, and how the attempt went.
//
// Output: "bench <name> <value> <unit>" lines. --benchmark_* options are
// ignored.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/run.h"
#include "engine/core/engine.h"
#include "engine/io/app_hooks.h"
#include "engine/io/content.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_mainStart = Clock::now();

struct Frames {
    Clock::time_point start;
    std::vector<double> ms;
    double firstFrameEndMs = -1;  // since main()
    long firstFrameRssKb = -1;
};
Frames g_frames;
double g_beforeMainMs = -1;

long StatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
    return -1;
}

// Milliseconds from the kernel's start of this process to now (10 ms ticks).
double SinceProcessStartMs() {
    std::ifstream f("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        rest >> field;
        if (i == 22) break;
    }
    double startTicks = std::atof(field.c_str());
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    double nowMs = static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class FrameBegin : public rs::EngineSystem {
public:
    const char* name() const override { return "BenchFrameBegin"; }
    rs::SystemOrder order() const override { return static_cast<rs::SystemOrder>(-1000); }
    void PreFrame() override { g_frames.start = Clock::now(); }
};

class FrameEnd : public rs::EngineSystem {
public:
    const char* name() const override { return "BenchFrameEnd"; }
    rs::SystemOrder order() const override { return static_cast<rs::SystemOrder>(1000); }
    void EndFrame() override {
        Clock::time_point now = Clock::now();
        g_frames.ms.push_back(std::chrono::duration<double, std::milli>(now - g_frames.start).count());
        if (g_frames.firstFrameEndMs < 0) {
            g_frames.firstFrameEndMs = std::chrono::duration<double, std::milli>(now - g_mainStart).count();
            g_frames.firstFrameRssKb = StatusKb("VmRSS:");
        }
    }
};

std::string FreshDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "railshot-bench-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("bench_game_level: mkdtemp");
        std::exit(1);
    }
    return buf.data();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// One run of the game; prints its figures. False when the run failed.
bool Play(const std::string& mode, long frames) {
    g_frames = Frames{};
    rs::RunOptions o;
    o.headless = true;
    o.fixedDt = 1.0f / 60.0f;
    o.seed = 1;
    o.seedGiven = true;
    o.dataDir = FreshDataDir();
    if (mode == "startup") {
        o.frames = 1;
    } else {
        o.frames = frames;
        o.autoplay = true;
        rs::app::AutoplaySettings play;
        play.levels = 1;
        play.print = false;
        rs::app::SetAutoplaySettings(play);
    }
    g_frames.ms.reserve(static_cast<size_t>(std::max(o.frames, 1L)) + 8);
    int status = rs::app::RunGame(o);
    std::error_code ec;
    std::filesystem::remove_all(o.dataDir, ec);
    if (status != 0) std::fprintf(stderr, "bench_game_level: the run ended with status %d\n", status);

    if (mode == "startup") {
        std::printf("bench startup_ms %.2f ms\n", g_frames.firstFrameEndMs);
        std::printf("bench startup_before_main_ms %.0f ms\n", g_beforeMainMs);
        std::printf("bench startup_rss %.1f MiB\n", static_cast<double>(g_frames.firstFrameRssKb) / 1024.0);
    } else {
        size_t skip = 1;
        if (g_frames.ms.size() <= skip + 1) {
            std::fprintf(stderr, "bench_game_level: only %zu frames ran\n", g_frames.ms.size());
            return false;
        }
        std::vector<double> fought(g_frames.ms.begin() + static_cast<long>(skip), g_frames.ms.end());
        double sum = 0;
        for (double m : fought) sum += m;
        std::printf("bench level1_frames %zu frames\n", fought.size());
        std::printf("bench level1_frame_mean %.4f ms\n", sum / static_cast<double>(fought.size()));
        std::printf("bench level1_frame_median %.4f ms\n", Percentile(fought, 0.5));
        std::printf("bench level1_frame_p99 %.4f ms\n", Percentile(fought, 0.99));
        std::printf("bench level1_peak_rss %.1f MiB\n", static_cast<double>(StatusKb("VmHWM:")) / 1024.0);
        const rs::app::AutoplayReport& report = rs::app::LastAutoplayReport();
        for (const rs::app::LevelResult& r : report.attempts)
            std::printf("  autoplay %s\n", rs::app::FormatResult(r).c_str());
        if (!report.finished)
            std::printf("  autoplay did not win level 1 in %ld frames%s%s\n", frames, report.failure.empty() ? "" : ": ",
                        report.failure.c_str());
        std::printf("bench level1_won %d levels\n", report.finished ? 1 : 0);
    }
    return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_beforeMainMs = SinceProcessStartMs() -
                     std::chrono::duration<double, std::milli>(Clock::now() - g_mainStart).count();
    std::string mode = "all";
    long frames = 7200;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_", 0) == 0) continue;
        if (a == "startup" || a == "level")
            mode = a;
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(120L, std::atol(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_game_level [startup | level] [--frames N]\n");
            return 2;
        }
    }
    if (const char* env = std::getenv("RAILSHOT_CONTENT_DIR"); !env || !*env) rs::Content::SetRoot(RAILSHOT_CONTENT_DIR);

    rs::AddStartupHook([](rs::Engine& engine, const rs::RunOptions&) {
        engine.AddSystem(std::make_unique<FrameBegin>());
        engine.AddSystem(std::make_unique<FrameEnd>());
    });

    bool ok = true;
    if (mode != "level") ok = Play("startup", 1) && ok;
    if (mode != "startup") ok = Play("level", frames) && ok;
    return ok ? 0 : 1;
}
