// engine/render/render_system.cpp
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/material.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"

namespace rs {

RenderSystem::RenderSystem(Renderer& renderer) : renderer_(renderer) { blended_.reserve(64); }

int RenderSystem::AddPass(Pass pass, PassFn fn) {
    int id = nextPassId_++;
    passes_.push_back({id, pass, std::move(fn)});
    return id;
}

void RenderSystem::RemovePass(int id) {
    std::erase_if(passes_, [id](const PassEntry& p) { return p.id == id; });
}

CameraMatrices RenderSystem::DefaultCamera(int width, int height) {
    CameraMatrices c;
    c.position = {0, 1, -10};
    c.view = ViewMatrix(c.position, QuatIdentity());
    c.projection = PerspectiveMatrix(60, float(std::max(width, 1)) / float(std::max(height, 1)), 0.3f, 1000);
    return c;
}

void RenderSystem::DrawRenderer(MeshRenderer& r) {
    MeshStyle style;
    style.squash = r.squash;
    style.unlit = r.unlit;
    renderer_.DrawMesh(r.mesh, r.transform().localToWorldMatrix(), r.drawColor(), style);
}

void RenderSystem::Render() {
    const int w = std::max(Screen::width(), 1);
    const int h = std::max(Screen::height(), 1);

    Sky sky = defaultSky_;
    if (AssetRef<Material> m = RenderSettings::skybox()) sky = Sky::Gradient(m->skyTop, m->skyHorizon);
    renderer_.BeginFrame(w, h, sky);

    if (!cameraSource_ || !cameraSource_(w, h, camera_)) camera_ = DefaultCamera(w, h);
    renderer_.SetCamera(camera_.view, camera_.projection);
    renderer_.SetLight(light_);

    blended_.clear();
    for (MeshRenderer* r : MeshRenderer::drawn()) {
        if (r->drawColor().a < 1.0f) {
            Vec4 p = camera_.view * Vec4(r->transform().position(), 1.0f);
            blended_.push_back({r, p.z});
            continue;
        }
        DrawRenderer(*r);
    }
    std::sort(blended_.begin(), blended_.end(),
              [](const Blended& a, const Blended& b) { return a.depth > b.depth; });
    for (const Blended& b : blended_) DrawRenderer(*b.renderer);

    for (Pass pass : {Pass::World, Pass::Screen})
        for (const PassEntry& p : passes_)
            if (p.pass == pass) p.fn(renderer_, camera_);
    renderer_.EndFrame();
}

}  // namespace rs
