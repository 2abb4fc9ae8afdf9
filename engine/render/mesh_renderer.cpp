// engine/render/mesh_renderer.cpp
#include "engine/render/mesh_renderer.h"

#include "engine/core/reflect.h"

namespace rs {

namespace {
std::vector<MeshRenderer*>& DrawnList() {
    static std::vector<MeshRenderer*> list;
    return list;
}
}  // namespace

RS_ENUM(MeshKind, "MeshKind", {"Cube", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4},
        {"Quad", 5}, {"Cone", 6}, {"RoundedBox", 7});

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

void MeshRenderer::OnEnable() {
    if (drawnSlot_ >= 0) return;
    auto& list = DrawnList();
    drawnSlot_ = int32_t(list.size());
    list.push_back(this);
}

void MeshRenderer::OnDisable() { Leave(); }

MeshRenderer::~MeshRenderer() { Leave(); }

void MeshRenderer::Leave() {
    if (drawnSlot_ < 0) return;
    auto& list = DrawnList();
    // Swap-remove: the last renderer takes this one's slot.
    MeshRenderer* last = list.back();
    list[size_t(drawnSlot_)] = last;
    last->drawnSlot_ = drawnSlot_;
    list.pop_back();
    drawnSlot_ = -1;
}

const std::vector<MeshRenderer*>& MeshRenderer::drawn() { return DrawnList(); }

}  // namespace rs
