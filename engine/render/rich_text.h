// engine/render/rich_text.h
// Rich-text tags in labels and UTF-8 decoding, as text drawing reads them.
// Recognised tags: <color=NAME>, <color=#RGB>, <color=#RRGGBB>,
// <color=#RRGGBBAA> (the value may be quoted) and </color>; <b>, </b>, <i>,
// </i>, <size=N>, </size> are recognised and carry no style here. Anything
// else between < and > is not a tag and is drawn as written.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/math/math.h"

namespace rs {

// Colour names: aqua, black, blue, brown, cyan, darkblue, fuchsia, green,
// grey, gray, lightblue, lime, magenta, maroon, navy, olive, orange, purple,
// red, silver, teal, white, yellow; or a #hex value. False when unknown.
bool ParseColorValue(std::string_view value, Color& out);

struct RichTag {
    enum class Kind : uint8_t { ColorOpen, ColorClose, Plain };
    Kind kind = Kind::Plain;
    Color color;        // ColorOpen
    size_t length = 0;  // bytes from '<' to '>' inclusive
};

// Reads the tag starting at text[pos] (which must be '<'). False when the
// text there is not a recognised tag.
bool ParseRichTag(std::string_view text, size_t pos, RichTag& tag);

// Decodes one code point at text[pos] and advances pos; malformed bytes give
// U+FFFD and advance by one.
uint32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace rs
