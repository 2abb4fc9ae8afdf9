// engine/ui/text.cpp
#include "engine/ui/text.h"

#include "engine/core/reflect.h"

namespace rs {

// Ties a label's fields and alignment names to their keys in files. The numbers must follow
// TextAnchor's declaration order, since HorizontalIndex and VerticalIndex split them by 3:
// LowerCenter is 7, so column 1, row 2.
RS_ENUM(TextAnchor, "TextAnchor", {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
        {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8});

RS_COMPONENT(Text, "Text") {
    t.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("richText", &Text::richText)
        .field("outlineColor", &Text::outlineColor)
        .field("outlineWidth", &Text::outlineWidth)
        .field("dropShadow", &Text::dropShadow)
        .field("raycastTarget", &Text::raycastTarget);
}

}  // namespace rs
