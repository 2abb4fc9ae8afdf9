// engine/render/mesh_renderer.cpp
#include "engine/render/mesh_renderer.h"

#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace rs {

RS_ENUM(MeshKind, "MeshKind", {"Cube", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4},
        {"Quad", 5});

RS_COMPONENT(MeshRenderer, "MeshRenderer") {
    t.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("material", &MeshRenderer::material)
        .field("squash", &MeshRenderer::squash)
        .field("unlit", &MeshRenderer::unlit);
}

Color MeshRenderer::drawColor() const {
    if (!material) return color;
    const Color& m = material->color;
    return {m.r * color.r, m.g * color.g, m.b * color.b, m.a * color.a};
}

EnabledSet<MeshRenderer> MeshRenderer::drawn() { return Scene::EnabledInCurrent<MeshRenderer>(); }

}  // namespace rs
