// engine/core/text_format.h
// Texts of log lines and labels filled in from values, written the way the
// game's messages show them: "{0}", "{1}", ... stand for the arguments in
// order ("{{" and "}}" give a brace), numbers take their shortest exact
// decimal form (100, 0.5, 33.333332, 1E+08), flags read True or False and
// registered enumerations their value's name.
//
//   Log::Info(Format("Return null with {0} weight. Maybe weight are not assigned.", r));
//   label.text = Format("Is this progress decreasing?={0}.", decrease);  // "...=True."
//
// A placeholder whose number has no argument is kept as written.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/reflect.h"

namespace rs {

// Shortest decimal text that reads back as the same value; "NaN",
// "Infinity", "-Infinity" for the special values.
std::string ToText(float v);
std::string ToText(double v);
inline std::string ToText(bool v) { return v ? "True" : "False"; }
inline std::string ToText(std::string_view v) { return std::string(v); }
inline std::string ToText(const std::string& v) { return v; }
inline std::string ToText(const char* v) { return v ? std::string(v) : std::string(); }
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) std::string ToText(I v) {
    return std::to_string(v);
}
template <class E>
requires std::is_enum_v<E> std::string ToText(E v) { return EnumName(v); }

namespace detail {
std::string FormatTexts(std::string_view format, const std::string* args, size_t count);
// The shortest "d.ddde+XX" that reads back as v, by printf and read-back:
// what ToText uses where the standard library has no floating-point
// std::to_chars (libc++ 13, the browser build's).
std::string ShortestScientificByPrintf(float v);
std::string ShortestScientificByPrintf(double v);
}  // namespace detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return detail::FormatTexts(format, nullptr, 0);
    } else {
        const std::string texts[] = {ToText(args)...};
        return detail::FormatTexts(format, texts, sizeof...(Args));
    }
}

}  // namespace rs
