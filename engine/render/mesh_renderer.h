// engine/render/mesh_renderer.h
// A built-in mesh drawn at its object's placement (position, rotation and
// scale of the transform) in a material colour. Composites are objects with
// several renderers in their children. While enabled and active in the
// hierarchy, a renderer is on the list the render system draws each frame;
// nothing walks the scene for it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_set.h"
#include "engine/core/material.h"
#include "engine/render/renderer.h"

namespace rs {

class MeshRenderer : public Component {
public:
    using EnabledSetOf = MeshRenderer;
    MeshKind mesh = MeshKind::Cube;
    Color color{1, 1, 1, 1};
    // Optional; its colour multiplies `color`.
    AssetRef<Material> material;
    // 0..1: the mesh pulled flat along its local Y before placement. A blend
    // shape of a SkinnedMeshRenderer naming this part squashes it by its
    // weight / 100 as well; the deeper of the two is drawn.
    float squash = 0;
    bool unlit = false;

    // The colour drawn: the material's colour times `color`, mixed towards
    // the flash colour while a flash lasts.
    Color drawColor() const;

    // A flash (a hit): the colour drawn jumps to `to` and fades back to its
    // own over `seconds` of game time. A new flash replaces one under way.
    void Flash(const Color& to, float seconds);
    // Flashes every renderer on `root` and its descendants.
    static void FlashAll(Transform& root, const Color& to, float seconds);

    // Renderers enabled and active in the hierarchy of the current engine's
    // scene, in the order they were enabled.
    static EnabledSet<MeshRenderer> drawn();

private:
    Color flashColor_{1, 1, 1, 1};
    float flashStart_ = 0;
    float flashSeconds_ = 0;  // 0: no flash
};

}  // namespace rs
