// engine/render/private/shadow_pass.h
// The sun's shadow map: a depth texture compared on lookup, drawn from the
// opaque meshes of each mesh flush with a camera fitted to the part of the
// view within the light's shadowDistance.
#pragma once

#include <string>

#include "engine/render/private/gl.h"

namespace rs {

class MeshBatcher;

class ShadowPass {
public:
    // The texture unit the lit program samples the map on, clear of the 2D units.
    static constexpr int kTextureUnit = 2;

    ShadowPass() = default;
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // `size` texels square.
    bool Init(int size, std::string& error);
    // Fits the sun's camera and draws the batcher's opaque runs (its vertex
    // array and instance buffer bound), then binds `frameFbo` again.
    void Draw(FrameState& frame, const MeshBatcher& meshes, GLuint frameFbo);

    const Mat4& matrix() const { return matrix_; }
    float texelWorld() const { return texelWorld_; }
    int size() const { return size_; }
    GLuint texture() const { return texture_; }

private:
    GLuint program_ = 0;
    GLint lightViewProjection_ = -1;
    GLuint fbo_ = 0, texture_ = 0;
    int size_ = 1024;
    Mat4 matrix_{0.0f};       // world to shadow-map texture space (0..1 in x, y, depth)
    float texelWorld_ = 0;    // metres per shadow-map texel
};

}  // namespace rs
