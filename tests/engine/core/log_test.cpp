// tests/engine/core/log_test.cpp
// Debug and quiet lines: every sink gets them with their exact text and
// level; the console shows them only when verbose. The console is read back
// by pointing standard error at a temporary file for the test.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace rs {
namespace {

// What the console wrote while `write` ran.
template <class F>
std::string Console(F write) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string out;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
    std::fclose(file);
    return out;
}

TEST(LogTest, DebugAndQuietLinesReachTheSinksButNotAQuietConsole) {
    Log::SetConsoleEnabled(true);
    struct Case {
        bool verbose;
        const char* console;
    };
    for (Case c : {Case{false, "plain\nwarning: loud\n"},
                   Case{true, "plain\ndebug: Barrel hited\nwarning: no key\nwarning: loud\n"}}) {
        SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
        Log::SetConsoleVerbose(c.verbose);
        LogCapture capture;
        std::string shown = Console([] {
            Log::Info("plain");
            Log::Debug("Barrel hited");
            Log::WriteQuiet(LogLevel::Warning, "no key");
            Log::Warning("loud");
        });
        EXPECT_EQ(shown, c.console);
        ASSERT_EQ(capture.Records().size(), 4u);
        EXPECT_EQ(capture.Lines(LogLevel::Debug), std::vector<std::string>{"Barrel hited"});
        EXPECT_EQ(capture.Lines(LogLevel::Warning), (std::vector<std::string>{"no key", "loud"}));
        EXPECT_FALSE(capture.Records()[0].quiet);
        EXPECT_TRUE(capture.Records()[1].quiet);
        EXPECT_TRUE(capture.Records()[2].quiet);
        EXPECT_STREQ(LogLevelName(capture.Records()[1].level), "debug");
    }
    Log::SetConsoleVerbose(false);
}

}  // namespace
}  // namespace rs
