// engine/ui/ui_canvas.cpp
#include "engine/ui/ui_canvas.h"

#include <algorithm>

#include "engine/core/reflect.h"

namespace rs {

// Registers the canvas's render mode by name; the numbers follow the enum's declaration order.
RS_ENUM(UICanvas::RenderMode, "RenderMode", {"ScreenSpace", 0}, {"WorldSpace", 1});

float UICanvas::ScaleFactor(Vec2 screen) const {
    if (renderMode != RenderMode::ScreenSpace) return 1.0f;
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1.0f;
    if (!(screen.x > 0) || !(screen.y > 0)) return 1.0f;
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

RS_COMPONENT(UICanvas, "UICanvas") {
    t.field("renderMode", &UICanvas::renderMode).field("referenceResolution", &UICanvas::referenceResolution);
}

}  // namespace rs
