// engine/ui/ui_canvas.h
// Marks the top object of a hierarchy of screen controls. A screen-space
// canvas covers the whole screen (its RectTransform is sized and placed to
// it whatever its own values); a world-space canvas is a rectangle in the 3D
// scene that moves with its Transform (an enemy's health bar), drawn among
// the meshes and never pressed. Controls without a canvas above them are
// screen controls laid out against the screen.
#pragma once

#include "engine/core/component.h"

namespace rs {

class UICanvas final : public Component {
public:
    enum class RenderMode { ScreenSpace, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpace;
};

}  // namespace rs
