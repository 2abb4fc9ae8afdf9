// engine/render/rich_text.cpp
#include "engine/render/rich_text.h"

#include <array>
#include <cctype>

namespace rs {

namespace {

// Reads the markup and the characters of label text, working on string views and keeping no state
// between calls. ParseRichTag cuts out what lies between the angle brackets and matches it against
// the known tags, handing a colour tag's value to ParseColorValue. That function turns hex digits
// or a name from the table into one packed number, red in the top byte and alpha in the lowest,
// which FromRgba splits into floats. DecodeUtf8 stands apart from the tag code and reads one
// character at a time, moving the caller's position forward on every call.
struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};

// The colour names labels use, with their usual web values.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"aqua", 0x00ffffff},    {"black", 0x000000ff},    {"blue", 0x0000ffff},      {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},    {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff},   {"green", 0x008000ff},
    {"grey", 0x808080ff},    {"gray", 0x808080ff},     {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},   {"navy", 0x000080ff},      {"olive", 0x808000ff},
    {"orange", 0xffa500ff},  {"purple", 0x800080ff},   {"red", 0xff0000ff},       {"silver", 0xc0c0c0ff},
    {"teal", 0x008080ff},    {"white", 0xffffffff},    {"yellow", 0xffff00ff},
}};

// Gives -1 for a character that is no hex digit, so the result must be tested before it is
// converted to unsigned.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Color FromRgba(uint32_t v) {
    return {float((v >> 24) & 0xff) / 255.0f, float((v >> 16) & 0xff) / 255.0f,
            float((v >> 8) & 0xff) / 255.0f, float(v & 0xff) / 255.0f};
}

// The text is only checked, not converted: "12.5" passes, while "-5" and "12px" fail on their
// first other character.
bool IsNumber(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

}  // namespace

bool ParseColorValue(std::string_view value, Color& out) {
    // Needs two characters so that a lone quote is not taken as both ends; an empty quoted value
    // is refused just below.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.empty()) return false;
    if (value[0] == '#') {
        std::string_view hex = value.substr(1);
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
        uint32_t digits[8] = {};
        for (size_t i = 0; i < hex.size(); ++i) {
            int d = HexDigit(hex[i]);
            if (d < 0) return false;
            digits[i] = uint32_t(d);
        }
        uint32_t rgba = 0;
        if (hex.size() <= 4) {  // #RGB / #RGBA: each digit doubled
            for (size_t i = 0; i < 4; ++i) {
                // A missing alpha digit counts as f, which is opaque: #f80 gives ff, 88, 00, ff.
                uint32_t d = i < hex.size() ? digits[i] : 0xf;
                rgba = (rgba << 8) | (d << 4) | d;
            }
        } else {
            // Eight shifts of four bits fill the number, so #ff8800 becomes 0xff8800ff.
            for (size_t i = 0; i < 8; ++i) rgba = (rgba << 4) | (i < hex.size() ? digits[i] : 0xf);
        }
        out = FromRgba(rgba);
        return true;
    }
    for (const NamedColor& c : kNamedColors) {
        if (EqualsIgnoreCase(value, c.name)) {
            out = FromRgba(c.rgba);
            return true;
        }
    }
    return false;
}

bool ParseRichTag(std::string_view text, size_t pos, RichTag& tag) {
    if (pos >= text.size() || text[pos] != '<') return false;
    size_t end = text.find('>', pos + 1);
    if (end == std::string_view::npos) return false;
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    // Set before the tag is recognised, so it means something only when the result is true. For
    // "<b>" at 0, end is 2 and the length 3.
    tag.length = end - pos + 1;
    if (body == "/color") {
        tag.kind = RichTag::Kind::ColorClose;
        return true;
    }
    if (body == "b" || body == "/b" || body == "i" || body == "/i" || body == "/size") {
        tag.kind = RichTag::Kind::Plain;
        return true;
    }
    auto valueOf = [&](std::string_view name) -> std::string_view {
        // Asks for at least one character after the equals sign, so an empty result can stand for
        // both "other tag" and "no value".
        if (body.size() > name.size() + 1 && body.substr(0, name.size()) == name && body[name.size()] == '=')
            return body.substr(name.size() + 1);
        return {};
    };
    if (std::string_view v = valueOf("color"); !v.empty()) {
        if (!ParseColorValue(v, tag.color)) return false;
        tag.kind = RichTag::Kind::ColorOpen;
        return true;
    }
    if (std::string_view v = valueOf("size"); !v.empty()) {
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (!IsNumber(v)) return false;
        tag.kind = RichTag::Kind::Plain;
        return true;
    }
    return false;
}

// The caller must keep pos below text.size(), as the first byte is read unchecked. For E2 82 AC
// the lead byte gives 2, the next makes it 0x82 and the last 0x20AC.
uint32_t DecodeUtf8(std::string_view text, size_t& pos) {
    constexpr uint32_t kReplacement = 0xFFFD;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + size_t(extra) >= text.size()) {  // cut off at the end
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = byte(pos + size_t(i));
        if ((cc & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so the byte that broke the sequence is read afresh:
            // C3 41 gives U+FFFD, then "A".
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are malformed.
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += size_t(extra) + 1;
    return cp;
}

}  // namespace rs
