// engine/ui/ui_canvas.cpp
#include "engine/ui/ui_canvas.h"

#include "engine/core/reflect.h"

namespace rs {

// Registers the canvas's render mode by name; the numbers follow the enum's declaration order.
RS_ENUM(UICanvas::RenderMode, "RenderMode", {"ScreenSpace", 0}, {"WorldSpace", 1});

RS_COMPONENT(UICanvas, "UICanvas") { t.field("renderMode", &UICanvas::renderMode); }

}  // namespace rs
