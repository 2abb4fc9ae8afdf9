// engine/core/text_format.cpp
#include "engine/core/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace rs {

namespace {

// libc++ has floating-point std::to_chars from version 14 on.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
constexpr bool kFloatToChars = false;
#else
constexpr bool kFloatToChars = true;
#endif

// Being a template, it never instantiates the branch not taken, so a library without a to_chars
// overload for F still compiles.
template <class F>
std::string ShortestScientific(F v) {
    if constexpr (kFloatToChars) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        if (ec != std::errc()) return "nan";
        return std::string(buf, end);
    } else {
        return detail::ShortestScientificByPrintf(v);
    }
}

// Tries 0, 1, 2, ... digits after the point and stops at the first text that parses back to v,
// which is therefore the shortest. For 1.25 it tries 1e+00 and 1.2e+00, then returns 1.25e+00.
template <class F>
std::string ScientificByPrintf(F v) {
    // Digits after the point: 8 for float and 16 for double always read back.
    constexpr int kMost = std::is_same_v<F, float> ? 8 : 16;
    char buf[64];
    for (int digits = 0;; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits, static_cast<double>(v));
        F back;
        if constexpr (std::is_same_v<F, float>)
            back = std::strtof(buf, nullptr);
        else
            back = std::strtod(buf, nullptr);
        // The cap also ends the loop for a value that never compares equal, such as NaN.
        if (back == v || digits >= kMost) return buf;
    }
}

// The shortest digits that read back as v, laid out in fixed notation when
// the decimal exponent x lies in -5 < x < fixedLimit (7 for float, 15 for
// double), else as d.dddE+XX, as the game's texts have always shown numbers.
template <class F>
std::string NumberText(F v, int fixedLimit) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    const std::string text = ShortestScientific(v);
    std::string_view sci(text);  // "-1.2345e+07"
    if (sci.find('e') == std::string_view::npos) return "NaN";
    // The sign is kept apart from the digits and put back first, so negative zero comes out as
    // "-0".
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    // For "-1.2345e+07" the digits are now 12345 and the exponent is 7; atoi accepts the plus sign
    // and leading zero.
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent > -5 && exponent < fixedLimit) {
        int n = static_cast<int>(digits.size());
        // 0.05 is digit 5 with exponent -2, so one zero goes between "0." and the 5.
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else if (exponent + 1 >= n) {
            // 100 is digit 1 with exponent 2, so 2 + 1 - 1 = 2 zeros follow.
            out += digits;
            out.append(static_cast<size_t>(exponent + 1 - n), '0');
        } else {
            // 33.333332 has exponent 1, so the point goes after two digits.
            out += digits.substr(0, static_cast<size_t>(exponent + 1));
            out += '.';
            out += digits.substr(static_cast<size_t>(exponent + 1));
        }
        return out;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    int a = std::abs(exponent);
    // The exponent shows at least two figures, as in 1E+08.
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

}  // namespace

// With limit 7, 1000000 (exponent 6) stays fixed and 10000000 turns into 1E+07.
std::string ToText(float v) { return NumberText(v, 7); }
std::string ToText(double v) { return NumberText(v, 15); }

namespace detail {

std::string ShortestScientificByPrintf(float v) { return ScientificByPrintf(v); }
std::string ShortestScientificByPrintf(double v) { return ScientificByPrintf(v); }

// One pass over format. Inserted arguments go straight to out and are not scanned again, so braces
// inside them stay as they are.
std::string FormatTexts(std::string_view format, const std::string* args, size_t count) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and no argument is
        // inserted.
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i + 1);
            std::string_view inside =
                close == std::string_view::npos ? std::string_view{} : format.substr(i + 1, close - i - 1);
            size_t index = 0;
            auto [p, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index);
            // The whole inside must be a number below count. For "{}", "{1x}" or an unclosed
            // brace, only the brace is copied here and the rest follows as plain text.
            if (!inside.empty() && ec == std::errc() && p == inside.data() + inside.size() && index < count) {
                out += args[index];
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace detail

}  // namespace rs
