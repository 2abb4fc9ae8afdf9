// engine/ui/ui_canvas.h
// Marks the top object of a hierarchy of screen controls. A screen-space
// canvas covers the whole screen (its RectTransform is sized and placed to
// it whatever its own values); a world-space canvas is a rectangle in the 3D
// scene that moves with its Transform (an enemy's health bar), drawn among
// the meshes and never pressed. Controls without a canvas above them are
// screen controls laid out against the screen.
//
// A screen-space canvas with a reference resolution is laid out in units of
// that resolution: the canvas is scaled by the smaller of the screen's width
// and height ratios to it, so a layout made for the reference size fits
// whole on any screen (nothing off screen on a small or turned screen) and
// grows with a large one. Without one (zero), a canvas unit is a pixel.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rs {

class UICanvas final : public Component {
public:
    enum class RenderMode { ScreenSpace, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpace;
    Vec2 referenceResolution{0, 0};

    // Screen pixels per canvas unit for a screen of this size (1 without a
    // reference resolution, for a world-space canvas or an empty screen).
    float ScaleFactor(Vec2 screen) const;
};

}  // namespace rs
