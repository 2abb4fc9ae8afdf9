// app/cli.h
// The options of `railshot [options]`, parsed into RunOptions. Every value
// is checked here so a run never starts on a bad argument.
#pragma once

#include <string>
#include <vector>

#include "engine/io/app_hooks.h"

namespace rs::app {

// What the first arguments asked for.
struct Parsed {
    enum What { Run, Help, ListComponents } what = Run;
    RunOptions options;
    bool verbose = false;  // --verbose: debug and quiet log lines on the console
};

// Parses everything after the program name. Returns false with `error` set
// ("unknown option '--x'") on a bad argument.
bool ParseRunArguments(const std::vector<std::string>& args, Parsed& out, std::string& error);

// Takes "--data-dir DIR" (or "--data-dir=DIR") out of a command's arguments.
// Returns false with `error` set when the value is missing.
bool TakeDataDir(std::vector<std::string>& args, std::string& dataDir, std::string& error);

std::string Usage();

}  // namespace rs::app
