// engine/io/app_hooks.cpp
// Function-local statics: registrations run from static initialisers of
// other libraries, in no fixed order.
#include "engine/io/app_hooks.h"

namespace rs {
namespace {
// Built on the first call, so a registration that runs before this file's own initialisers still
// finds a live object. The setters and getters below reach the storage only through these
// accessors.
WindowLoop& TheWindowLoop() {
    static WindowLoop loop;
    return loop;
}
ScreenshotHook& TheScreenshotHook() {
    static ScreenshotHook hook;
    return hook;
}
AutoplayHook& TheAutoplayHook() {
    static AutoplayHook hook;
    return hook;
}
std::vector<StartupHook>& TheStartupHooks() {
    static std::vector<StartupHook> hooks;
    return hooks;
}
std::vector<CommandEntry>& TheCommands() {
    static std::vector<CommandEntry> commands;
    return commands;
}
}  // namespace

bool SetWindowLoop(WindowLoop loop) {
    TheWindowLoop() = std::move(loop);
    return true;
}
// Holds an empty std::function until a loop is set; calling it in that state throws
// std::bad_function_call, so test it first.
const WindowLoop& GetWindowLoop() { return TheWindowLoop(); }

bool SetScreenshotHook(ScreenshotHook hook) {
    TheScreenshotHook() = std::move(hook);
    return true;
}
const ScreenshotHook& GetScreenshotHook() { return TheScreenshotHook(); }

bool SetAutoplayHook(AutoplayHook hook) {
    TheAutoplayHook() = std::move(hook);
    return true;
}
const AutoplayHook& GetAutoplayHook() { return TheAutoplayHook(); }

// Hooks stay in the order they were added, and adding one twice keeps it twice.
bool AddStartupHook(StartupHook hook) {
    TheStartupHooks().push_back(std::move(hook));
    return true;
}
const std::vector<StartupHook>& StartupHooks() { return TheStartupHooks(); }

bool RegisterCommand(std::string name, std::string usage, CommandFn fn) {
    // Must come before the moves below, which empty the name. Unlike the single hooks, the first
    // registration wins here.
    if (FindCommand(name)) return false;
    TheCommands().push_back({std::move(name), std::move(usage), std::move(fn)});
    return true;
}
const std::vector<CommandEntry>& Commands() { return TheCommands(); }
// Compares the whole name, so "debug" does not find "debug show". The pointer leads into the
// vector, and a later RegisterCommand may move the entries and leave it dangling.
const CommandEntry* FindCommand(const std::string& name) {
    for (auto& c : TheCommands())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace rs
