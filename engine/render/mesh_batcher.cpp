// engine/render/mesh_batcher.cpp
#include "engine/render/private/mesh_batcher.h"

#include <cstring>

#include "engine/render/mesh_builder.h"
#include "engine/render/private/shaders.h"
#include "engine/render/private/shadow_pass.h"

namespace rs {

MeshBatcher::~MeshBatcher() {
    if (program_) glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    GLuint buffers[] = {vbo_, ibo_, instanceVbo_};
    glDeleteBuffers(3, buffers);
}

bool MeshBatcher::Init(std::string& error) {
    if (!(program_ = gl::LinkProgram(shaders::mesh_vert, shaders::mesh_frag, error))) return false;
    viewProjection_ = glGetUniformLocation(program_, "uViewProjection");
    toLight_ = glGetUniformLocation(program_, "uToLight");
    lightColor_ = glGetUniformLocation(program_, "uLightColor");
    ambient_ = glGetUniformLocation(program_, "uAmbient");
    groundAmbient_ = glGetUniformLocation(program_, "uGroundAmbient");
    shadowMatrix_ = glGetUniformLocation(program_, "uShadowMatrix");
    shadowNormalOffset_ = glGetUniformLocation(program_, "uShadowNormalOffset");
    shadowStrength_ = glGetUniformLocation(program_, "uShadowStrength");
    shadowTexel_ = glGetUniformLocation(program_, "uShadowTexel");
    shadowMap_ = glGetUniformLocation(program_, "uShadowMap");
    shadowFade_ = glGetUniformLocation(program_, "uShadowFade");
    eye_ = glGetUniformLocation(program_, "uEye");
    fog_ = glGetUniformLocation(program_, "uFog");
    fogColor_ = glGetUniformLocation(program_, "uFogColor");
    glUseProgram(program_);
    glUniform1i(shadowMap_, ShadowPass::kTextureUnit);
    glUseProgram(0);
    BuildMeshes();
    queue_.reserve(512);
    order_.reserve(512);
    instances_.reserve(512);
    opaqueRuns_.reserve(64);
    blendedRuns_.reserve(64);
    return true;
}

void MeshBatcher::BuildMeshes() {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    auto add = [&](const MeshData& m, MeshRange& range) {
        uint32_t base = uint32_t(vertices.size());
        range = {GLsizei(m.indices.size()), indices.size() * sizeof(uint32_t)};
        for (uint32_t i : m.indices) indices.push_back(base + i);
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
    };
    for (int k = 0; k < kMeshKindCount; ++k) {
        add(BuildMesh(MeshKind(k)), meshRanges_[size_t(k)]);
        add(BuildMesh(MeshKind(k), kShadowMeshDetail), shadowRanges_[size_t(k)]);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint loc = 2; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    PointInstances(0);
    glBindVertexArray(0);
}

void MeshBatcher::PointInstances(size_t first) {
    const size_t stride = sizeof(MeshInstance);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(first * stride + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              at(offsetof(MeshInstance, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              at(offsetof(MeshInstance, normal) + c * 3 * sizeof(float)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(MeshInstance, color)));
    glVertexAttribPointer(10, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(MeshInstance, squash)));
}

void MeshBatcher::SetFrameUniforms(const FrameState& frame) {
    const DirectionalLight& light = frame.light;
    const Fog& fog = frame.fog;
    glUseProgram(program_);
    glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, &frame.viewProjection[0][0]);
    Vec3 toLight = -Normalized(light.direction);
    glUniform3f(toLight_, toLight.x, toLight.y, toLight.z);
    glUniform3f(lightColor_, light.color.r * light.intensity, light.color.g * light.intensity,
                light.color.b * light.intensity);
    glUniform3f(ambient_, light.ambient.r, light.ambient.g, light.ambient.b);
    const Color& ground = light.hemisphere ? light.groundAmbient : light.ambient;
    glUniform3f(groundAmbient_, ground.r, ground.g, ground.b);
    glUniform3f(eye_, frame.eye.x, frame.eye.y, frame.eye.z);
    float fogSpan = std::max(fog.end - fog.start, 1e-3f);
    glUniform3f(fog_, fog.start, 1.0f / fogSpan, fog.enabled ? 1.0f : 0.0f);
    glUniform3f(fogColor_, fog.color.r, fog.color.g, fog.color.b);
}

void MeshBatcher::Queue(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style,
                        FrameState& frame) {
    const Mat4& view = frame.view;
    Queued q{};
    q.kind = kind;
    Mat3 m3(model);
    q.mirrored = glm::determinant(m3) < 0;
    q.blended = color.a < 1.0f;
    q.depth = view[0][2] * model[3][0] + view[1][2] * model[3][1] + view[2][2] * model[3][2] + view[3][2];
    Mat3 normalMatrix = glm::transpose(glm::inverse(m3));
    std::memcpy(q.instance.model, &model[0][0], sizeof(q.instance.model));
    std::memcpy(q.instance.normal, &normalMatrix[0][0], sizeof(q.instance.normal));
    q.instance.color[0] = color.r;
    q.instance.color[1] = color.g;
    q.instance.color[2] = color.b;
    q.instance.color[3] = color.a;
    q.instance.squash = std::clamp(style.squash, 0.0f, 1.0f);
    q.instance.unlit = style.unlit ? 1.0f : 0.0f;
    queue_.push_back(q);
    ++frame.stats.meshes;
    frame.stats.triangles += meshRanges_[size_t(kind)].count / 3;
}

// Splits order_[begin, end) into runs of one kind and facing.
void MeshBatcher::FindRuns(size_t begin, size_t end, bool blended, std::vector<Run>& runs) const {
    runs.clear();
    for (size_t start = begin; start < end;) {
        const Queued& q = queue_[order_[start]];
        size_t stop = start + 1;
        while (stop < end && queue_[order_[stop]].kind == q.kind && queue_[order_[stop]].mirrored == q.mirrored)
            ++stop;
        runs.push_back({start, stop - start, q.kind, q.mirrored, blended});
        start = stop;
    }
}

void MeshBatcher::DrawRun(const Run& run, FrameState& frame) {
    if (run.blended) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    PointInstances(run.first);
    // Built-in meshes are wound for the left-handed view (see
    // mesh_builder.h); a mirroring model matrix flips that.
    glFrontFace(run.mirrored ? GL_CCW : GL_CW);
    const MeshRange& r = meshRanges_[size_t(run.kind)];
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.offset),
                            GLsizei(run.count));
    ++frame.stats.drawCalls;
}

void MeshBatcher::Flush(FrameState& frame, ShadowPass& shadow, GLuint frameFbo) {
    if (queue_.empty()) return;
    order_.clear();
    for (uint32_t i = 0; i < uint32_t(queue_.size()); ++i)
        if (!queue_[i].blended) order_.push_back(i);
    // Near to far within a batch, so the depth test throws away hidden
    // surfaces before they are shaded (a ground whose centre lies far
    // ahead comes after what stands on it). Call order breaks ties, so frames sort alike
    // (std::sort, unlike stable_sort, needs no scratch buffer).
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        const Queued& qa = queue_[a];
        const Queued& qb = queue_[b];
        if (qa.kind != qb.kind) return qa.kind < qb.kind;
        if (qa.mirrored != qb.mirrored) return qb.mirrored;
        if (qa.depth != qb.depth) return qa.depth < qb.depth;
        return a < b;
    });
    const size_t opaqueCount = order_.size();
    for (uint32_t i = 0; i < uint32_t(queue_.size()); ++i)
        if (queue_[i].blended) order_.push_back(i);
    instances_.clear();
    for (uint32_t i : order_) instances_.push_back(queue_[i].instance);
    // The blended tail keeps call order; runs of one kind still share a draw.
    FindRuns(0, opaqueCount, false, opaqueRuns_);
    FindRuns(opaqueCount, order_.size(), true, blendedRuns_);

    glBindVertexArray(vao_);
    gl::Upload(instanceVbo_, instanceCapacity_, instances_.data(), instances_.size());
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    const DirectionalLight& light = frame.light;
    const bool shadows = light.shadows && light.shadowStrength > 0 && opaqueCount > 0;
    if (shadows) shadow.Draw(frame, *this, frameFbo);

    glUseProgram(program_);
    glUniformMatrix4fv(shadowMatrix_, 1, GL_FALSE, &shadow.matrix()[0][0]);
    glUniform1f(shadowStrength_, shadows ? std::clamp(light.shadowStrength, 0.0f, 1.0f) : 0.0f);
    glUniform1f(shadowNormalOffset_, shadows ? shadow.texelWorld() * 1.5f : 0.0f);
    const float texel = 1.0f / float(shadow.size());
    glUniform2f(shadowTexel_, texel, texel);
    const float reach = std::max(light.shadowDistance, 1.0f);
    glUniform2f(shadowFade_, reach * 0.8f, 1.0f / (reach * 0.2f));
    glActiveTexture(GL_TEXTURE0 + ShadowPass::kTextureUnit);
    glBindTexture(GL_TEXTURE_2D, shadow.texture());
    glActiveTexture(GL_TEXTURE0);

    for (const Run& run : opaqueRuns_) DrawRun(run, frame);
    for (const Run& run : blendedRuns_) DrawRun(run, frame);
    queue_.clear();
}

}  // namespace rs
