// engine/render/private/mesh_batcher.h
// The built-in meshes in one vertex buffer and the queue of mesh draws since
// the last flush. A flush draws the sun's shadow map from the opaque meshes
// (ShadowPass), then the opaque ones sorted by mesh and near to far, one
// instanced draw per run of a kind, then the blended ones in call order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/render/private/gl.h"

namespace rs {

class ShadowPass;

// One mesh instance as the mesh programs read it (attribute locations 2..10).
struct MeshInstance {
    float model[16];
    float normal[9];
    float color[4];
    float squash;
    float unlit;
};

class MeshBatcher {
public:
    struct MeshRange {
        GLsizei count = 0;
        size_t offset = 0;  // bytes into the index buffer
    };
    // Instances [first, first + count) of the flush, of one kind and facing.
    struct Run {
        size_t first = 0, count = 0;
        MeshKind kind = MeshKind::Cube;
        bool mirrored = false;  // the model matrix flips handedness (front faces turn)
        bool blended = false;
    };

    MeshBatcher() = default;
    ~MeshBatcher();
    MeshBatcher(const MeshBatcher&) = delete;
    MeshBatcher& operator=(const MeshBatcher&) = delete;

    bool Init(std::string& error);
    // The lit program's per-frame uniforms (camera, light, fog).
    void SetFrameUniforms(const FrameState& frame);
    void Queue(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style, FrameState& frame);
    bool empty() const { return queue_.empty(); }
    void Clear() { queue_.clear(); }
    // Draws the queue (frame uniforms already set) into `frameFbo`.
    void Flush(FrameState& frame, ShadowPass& shadow, GLuint frameFbo);

    // For the shadow pass, during a flush: the opaque runs, and pointing the
    // instance attributes at instance `first` on (OpenGL ES 3.0 has no base
    // instance for draws); the mesh vertex array and instance buffer are bound.
    const std::vector<Run>& opaqueRuns() const { return opaqueRuns_; }
    const MeshRange& shadowRange(MeshKind kind) const { return shadowRanges_[size_t(kind)]; }
    static void PointInstances(size_t first);

private:
    struct Queued {
        MeshInstance instance;
        float depth;  // of its origin from the camera, for near-to-far order
        MeshKind kind;
        bool mirrored;
        bool blended;
    };

    void BuildMeshes();
    void FindRuns(size_t begin, size_t end, bool blended, std::vector<Run>& runs) const;
    void DrawRun(const Run& run, FrameState& frame);

    GLuint program_ = 0;
    GLint viewProjection_ = -1, toLight_ = -1, lightColor_ = -1, ambient_ = -1, groundAmbient_ = -1,
          shadowMatrix_ = -1, shadowNormalOffset_ = -1, shadowStrength_ = -1, shadowTexel_ = -1, shadowMap_ = -1,
          shadowFade_ = -1, eye_ = -1, fog_ = -1, fogColor_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::array<MeshRange, kMeshKindCount> meshRanges_{};
    std::array<MeshRange, kMeshKindCount> shadowRanges_{};  // the coarse meshes of the shadow pass
    std::vector<Queued> queue_;
    std::vector<uint32_t> order_;  // queue entries: opaque sorted by batch, then blended in call order
    std::vector<MeshInstance> instances_;
    std::vector<Run> opaqueRuns_, blendedRuns_;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;  // instances
};

}  // namespace rs
