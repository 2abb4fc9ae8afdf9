// engine/render/gl_entry_points.cpp
#include "engine/render/gl_entry_points.h"

#ifndef __EMSCRIPTEN__
#include "engine/core/shared_library.h"

namespace rs {

#define RS_GL_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
RS_GL_ENTRY_POINTS(RS_GL_DEFINE_ENTRY_POINT)
#undef RS_GL_DEFINE_ENTRY_POINT

bool LoadGlEntryPoints(std::string& error) {
    // The outcome of the first attempt: empty once every entry point is there.
    static const std::string failure = [] {
        std::string why;
        SharedLibrary gl;
        if (!gl.Open("libOpenGL.so.0", why)) return why;
        bool ok = true;
#define RS_GL_RESOLVE_ENTRY_POINT(type, name) ok = ok && gl.Resolve(#name, name, why);
        RS_GL_ENTRY_POINTS(RS_GL_RESOLVE_ENTRY_POINT)
#undef RS_GL_RESOLVE_ENTRY_POINT
        return ok ? std::string() : why;
    }();
    if (failure.empty()) return true;
    error = failure;
    return false;
}

}  // namespace rs
#endif
