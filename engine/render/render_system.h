// engine/render/render_system.h
// The engine's drawing phase: each frame, in the engine's Render() phase,
//   1. the sky of RenderSettings::skybox() (or the default sky),
//   2. the camera from the camera source (the main camera, set by whoever
//      owns cameras) or a default one,
//   3. every MeshRenderer on the drawn list: opaque ones first, then those
//      with colour alpha below 1 from far to near; a part named by a blend
//      shape of an enabled SkinnedMeshRenderer is squashed by its weight,
//   4. world passes (particles, world-space bars) in the order added,
//   5. screen passes (the screen controls) in the order added.
// The frame goes into the bound framebuffer at Screen::width() x height();
// the caller reads a screenshot and presents the window afterwards.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"

namespace rs {

class MeshRenderer;
class Transform;

struct CameraMatrices {
    Mat4 view{1.0f};         // world to camera, the camera looking along +Z
    Mat4 projection{1.0f};   // camera to GL clip space (PerspectiveMatrix)
    Vec3 position{0, 0, 0};  // world position of the eye
};

class RenderSystem : public EngineSystem {
public:
    // The renderer must outlive the system or be detached first.
    explicit RenderSystem(Renderer& renderer);
    const char* name() const override { return "render"; }
    SystemOrder order() const override { return SystemOrder::Drawing; }
    void Render() override;

    // Fills the camera for a screen of width x height pixels; false when no
    // camera is available this frame (the default camera is used).
    using CameraSource = std::function<bool(int width, int height, CameraMatrices& out)>;
    void SetCameraSource(CameraSource source) { cameraSource_ = std::move(source); }

    enum class Pass { World, Screen };
    using PassFn = std::function<void(Renderer& renderer, const CameraMatrices& camera)>;
    // Returns an id for RemovePass.
    int AddPass(Pass pass, PassFn fn);
    void RemovePass(int id);

    void SetLight(const DirectionalLight& light) { light_ = light; }
    void SetDefaultSky(const Sky& sky) { defaultSky_ = sky; }
    // Default camera: 10 m behind the origin and 1 m up, looking along +Z,
    // 60 degree vertical field of view.
    static CameraMatrices DefaultCamera(int width, int height);

    // Stops drawing: Render() does nothing from now on (the renderer is
    // about to go while the engine lives on).
    void Detach() { renderer_ = nullptr; }
    Renderer* renderer() { return renderer_; }
    // The camera of the last frame drawn.
    const CameraMatrices& camera() const { return camera_; }

private:
    struct PassEntry {
        int id;
        Pass pass;
        PassFn fn;
    };
    struct Blended {
        MeshRenderer* renderer;
        float depth;
    };
    void DrawRenderer(MeshRenderer& r);
    void CollectBlendShapes();
    float BlendSquash(const Transform& part) const;

    Renderer* renderer_;
    CameraSource cameraSource_;
    std::vector<PassEntry> passes_;
    int nextPassId_ = 1;
    DirectionalLight light_;
    Sky defaultSky_;
    CameraMatrices camera_;
    // Kept between frames so drawing allocates nothing once they have grown.
    std::vector<Blended> blended_;
    std::vector<std::pair<const Transform*, float>> squashes_;  // part -> 0..1
};

}  // namespace rs
