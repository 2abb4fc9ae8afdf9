// engine/core/log.cpp
#include "engine/core/log.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace rs {
namespace {

// Writes log messages to stderr, unless that is switched off, and hands them to registered sinks.
// Rich-text tags become terminal colours or are dropped on the way to the console. The sinks and
// console settings sit in one state behind a mutex; Write copies them under the lock and delivers
// after releasing it. LogCapture is built on the same sinks and stays registered for as long as it
// lives.
struct SinkEntry {
    int id;
    LogSink sink;
};

struct LogState {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool console = true;
    bool verbose = false;
    // Asked once, when the state is first built; output redirected to a file gets plain text
    // without escape codes.
    bool consoleIsTerminal = isatty(fileno(stderr)) != 0;
};

LogState& State() {
    // Built on first use, so logging already works from another file's static initialisers.
    static LogState state;
    return state;
}

// Finds the next tag "<...>" at or after pos that is one of the rich-text
// tags we know; returns npos when there is none.
bool IsRichTag(std::string_view tag) {
    static const char* kNames[] = {"color", "/color", "b", "/b", "i", "/i", "size", "/size"};
    // "color=red" gives "color"; without '=' the find returns npos and the whole tag is the name.
    // The match is exact, so "Color" is not a known tag.
    std::string_view name = tag.substr(0, tag.find('='));
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

const char* AnsiFor(std::string_view colour) {
    if (colour == "red") return "\x1b[31m";
    if (colour == "green") return "\x1b[32m";
    if (colour == "yellow") return "\x1b[33m";
    if (colour == "blue") return "\x1b[34m";
    if (colour == "magenta") return "\x1b[35m";
    if (colour == "cyan") return "\x1b[36m";
    if (colour == "white") return "\x1b[37m";
    if (colour == "orange") return "\x1b[38;5;208m";
    // Names not listed, and hex values, come out bold.
    return "\x1b[1m";
}

// Copies the text in one pass, leaving out known tags. "<color=red>hi</color>" becomes "hi", or
// with ansi "\x1b[31mhi\x1b[0m". Bold, italic and size tags are dropped in both modes.
std::string Convert(std::string_view text, bool ansi) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                if (IsRichTag(tag)) {
                    if (ansi) {
                        if (tag.rfind("color=", 0) == 0) {
                            std::string_view c = tag.substr(6);
                            // Quotes are optional: color="red" and color=red give the same colour.
                            if (!c.empty() && c.front() == '"') c.remove_prefix(1);
                            if (!c.empty() && c.back() == '"') c.remove_suffix(1);
                            out += AnsiFor(c);
                        } else if (tag == "/color") {
                            out += "\x1b[0m";
                        }
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unclosed '<' or unknown tag lands here and only one character is copied, so a known
        // tag further on is still found: "a < <b>x</b>" gives "a < x".
        out += text[i++];
    }
    return out;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Debug: return "debug";
    }
    return "info";
}

std::string StripRichText(std::string_view text) { return Convert(text, false); }
std::string RichTextToAnsi(std::string_view text) { return Convert(text, true); }

std::string CutMiddle(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // The marker's digits depend on how much is left out: settled in a few rounds.
    size_t keep = limit > 40 ? limit - 40 : 0;
    std::string marker;
    for (int round = 0; round < 4; ++round) {
        marker = "...(" + std::to_string(text.size() - keep) + " characters left out)...";
        size_t next = limit > marker.size() ? limit - marker.size() : 0;
        if (next == keep) break;
        keep = next;
    }
    auto markerFor = [&](size_t kept) { return "...(" + std::to_string(text.size() - kept) + " characters left out)..."; };
    marker = markerFor(keep);
    while (keep > 0 && keep + marker.size() > limit) marker = markerFor(--keep);
    size_t head = (keep + 1) / 2, tail = keep - head;
    return std::string(text.substr(0, head)) + marker + std::string(text.substr(text.size() - tail));
}

namespace Log {

namespace {
void WriteRecord(LogLevel level, std::string_view text, bool quiet) {
    LogRecord record{level, std::string(text), quiet || level == LogLevel::Debug};
    std::vector<SinkEntry> sinks;
    bool console;
    bool terminal;
    {
        LogState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        sinks = s.sinks;
        console = s.console && (!record.quiet || s.verbose);
        terminal = s.consoleIsTerminal;
    }
    if (console) {
        const char* prefix = level == LogLevel::Error     ? "error: "
                             : level == LogLevel::Warning ? "warning: "
                             : level == LogLevel::Debug   ? "debug: "
                                                          : "";
        std::string line = terminal ? RichTextToAnsi(text) : StripRichText(text);
        if (line.size() + std::strlen(prefix) > kLongestConsoleLine)
            line = CutMiddle(line, kLongestConsoleLine - std::strlen(prefix));
        std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
    }
    for (auto& entry : sinks) entry.sink(record);
}
}  // namespace

void Write(LogLevel level, std::string_view text) { WriteRecord(level, text, false); }
void WriteQuiet(LogLevel level, std::string_view text) { WriteRecord(level, text, true); }

void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

int AddSink(LogSink sink) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ids start at 1 and are not reused after a removal.
    int id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void SetConsoleEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.console = enabled;
}

void SetConsoleVerbose(bool verbose) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.verbose = verbose;
}

bool ConsoleVerbose() {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.verbose;
}

}  // namespace Log

LogCapture::LogCapture() {
    // The sink holds this object's address, so the object must stay in place until its destructor
    // removes the sink.
    sink_ = Log::AddSink([this](const LogRecord& r) { records_.push_back(r); });
}
LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& r : records_)
        if (r.level == level) out.push_back(r.text);
    return out;
}
std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> out;
    for (auto& r : records_) out.push_back(r.text);
    return out;
}
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }
// Compares the whole text, tags included: "hi" does not count "<b>hi</b>", though
// ContainsSubstring finds it.
int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (auto& r : records_)
        if (r.text == text) ++n;
    return n;
}
bool LogCapture::ContainsSubstring(std::string_view text) const {
    for (auto& r : records_)
        if (r.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace rs
