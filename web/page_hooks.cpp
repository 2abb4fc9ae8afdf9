// web/page_hooks.cpp
// What the page's script may ask of the running game, read-only:
//   railshot_dump_scene()        the scene as the --dump file has it, at any
//                                frame (the browser test reads the
//                                crosshair's place from it);
//   railshot_screen_point(path)  where the main camera shows an object, in
//                                canvas pixels with y up (the UI's own
//                                units), as "[x,y,depth]"; "" when there is
//                                no such object or no main camera. A depth
//                                of 0 or less is behind the camera.
// Before the scene loads, the engine is given the screen size the canvas
// will take (its CSS size at the device pixel ratio), so what reads the
// screen as the scene is made (the wider field of view of a tall phone)
// sees the phone's screen, not the default window size.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/io/app_hooks.h"
#include "engine/io/scene_dump.h"

namespace {
// The canvas's pixels as the page's window sizes it: its CSS size times the
// device pixel ratio (at least 1).
[[maybe_unused]] const bool kCanvasSize = rs::AddStartupHook([](rs::Engine& engine, const rs::RunOptions&) {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 || h < 1) return;
    const double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
    engine.SetScreenSize(std::max(1, int(std::lround(w * ratio))), std::max(1, int(std::lround(h * ratio))));
});
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* railshot_dump_scene() {
    static std::string text;
    text.clear();
    if (rs::Engine::Exists())
        text = rs::DumpScene(rs::Engine::Get().scene())
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* railshot_screen_point(const char* path) {
    static char text[96];
    text[0] = '\0';
    if (!path || !rs::Engine::Exists()) return text;
    const rs::GameObject* object = rs::Engine::Get().scene().FindByPath(path);
    const rs::Camera* camera = rs::Camera::main();
    if (!object || !camera) return text;
    const rs::Vec3 p = camera->WorldToScreenPoint(object->transform().position());
    std::snprintf(text, sizeof text, "[%.2f,%.2f,%.3f]", double(p.x), double(p.y), double(p.z));
    return text;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* railshot_recorded_script() {
    static std::string text;
    text.clear();
    if (rs::Engine::Exists()) {
        const rs::InputSystem* input = rs::Engine::Get().GetSystem<rs::InputSystem>();
        if (input && input->recording()) text = input->recorded().ToText();
    }
    return text.c_str();
}
