// engine/ui/text.h
// A text label: its text (rich-text colour tags such as <color=red>..</color>
// allowed), colour, font size in pixels and where the lines sit in its
// RectTransform's rectangle, with an optional outline or drop shadow. Labels do not take presses unless
// raycastTarget is set.
#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace rs {

// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0 left, 1 centre, 2 right.
inline int HorizontalIndex(TextAnchor a) { return static_cast<int>(a) % 3; }
// 0 upper, 1 middle, 2 lower.
inline int VerticalIndex(TextAnchor a) { return static_cast<int>(a) / 3; }

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 24;  // pixels per em
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    // An outline of outlineWidth pixels round the glyphs, so the label reads
    // over a bright sky; none while its alpha is 0. dropShadow draws it once,
    // down and to the right, instead of all round.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 2;
    bool dropShadow = false;
};

}  // namespace rs
