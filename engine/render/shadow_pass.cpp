// engine/render/shadow_pass.cpp
#include "engine/render/private/shadow_pass.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/private/mesh_batcher.h"
#include "engine/render/private/shaders.h"

namespace rs {

ShadowPass::~ShadowPass() {
    if (program_) glDeleteProgram(program_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
}

// A depth texture compared on lookup (linear filtering then blends four
// comparisons, which the four lookups smooth further).
bool ShadowPass::Init(int size, std::string& error) {
    if (!(program_ = gl::LinkProgram(shaders::shadow_vert, shaders::shadow_frag, error))) return false;
    lightViewProjection_ = glGetUniformLocation(program_, "uLightViewProjection");
    size_ = size;
    // The caller's framebuffer (a window's offscreen one) stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // 16 bits: the sun's depth range is some 100 m, so steps of under 2 mm,
    // at two thirds of the memory a frame writes and reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's framebuffer is incomplete (" + std::to_string(status) + ")";
        return false;
    }
    return true;
}

// Fits the sun's orthographic camera around the part of the view within
// shadowDistance (a bounding sphere, so the map's scale does not change
// as the view turns; its centre snapped to whole texels, so edges do not
// crawl as the view moves), then draws the opaque instances' depth.
void ShadowPass::Draw(FrameState& frame, const MeshBatcher& meshes, GLuint frameFbo) {
    const DirectionalLight& light = frame.light;
    const Mat4 inv = glm::inverse(frame.viewProjection);
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        Vec4 p = inv * Vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        corners[i] = Vec3(p) / p.w;
    }
    // Along each edge of the frustum, view depth is linear: cut the far
    // corners back to shadowDistance.
    const float reach = std::max(light.shadowDistance, 1.0f);
    Vec3 centre(0);
    for (int i = 0; i < 4; ++i) {
        Vec3& n = corners[i];
        Vec3& f = corners[i + 4];
        float zn = (frame.view * Vec4(n, 1)).z, zf = (frame.view * Vec4(f, 1)).z;
        float t = zf > zn ? std::clamp((reach - zn) / (zf - zn), 0.0f, 1.0f) : 1.0f;
        f = n + (f - n) * t;
        centre += n + f;
    }
    centre /= 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius * 2.0f) * 0.5f;  // half-metre steps keep the scale steady

    const Vec3 dir = Normalized(light.direction);
    const Quat rot = LookRotation(dir, std::abs(dir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
    const float texel = 2.0f * radius / float(size_);
    Vec3 local = glm::inverse(rot) * centre;
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    centre = rot * local;
    // Casters up to 60 m beyond the fitted sphere towards the sun still shade it.
    const float back = radius + 60.0f;
    const Mat4 lightView = ViewMatrix(centre - dir * back, rot);
    const Mat4 lightProjection = OrthographicMatrix(radius, 1.0f, 0.0f, back + radius);
    const Mat4 lightViewProjection = lightProjection * lightView;
    const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    matrix_ = toTexture * lightViewProjection;
    texelWorld_ = texel;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Closed meshes cast with their faces turned away from the sun: half
    // the texels to fill, and the depth kept is the far side's, so a lit
    // face cannot shade itself. Open planes and quads cast with both
    // faces. The slope offset keeps the faces at the terminator clean.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glCullFace(GL_FRONT);
    glUseProgram(program_);
    glUniformMatrix4fv(lightViewProjection_, 1, GL_FALSE, &lightViewProjection[0][0]);
    size_t casters = 0;
    for (const MeshBatcher::Run& run : meshes.opaqueRuns()) {
        if (run.kind == MeshKind::Plane || run.kind == MeshKind::Quad) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glFrontFace(run.mirrored ? GL_CCW : GL_CW);
        }
        MeshBatcher::PointInstances(run.first);
        const MeshBatcher::MeshRange& r = meshes.shadowRange(run.kind);
        glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.offset),
                                GLsizei(run.count));
        ++frame.stats.drawCalls;
        casters += run.count;
    }
    frame.stats.shadowCasters += int(casters);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glViewport(0, 0, frame.width, frame.height);
}

}  // namespace rs
