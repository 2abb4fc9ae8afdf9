// engine/render/private/renderer_impl.h
// The renderer's parts and the frame protocol between them (renderer.h):
// meshes queue in the batcher and are drawn, with the shadow pass first,
// before any other kind of draw; 2D quads gather in the UI batch, which is
// drawn before any 3D draw; both are drawn at EndFrame.
#pragma once

#include <string>
#include <vector>

#include "engine/render/private/billboard_batch.h"
#include "engine/render/private/gl.h"
#include "engine/render/private/mesh_batcher.h"
#include "engine/render/private/shadow_pass.h"
#include "engine/render/private/ui_batch.h"

namespace rs {

struct Renderer::Impl final : UiBatch::Before {
    ~Impl();
    bool Init(const RendererOptions& options, std::string& error);

    void BeginFrame(int w, int h, const Sky& sky);
    void EndFrame();
    // The camera, light or fog changed: meshes queued so far are drawn first.
    void FrameChanged() {
        FlushMeshes();
        frameUniformsDirty = true;
    }
    void FlushMeshes() override {
        if (meshes.empty()) return;
        SetFrameUniforms();
        meshes.Flush(frame, shadow, FrameFbo());
    }
    void SetFrameUniforms();
    // (Re)makes the multisampled frame buffer at the frame's size.
    bool EnsureMsaa(int w, int h);
    // The framebuffer the frame is drawn into.
    GLuint FrameFbo() const { return samples > 1 ? msaaFbo : GLuint(targetFbo); }

    FrameState frame;
    bool frameUniformsDirty = true;
    RenderStats lastStats;
    std::string glDescription;

    GLuint skyProgram = 0;
    GLint skyTop = -1, skyBottom = -1;
    GLuint emptyVao = 0;
    MeshBatcher meshes;
    ShadowPass shadow;
    BillboardBatch billboards;
    UiBatch ui;

    // The multisampled frame, resolved into targetFbo at EndFrame.
    int samples = 1;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0;
    GLint targetFbo = 0;

    // Textures: the white one untextured draws use, and those made for callers.
    GLuint whiteTexture = 0;
    std::vector<GLuint> ownedTextures;

    std::string fontPath;
    std::string fontError;
};

}  // namespace rs
