// app/cli.cpp
#include "app/cli.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/io/content.h"

namespace rs::app {
namespace {

// No real screen is wider or taller; bigger asks only for gigabytes of
// pixel memory.
constexpr long long kMaxScreenSide = 8192;
// Counts of frames are exact in a double and fit every counter up to this.
constexpr long long kMaxFrames = 1LL << 53;

// Numbers are read one way: digits only, with no space before or after
// (" 5" and "5 " are both refused).
bool Bare(const std::string& s) {
    // The empty test comes first because front() and back() need a character. The casts matter
    // because isspace is undefined for negative char values. Spaces at the front need this test,
    // since strtoll and strtod skip them silently.
    return !s.empty() && !std::isspace(static_cast<unsigned char>(s.front())) &&
           !std::isspace(static_cast<unsigned char>(s.back()));
}

// Succeeds only when the whole text is one decimal number: "12x" stops at the x and is refused. A
// leading sign is accepted, so callers check the range themselves. `out` may be overwritten even
// when the result is false.
bool ToLong(const std::string& s, long long& out) {
    if (!Bare(s)) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number look bad.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool ToDouble(const std::string& s, double& out) {
    if (!Bare(s)) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan" without an error, and isfinite refuses those. A number too
    // large for a double, such as 1e999, is already refused through errno.
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

}  // namespace

std::string Usage() {
    std::string u =
        "usage:\n"
        "  railshot [--headless] [--scene NAME|FILE] [--data-dir DIR] [--seed N]\n"
        "           [--fixed-dt SECONDS] [--frames N | --seconds S]\n"
        "           [--input FILE] [--record FILE] [--trace FILE] [--dump FILE] [--autoplay]\n"
        "           [--screenshot FILE] [--size WxH] [--strict] [--verbose] [--watch]\n"
        "  railshot --list-components\n";
    for (auto& c : Commands()) u += "  railshot " + c.usage + "\n";
    u += "\n"
         "  --headless         draw nothing, need no display; frames advance by --fixed-dt (default 1/60)\n"
         "  --scene            a name from content/scenes.json or the path of a scene file (default: index "
         "0)\n"
         "  --data-dir         stored settings and data files (default $XDG_DATA_HOME/railshot)\n"
         "  --seed             seed of the random generator (default 0 headless, else from the clock)\n"
         "  --fixed-dt         real seconds per frame, exactly\n"
         "  --frames/--seconds how long to run (headless without either: until the game quits)\n"
         "  --input            input script {\"events\": [{\"t\": 0.5, \"click\": \"ButtonStart\"}, ...]}\n"
         "  --record           the session written as an input script that --input replays exactly\n"
         "                     (its events, seed, frame times, size and the stored settings at the start)\n"
         "  --watch            in a window: a changed file under the content folder is loaded again and\n"
         "                     the level restarts with it; a file that does not load is shown, the last\n"
         "                     good one kept (headless runs never watch)\n"
         "  --trace            one JSON line per event: frame, t, rt, kind (log, spawn, destroy, prefs,\n"
         "                     analytics, timescale, scene)\n"
         "  --dump             the whole scene as JSON when the run ends\n"
         "  --screenshot       the last frame as PNG; after a headless run the scene drawn once\n"
         "                     offscreen (no display needed); a failed run writes none\n"
         "  --size             the window (or headless screen) in pixels (default 540x960, at most "
         "8192x8192)\n"
         "  --strict           a headless run ends with status 1 at the first error line\n"
         "  --verbose          debug lines and the sound libraries' own messages on the console too\n"
         "  --list-components  every registered component, record and asset type as JSON\n"
         "exit status: 0 clean run; 1 the run failed (an input event, a scene load, a screenshot);\n"
         "             2 bad arguments or bad files\n"
         "\n"
         "demo scenes (--scene NAME, in a window; each has a button to the next):\n"
         "  progress_bars_demo  screen line bars: Q empties, E fills, D raises, A lowers (held);\n"
         "                      the object bar over the model: Z lowers, C raises its health (held)\n"
         "  stage_bar_demo      the stage bar: D steps forward, A steps back\n"
         "  pooler_demo         the object pooler: spawns from pools 1, 2, 3 and the group \"cubes\" by itself\n"
         "debug keys in the game: RAILSHOT_DEBUG_KEYS=1 turns on A (win event), S (lose event), W (praise);\n"
         "  the secondary mouse button shakes the camera\n";
    return u;
}

bool ParseRunArguments(const std::vector<std::string>& args, Parsed& out, std::string& error) {
    RunOptions& o = out.options;
    bool fixedGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto flag = [&]() {
            if (inlineValue) {
                error = "option '" + arg + "' takes no value";
                return false;
            }
            return true;
        };
        auto take = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = "option '" + arg + "' needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto bad = [&](const std::string& why) {
            error = "bad value '" + ValueExcerpt(value) + "' for " + arg + ": " + why;
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            if (!flag()) return false;
            out.what = Parsed::Help;
        } else if (arg == "--list-components") {
            if (!flag()) return false;
            out.what = Parsed::ListComponents;
        } else if (arg == "--headless") {
            if (!flag()) return false;
            o.headless = true;
        } else if (arg == "--autoplay") {
            if (!flag()) return false;
            o.autoplay = true;
        } else if (arg == "--watch") {
            if (!flag()) return false;
            o.watch = true;
        } else if (arg == "--strict") {
            if (!flag()) return false;
            o.strict = true;
        } else if (arg == "--verbose") {
            if (!flag()) return false;
            out.verbose = true;
        } else if (arg == "--scene") {
            if (!take()) return false;
            if (value.empty()) return bad("expected a scene name or file");
            o.scene = value;
        } else if (arg == "--data-dir") {
            if (!take()) return false;
            if (value.empty()) return bad("expected a folder");
            o.dataDir = value;
        } else if (arg == "--seed") {
            if (!take()) return false;
            long long n = 0;
            if (!ToLong(value, n) || n < 0 || n > 0xffffffffLL)
                return bad("expected a whole number from 0 to 4294967295");
            o.seed = static_cast<uint32_t>(n);
            o.seedGiven = true;
        } else if (arg == "--fixed-dt") {
            if (!take()) return false;
            double d = 0;
            if (!ToDouble(value, d) || d <= 0 || d > 1)
                return bad("expected seconds per frame, above 0 and at most 1");
            o.fixedDt = static_cast<float>(d);
            fixedGiven = true;
        } else if (arg == "--frames") {
            if (!take()) return false;
            long long n = 0;
            if (!ToLong(value, n) || n < 0 || n > kMaxFrames)
                return bad("expected a whole number of frames, from 0 to " + std::to_string(kMaxFrames));
            o.frames = static_cast<long>(n);
        } else if (arg == "--seconds") {
            if (!take()) return false;
            double d = 0;
            if (!ToDouble(value, d) || d < 0) return bad("expected seconds, 0 or more");
            o.seconds = d;
        } else if (arg == "--input" || arg == "--record" || arg == "--trace" || arg == "--dump" ||
                   arg == "--screenshot") {
            if (!take()) return false;
            if (value.empty()) return bad("expected a file");
            (arg == "--input"    ? o.inputFile
             : arg == "--record" ? o.recordFile
             : arg == "--trace" ? o.traceFile
             : arg == "--dump"  ? o.dumpFile
                                : o.screenshotFile) = value;
        } else if (arg == "--size") {
            if (!take()) return false;
            size_t x = value.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ToLong(value.substr(0, x), w) || !ToLong(value.substr(x + 1), h) ||
                w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
                return bad("expected WIDTHxHEIGHT in pixels, such as 540x960, each at most " +
                           std::to_string(kMaxScreenSide));
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            o.sizeGiven = true;
        } else if (arg.rfind("-", 0) == 0) {
            error = "unknown option '" + ValueExcerpt(arg) + "'";
            return false;
        } else {
            error = "unexpected argument '" + ValueExcerpt(arg) + "'";
            return false;
        }
    }
    if (o.frames >= 0 && o.seconds >= 0) {
        error = "use --frames or --seconds, not both";
        return false;
    }
    o.fixedDtGiven = fixedGiven;
    if (o.headless && !fixedGiven) o.fixedDt = 1.0f / 60.0f;
    // The frame count of a --seconds run with fixed frames must fit.
    if (o.seconds >= 0 && o.fixedDt > 0 && o.seconds / static_cast<double>(o.fixedDt) > kMaxFrames) {
        error = "bad value for --seconds: at the frame time given that is more than " +
                std::to_string(kMaxFrames) + " frames";
        return false;
    }
    return true;
}

// Takes each --data-dir out of `args`, in both spellings, and leaves the other arguments in their
// order. The last one given wins, and `dataDir` is not touched when there is none. On false,
// `args` may already have lost earlier occurrences.
bool TakeDataDir(std::vector<std::string>& args, std::string& dataDir, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option '--data-dir' needs a value";
                return false;
            }
            dataDir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            // The next argument has moved into this position, so the index steps back to meet the
            // loop's increment. At position 0 it wraps around, which is well defined for an
            // unsigned type, and the increment brings it back to 0.
            --i;
        } else if (args[i].rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir=", so the rest is the folder, even when it contains
            // another '='.
            dataDir = args[i].substr(11);
            if (dataDir.empty()) {
                error = "option '--data-dir' needs a value";
                return false;
            }
            args.erase(args.begin() + static_cast<long>(i));
            --i;
        }
    }
    return true;
}

}  // namespace rs::app
