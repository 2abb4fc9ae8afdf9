// engine/render/private/billboard_batch.h
// Camera-facing billboards and flat world quads: depth-tested against the
// meshes without writing depth, both faces, blended; one draw per call.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/render/private/gl.h"

namespace rs {

class BillboardBatch {
public:
    BillboardBatch() = default;
    ~BillboardBatch();
    BillboardBatch(const BillboardBatch&) = delete;
    BillboardBatch& operator=(const BillboardBatch&) = delete;

    bool Init(std::string& error);
    void SetFrameUniforms(const FrameState& frame);
    // `white` is the texture of untextured draws.
    void DrawBillboards(std::span<const Billboard> items, BillboardShape shape, BlendMode blend, GLuint white,
                        FrameState& frame);
    void DrawWorldQuad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const Color& color, GLuint texture, GLuint white,
                       FrameState& frame);

private:
    struct Vertex {
        float x, y, z, u, v;
        uint8_t r, g, b, a;
    };
    void Draw(bool disc, bool additive, GLuint texture, FrameState& frame);

    GLuint program_ = 0;
    GLint viewProjection_ = -1, disc_ = -1, texture_ = -1;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;  // vertices
    std::vector<Vertex> vertices_;
};

}  // namespace rs
