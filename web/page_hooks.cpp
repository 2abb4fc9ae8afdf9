// web/page_hooks.cpp
// What the page's script may ask of the running game: the scene as the
// --dump file has it, at any frame (the browser test reads the crosshair's
// place from it). Read-only.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/scene_dump.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* railshot_dump_scene() {
    static std::string text;
    text.clear();
    if (rs::Engine::Exists())
        text = rs::DumpScene(rs::Engine::Get().scene())
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}
