// engine/core/console.h
// The command's own output lines (messages, tables, reports): every line
// written to the console goes through here and is at most
// kLongestConsoleLine characters, cut in its middle when longer, however
// long an argument, file name or object name it holds. JSON documents a
// command prints as its result (a file format) are written whole.
#pragma once

#include <cstdio>
#include <string_view>

namespace rs {

// Writes each line of `text` to `to` (stdout or stderr), cut as above, each
// ending in a line break.
void PrintLines(std::FILE* to, std::string_view text);
// printf-style: the formatted text through PrintLines.
void PrintLine(std::FILE* to, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace rs
