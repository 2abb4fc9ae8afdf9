// engine/render/private/shaders.h
// The renderer's GLSL programs, written in GLSL 3.30 in engine/render/shaders
// and embedded at build time (embed_shaders.cmake). The first line of each is
// its version line, which CompileShader replaces by the context's.
#pragma once

namespace rs::shaders {
extern const char* const sky_vert;        // the sky's gradient, one screen-filling triangle
extern const char* const sky_frag;
extern const char* const mesh_vert;       // lit, instanced meshes
extern const char* const mesh_frag;
extern const char* const shadow_vert;     // the sun's shadow map: depth only
extern const char* const shadow_frag;
extern const char* const billboard_vert;  // billboards and world quads
extern const char* const billboard_frag;
extern const char* const ui_vert;         // 2D images and text
extern const char* const ui_frag;
}  // namespace rs::shaders
