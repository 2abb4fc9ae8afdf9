// engine/render/gl_program.cpp
// Program building and the texture helpers the renderer's parts share.
#include <cstring>

#include "engine/render/private/gl.h"

namespace rs::gl {

namespace {

// The programs are written once, in GLSL 3.30; the first line of each is its
// version line, replaced here by the one of the context: GLSL ES 3.00 with
// default precisions on WebGL2.
#ifdef __EMSCRIPTEN__
constexpr const char* kShaderPrelude = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
constexpr int kNeededGlVersion = 30;  // OpenGL ES 3.0
#else
constexpr const char* kShaderPrelude = "#version 330 core\n";
constexpr int kNeededGlVersion = 33;
#endif

GLuint CompileShader(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    if (std::strncmp(source, "#version", 8) == 0)
        if (const char* eol = std::strchr(source, '\n')) source = eol + 1;
    const char* parts[2] = {kShaderPrelude, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

int NeededVersion() { return kNeededGlVersion; }

GLuint LinkProgram(const char* vs, const char* fs, std::string& error) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void MakeStreamArray(GLuint& vao, GLuint& vbo, GLsizei stride, std::initializer_list<VertexAttribute> attributes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (const VertexAttribute& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.components, a.type, a.normalized ? GL_TRUE : GL_FALSE, stride,
                              reinterpret_cast<void*>(a.offset));
    }
    glBindVertexArray(0);
}

void SetSampling(bool smooth) {
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint MakeTexture(int w, int h, GLint internalFormat, GLenum format, const uint8_t* pixels, bool smooth) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    SetSampling(smooth);
    return t;
}

}  // namespace rs::gl
