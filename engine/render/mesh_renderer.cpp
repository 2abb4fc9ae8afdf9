// engine/render/mesh_renderer.cpp
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

// Registers the mesh names and the renderer's fields for scene files, and works out the colour a
// renderer is drawn in. A flash is only stored as a colour, a start time and a length; drawColor
// derives its strength from the clock whenever it is asked, so nothing has to be updated each
// frame.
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
    Color c = color;
    if (material) {
        const Color& m = material->color;
        c = {m.r * color.r, m.g * color.g, m.b * color.b, m.a * color.a};
    }
    if (flashSeconds_ > 0) {
        const float left = 1.0f - (Time::time() - flashStart_) / flashSeconds_;
        // Above 1 the start lies in the future, as after the clock is set back, and the flash is
        // ignored. Halfway through, left is 0.5 and k 0.25.
        if (left > 0 && left <= 1) {
            const float k = left * left;  // a sharp flash that eases out
            // Alpha stays as it was, so a flash does not move an opaque renderer among the blended
            // ones.
            c = {c.r + (flashColor_.r - c.r) * k, c.g + (flashColor_.g - c.g) * k, c.b + (flashColor_.b - c.b) * k, c.a};
        }
    }
    return c;
}

void MeshRenderer::Flash(const Color& to, float seconds) {
    flashColor_ = to;
    flashStart_ = Time::time();
    flashSeconds_ = std::max(seconds, 0.0f);
}

void MeshRenderer::FlashAll(Transform& root, const Color& to, float seconds) {
    if (MeshRenderer* r = root.gameObject().GetComponent<MeshRenderer>()) r->Flash(to, seconds);
    for (Transform* child : root.children())
        if (child) FlashAll(*child, to, seconds);
}

EnabledSet<MeshRenderer> MeshRenderer::drawn() { return Scene::EnabledInCurrent<MeshRenderer>(); }

}  // namespace rs
