// engine/render/billboard_batch.cpp
#include "engine/render/private/billboard_batch.h"

#include "engine/render/private/shaders.h"

namespace rs {

BillboardBatch::~BillboardBatch() {
    if (program_) glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

bool BillboardBatch::Init(std::string& error) {
    if (!(program_ = gl::LinkProgram(shaders::billboard_vert, shaders::billboard_frag, error))) return false;
    viewProjection_ = glGetUniformLocation(program_, "uViewProjection");
    disc_ = glGetUniformLocation(program_, "uDisc");
    texture_ = glGetUniformLocation(program_, "uTexture");
    glUseProgram(program_);
    glUniform1i(texture_, 0);
    glUseProgram(0);

    gl::MakeStreamArray(vao_, vbo_, sizeof(Vertex),
                        {{0, 3, GL_FLOAT, false, offsetof(Vertex, x)},
                         {1, 2, GL_FLOAT, false, offsetof(Vertex, u)},
                         {2, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, r)}});
    vertices_.reserve(6 * 1024);
    return true;
}

void BillboardBatch::SetFrameUniforms(const FrameState& frame) {
    glUseProgram(program_);
    glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, &frame.viewProjection[0][0]);
}

void BillboardBatch::DrawBillboards(std::span<const Billboard> items, BillboardShape shape, BlendMode blend,
                                    GLuint white, FrameState& frame) {
    const Mat4& view = frame.view;
    // Camera right and up in world space are the view matrix's first two rows.
    Vec3 right{view[0][0], view[1][0], view[2][0]};
    Vec3 up{view[0][1], view[1][1], view[2][1]};
    vertices_.clear();
    for (const Billboard& b : items) {
        float h = b.size * 0.5f;
        Vec3 ax, ay;
        if (b.stretch != Vec3(0)) {
            // Along the stretch, widened across it as the camera sees it.
            Vec3 across = glm::cross(b.stretch, b.position - frame.eye);
            float len = glm::length(across);
            across = len > 1e-6f ? across / len : right;
            ax = across * h;
            ay = b.stretch;
        } else {
            float c = std::cos(b.rotation * kDeg2Rad), s = std::sin(b.rotation * kDeg2Rad);
            ax = (right * c + up * s) * h;
            ay = (up * c - right * s) * h;
        }
        uint8_t cr = gl::ToByte(b.color.r), cg = gl::ToByte(b.color.g), cb = gl::ToByte(b.color.b),
                ca = gl::ToByte(b.color.a);
        auto v = [&](float sx, float sy, float u, float vv) {
            Vec3 p = b.position + ax * sx + ay * sy;
            vertices_.push_back({p.x, p.y, p.z, u, vv, cr, cg, cb, ca});
        };
        v(-1, -1, 0, 0);
        v(1, -1, 1, 0);
        v(1, 1, 1, 1);
        v(-1, -1, 0, 0);
        v(1, 1, 1, 1);
        v(-1, 1, 0, 1);
    }
    Draw(shape == BillboardShape::Disc, blend == BlendMode::Additive, white, frame);
    frame.stats.billboards += int(items.size());
}

void BillboardBatch::DrawWorldQuad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const Color& color, GLuint texture,
                                   GLuint white, FrameState& frame) {
    vertices_.clear();
    uint8_t r = gl::ToByte(color.r), g = gl::ToByte(color.g), b = gl::ToByte(color.b), a = gl::ToByte(color.a);
    for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back({p[i].x, p[i].y, p[i].z, uv[i].x, uv[i].y, r, g, b, a});
    Draw(false, false, texture ? texture : white, frame);
}

// Draws vertices_: depth-tested, not written, both faces.
void BillboardBatch::Draw(bool disc, bool additive, GLuint texture, FrameState& frame) {
    gl::Upload(vbo_, capacity_, vertices_.data(), vertices_.size());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform1i(disc_, disc ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    ++frame.stats.drawCalls;
    frame.stats.triangles += int(vertices_.size() / 3);
}

}  // namespace rs
