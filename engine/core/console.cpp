// engine/core/console.cpp
#include "engine/core/console.h"

#include <cstdarg>
#include <string>

#include "engine/core/log.h"

namespace rs {

void PrintLines(std::FILE* to, std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() + 1);
    while (true) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.size() > kLongestConsoleLine)
            out += CutMiddle(line, kLongestConsoleLine);
        else
            out += line;
        out += '\n';
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    std::fputs(out.c_str(), to);
}

void PrintLine(std::FILE* to, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    PrintLines(to, text);
}

}  // namespace rs
