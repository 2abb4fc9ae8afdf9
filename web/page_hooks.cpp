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
#include <emscripten.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_dump.h"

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
