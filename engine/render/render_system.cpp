// engine/render/render_system.cpp
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/anim/skinned_mesh_renderer.h"
#include "engine/core/game_object.h"
#include "engine/core/material.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace rs {

// Draws one frame in Render from what the scene holds at that moment: it picks sky, camera and
// light, hands the mesh renderers to the Renderer, then runs the registered passes. The squash
// table and the list of blended renderers are rebuilt each frame, because they hold plain pointers
// into the scene. Passes stay registered until RemovePass is called with the id AddPass gave.
RenderSystem::RenderSystem(Renderer& renderer) : renderer_(&renderer) {
    blended_.reserve(64);
    squashes_.reserve(16);
}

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

// Must run before DrawRenderer, which reads the table. Several shapes on one part keep the
// deepest: weights of 50 and 80 give 0.8, not their sum.
void RenderSystem::CollectBlendShapes() {
    squashes_.clear();
    auto add = [this](const Transform* part, float squash) {
        for (auto& [t, s] : squashes_) {
            if (t == part) {
                s = std::max(s, squash);
                return;
            }
        }
        squashes_.emplace_back(part, squash);
    };
    for (const SkinnedMeshRenderer* skinned : SkinnedMeshRenderer::enabled()) {
        for (const BlendShape& shape : skinned->blendShapes) {
            float squash = std::clamp(shape.weight, 0.0f, 100.0f) / 100.0f;
            if (squash <= 0) continue;
            // A shape without targets squashes the skinned object itself.
            if (shape.targets.empty()) add(&skinned->transform(), squash);
            for (const Ref<Transform>& target : shape.targets)
                if (const Transform* t = target.get()) add(t, squash);
        }
    }
}

float RenderSystem::BlendSquash(const Transform& part) const {
    for (const auto& [t, s] : squashes_)
        if (t == &part) return s;
    return 0;
}

void RenderSystem::DrawRenderer(MeshRenderer& r) {
    MeshStyle style;
    style.squash = squashes_.empty() ? r.squash : std::max(r.squash, BlendSquash(r.transform()));
    style.unlit = r.unlit;
    renderer_->DrawMesh(r.mesh, r.transform().localToWorldMatrix(), r.drawColor(), style);
}

void RenderSystem::Render() {
    if (!renderer_) return;
    const int w = std::max(Screen::width(), 1);
    const int h = std::max(Screen::height(), 1);

    Sky sky = defaultSky_;
    // The same sky also feeds the light and the fog below, so it is settled first.
    if (AssetRef<Material> m = RenderSettings::skybox()) sky = Sky::Gradient(m->skyTop, m->skyHorizon);
    renderer_->BeginFrame(w, h, sky);

    // A missing source and one that returns false both lead to the default camera.
    if (!cameraSource_ || !cameraSource_(w, h, camera_)) camera_ = DefaultCamera(w, h);
    renderer_->SetCamera(camera_.view, camera_.projection);
    // The level's sun, ambient and fog, or the system's own light.
    if (!Light::enabled().empty()) {
        const Light& sun = *Light::enabled()[0];
        renderer_->SetLight(sun.ToDirectionalLight(sky));
        renderer_->SetFog(sun.ToFog(sky));
    } else {
        renderer_->SetLight(light_);
        renderer_->SetFog({});
    }

    CollectBlendShapes();
    blended_.clear();
    for (MeshRenderer* r : MeshRenderer::drawn()) {
        if (r->drawColor().a < 1.0f) {
            // The camera looks along +Z, so a greater z in view space is farther away.
            Vec4 p = camera_.view * Vec4(r->transform().position(), 1.0f);
            blended_.push_back({r, p.z});
            continue;
        }
        DrawRenderer(*r);
    }
    // Blended surfaces do not hide each other by depth, so the far ones have to be drawn before
    // the near ones.
    std::sort(blended_.begin(), blended_.end(),
              [](const Blended& a, const Blended& b) { return a.depth > b.depth; });
    for (const Blended& b : blended_) DrawRenderer(*b.renderer);

    // Going through the list once per kind puts world passes first however the two were added. A
    // pass must not add or remove passes while it runs, since the list is being walked.
    for (Pass pass : {Pass::World, Pass::Screen})
        for (const PassEntry& p : passes_)
            if (p.pass == pass) p.fn(*renderer_, camera_);
    renderer_->EndFrame();
}

}  // namespace rs
