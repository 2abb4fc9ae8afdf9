// app/main.cpp
// The railshot command: a run of the game (see app/run.h), --list-components,
// or a subcommand registered through engine/io/app_hooks.h ("debug show",
// "check-levels", ...).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/run.h"
#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/io/app_hooks.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_dump.h"
#ifdef RAILSHOT_HAVE_rs_services
#include "engine/services/data_dir.h"
#endif

namespace {

using rs::app::Parsed;

// Content next to an installed executable wins over the source tree the
// build came from; RAILSHOT_CONTENT_DIR wins over both.
void FindContent() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("RAILSHOT_CONTENT_DIR"); env && *env) return;
    char buf[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return;
    std::string exe(buf, static_cast<size_t>(n));
    std::string dir = exe.substr(0, exe.rfind('/'));
    // For /opt/rs/bin/railshot this tries /opt/rs/bin/content, then
    // /opt/rs/bin/../share/railshot/content. A folder counts only if it holds scenes.json; if
    // neither does, the root stays as it was.
    for (const std::string& c : {dir + "/content", dir + "/../share/railshot/content"})
        if (rs::FileExists(c + "/scenes.json")) {
            rs::Content::SetRoot(c);
            return;
        }
}

int Command(std::vector<std::string> args) {
    // Two words first ("debug show"), then one ("check-levels").
    const rs::CommandEntry* cmd = nullptr;
    size_t words = 0;
    if (args.size() >= 2 && (cmd = rs::FindCommand(args[0] + " " + args[1])))
        words = 2;
    else if ((cmd = rs::FindCommand(args[0])))
        words = 1;
    if (!cmd) {
        std::string known;
        bool group = false;
        for (auto& c : rs::Commands()) {
            if (c.name.rfind(args[0] + " ", 0) == 0) {
                group = true;
                known += (known.empty() ? "" : ", ") + c.name.substr(args[0].size() + 1);
            }
        }
        if (group && args.size() >= 2)
            rs::PrintLine(stderr, "railshot: unknown %s command '%s' (known: %s)\n", args[0].c_str(),
                          args[1].c_str(), known.c_str());
        else if (group)
            rs::PrintLine(stderr, "railshot: %s needs a command (known: %s)\n", args[0].c_str(),
                          known.c_str());
        else
            rs::PrintLine(stderr, "railshot: unknown command '%s' (railshot --help lists them)\n",
                          args[0].c_str());
        return 2;
    }
    rs::CommandContext ctx;
    ctx.args.assign(args.begin() + static_cast<long>(words), args.end());
    std::string error;
    if (!rs::app::TakeDataDir(ctx.args, ctx.dataDir, error)) {
        rs::PrintLine(stderr, "railshot: %s\n", error.c_str());
        return 2;
    }
    if (ctx.dataDir.empty()) ctx.dataDir = rs::DataDir::Default();
    rs::DataDir::Set(ctx.dataDir);
    if (!rs::PlayerPrefs::Open(ctx.dataDir)) return 2;
#ifdef RAILSHOT_HAVE_rs_services
    rs::services::SetDataDir(ctx.dataDir);
#endif
    ctx.run = [](const rs::RunOptions& o) { return rs::app::RunGame(o); };
    int status = cmd->fn(ctx);
    // A change the command could not store is a failed command (the error
    // line saying why came first).
    if (status == 0 && rs::PlayerPrefs::writeFailed()) {
        rs::PrintLine(stderr, "railshot: %s: the stored settings could not be written\n", cmd->name.c_str());
        return 1;
    }
    return status;
}

// railshot debug show: the stored settings of --data-dir.
[[maybe_unused]] const bool kDebugShow = rs::RegisterCommand(
    "debug show", "debug show [--data-dir DIR]   print the stored settings as JSON",
    [](rs::CommandContext& c) {
        if (!c.args.empty()) {
            rs::PrintLine(stderr, "railshot: debug show: unexpected argument '%s'\n", c.args[0].c_str());
            return 2;
        }
        std::printf("%s\n", rs::PlayerPrefs::ToJson().dump(2).c_str());  // a JSON document, whole
        return 0;
    });

}  // namespace

namespace {
int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    FindContent();
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') return Command(args);
    Parsed parsed;
    std::string error;
    if (!rs::app::ParseRunArguments(args, parsed, error)) {
        rs::PrintLine(stderr, "railshot: %s (railshot --help lists the options)\n", error.c_str());
        return 2;
    }
    rs::Log::SetConsoleVerbose(parsed.verbose);
    if (parsed.what == Parsed::Help) {
        rs::PrintLines(stdout, rs::app::Usage());
        return 0;
    }
    if (parsed.what == Parsed::ListComponents) {
        std::printf("%s\n", rs::DescribeRegisteredTypes().dump(2).c_str());  // a JSON document, whole
        return 0;
    }
    return rs::app::RunGame(parsed.options);
}

// A run ended by Ctrl-C or a kill ends the command by that same signal.
int EndedBySignalOr(int status) {
    if (int sig = rs::app::InterruptedBy()) {
        std::fflush(nullptr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    // Memory that cannot be had outside the per-frame boundary (a huge
    // screen, a huge file) ends the command with one line, not an abort.
    try {
        return EndedBySignalOr(Main(argc, argv));
    } catch (const std::bad_alloc&) {
        rs::PrintLine(stderr, "railshot: not enough memory for this run\n");
        return 1;
    }
}
