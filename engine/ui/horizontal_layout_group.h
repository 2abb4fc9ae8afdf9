// engine/ui/horizontal_layout_group.h
// Places the active children of its object (those with a RectTransform and
// not destroyed during this frame) in a row, in child order from left to
// right, inside its rectangle less the padding, with `spacing` pixels
// between them; the row and each child sit in the free space as
// childAlignment says. Children keep their own sizes.
// Layout runs at the start of every frame and again after the frame's
// updates and routines, so children added or shown during a frame are in
// place before it is drawn; Layout() runs it at once.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/text.h"

namespace rs {

// Space kept free inside a rectangle's edges, in pixels.
struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class HorizontalLayoutGroup : public Component {
public:
    float spacing = 0;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void Layout();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace rs
