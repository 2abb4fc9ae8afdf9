// game/core/debug_commands.cpp
// The designer commands of DebugTools on the command line, against the
// stored settings of --data-dir:
//   railshot debug reset-all | reset-level-data | set-level-data N
#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/io/app_hooks.h"
#include "game/core/debug_tools.h"

namespace {

int NoArguments(const rs::CommandContext& c, const char* name) {
    if (c.args.empty()) return 0;
    rs::PrintLine(stderr, "railshot: debug %s: unexpected argument '%s'\n", name, c.args[0].c_str());
    return 2;
}

[[maybe_unused]] const bool kResetAll = rs::RegisterCommand(
    "debug reset-all", "debug reset-all [--data-dir DIR]   Reset ALL! (deletes the stored \"currentLevel\")",
    [](rs::CommandContext& c) {
        if (int status = NoArguments(c, "reset-all")) return status;
        DebugTools tools;
        tools.ResetAll();
        return 0;
    });

[[maybe_unused]] const bool kResetLevelData = rs::RegisterCommand(
    "debug reset-level-data", "debug reset-level-data [--data-dir DIR]   deletes the stored \"currentLevel\"",
    [](rs::CommandContext& c) {
        if (int status = NoArguments(c, "reset-level-data")) return status;
        DebugTools tools;
        tools.ResetLevelData();
        return 0;
    });

[[maybe_unused]] const bool kSetLevelData = rs::RegisterCommand(
    "debug set-level-data", "debug set-level-data N [--data-dir DIR]   stores N as \"currentLevel\"",
    [](rs::CommandContext& c) {
        int value = 0;
        size_t used = 0;
        bool ok = c.args.size() == 1;
        if (ok) {
            try {
                value = std::stoi(c.args[0], &used);
            } catch (const std::exception&) {
                ok = false;
            }
            ok = ok && used == c.args[0].size();
        }
        if (!ok) {
            rs::PrintLine(stderr, "railshot: debug set-level-data: needs one whole number N\n");
            return 2;
        }
        DebugTools tools;
        tools.levelNumberToSet = value;
        tools.SetLevelData();
        return 0;
    });

}  // namespace
