// engine/core/log.h
// The log: debug, info, warning and error lines. Every line goes to each
// installed sink: the console (rich-text colour tags such as <color=red>
// shown as terminal colours on a terminal, stripped otherwise), a capture
// buffer in tests, the trace file of the railshot command. Debug lines, and
// lines written as quiet, reach every sink but the console, which shows them
// only when verbose (railshot --verbose).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

enum class LogLevel { Info, Warning, Error, Debug };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error", "debug"

struct LogRecord {
    LogLevel level;
    std::string text;
    bool quiet = false;  // kept off the console unless it is verbose (always so for debug lines)
};

using LogSink = std::function<void(const LogRecord&)>;

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Developer notes ("DataGameMain Initialized"): in the trace and the
// captures with their exact text, on the console only when verbose.
void Debug(std::string_view text);
void Write(LogLevel level, std::string_view text);
// A line of any level kept off a console that is not verbose (expected
// set-up notes such as a missing service key).
void WriteQuiet(LogLevel level, std::string_view text);

// Sinks are called in the order they were added. Returns an id for RemoveSink.
int AddSink(LogSink sink);
void RemoveSink(int id);

// The console sink is installed by default; tests and headless runs may
// silence it.
void SetConsoleEnabled(bool enabled);
// Debug and quiet lines on the console too (off by default).
void SetConsoleVerbose(bool verbose);
bool ConsoleVerbose();
}  // namespace Log

// The longest line the console shows; a longer message is cut in its middle.
inline constexpr size_t kLongestConsoleLine = 400;
// `text` when at most `limit` characters; else its start and end around
// "...(N characters left out)...", the whole at most `limit` characters
// (a path 256 objects deep, a megabyte of value, still reads as one line).
std::string CutMiddle(std::string_view text, size_t limit);

// Removes <color=...>, </color>, <b>, </b>, <i>, </i>, <size=..>, </size>.
std::string StripRichText(std::string_view text);
// Turns colour tags into ANSI escapes for a terminal; other tags are removed.
std::string RichTextToAnsi(std::string_view text);

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogRecord>& Records() const { return records_; }
    // Lines of the level (all levels when unset), in order.
    std::vector<std::string> Lines(LogLevel level) const;
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;  // any level, exact line
    int Count(std::string_view text) const;
    bool ContainsSubstring(std::string_view text) const;
    void Clear() { records_.clear(); }

private:
    std::vector<LogRecord> records_;
    int sink_ = -1;
};

}  // namespace rs
