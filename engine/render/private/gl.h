// engine/render/private/gl.h
// The renderer's parts share these: the GL entry points (gl_entry_points.h:
// libOpenGL on the desktop, loaded with the first context, which dispatches
// to the current context; WebGL2, OpenGL ES 3.0, in the browser), program
// building, stream-buffer uploads and the frame state every part reads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/math/math.h"
#include "engine/render/gl_entry_points.h"
#include "engine/render/renderer.h"

namespace rs::gl {

// The context version the programs need: 33 (OpenGL 3.3 core) on the
// desktop, 30 (OpenGL ES 3.0) in the browser.
int NeededVersion();
// Compiles and links a program from two sources written in GLSL 3.30; each
// one's version line is replaced by the context's. 0 and `error` set on
// failure.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// Uploads `count` vertices into a stream buffer, growing it when needed.
template <class V>
void Upload(GLuint vbo, size_t& capacity, const V* data, size_t count) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (count > capacity) {
        capacity = std::max(count, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(V)), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for the last draw.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(V)), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(V)), data);
}

// One attribute of a vertex in a stream buffer.
struct VertexAttribute {
    GLuint location;
    GLint components;
    GLenum type;
    bool normalized;  // bytes read as 0..1
    size_t offset;    // bytes into the vertex
};
// A new vertex array over a new stream buffer of `stride`-byte vertices
// with these attributes; no array is left bound.
void MakeStreamArray(GLuint& vao, GLuint& vbo, GLsizei stride, std::initializer_list<VertexAttribute> attributes);

inline uint8_t ToByte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// Filtering and edge clamping of the bound 2D texture.
void SetSampling(bool smooth);
// A new 2D texture of `pixels` (rows bottom-up), left bound.
GLuint MakeTexture(int w, int h, GLint internalFormat, GLenum format, const uint8_t* pixels, bool smooth);

}  // namespace rs::gl

namespace rs {

// What a frame has set so far, read by every part; each part adds its draws
// to `stats`.
struct FrameState {
    int width = 1, height = 1;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};  // with `eye`, brought up to date before 3D draws
    Vec3 eye{0, 0, 0};
    DirectionalLight light;
    Fog fog;
    RenderStats stats;
};

}  // namespace rs
