// engine/anim/skinned_mesh_renderer.h
// Blend-shape weights of a character's mesh. The meshes themselves are the
// MeshRenderers of the object and its children; each blend shape names the
// parts it deforms, and drawing flattens those parts along their local Y by
// weight / 100 (a blink shape on the eyes: weight 100 draws them closed).
//
//   { "type": "SkinnedMeshRenderer",
//     "blendShapes": [ { "name": "Blink", "targets": [ {"ref": "Face/EyeL"}, {"ref": "Face/EyeR"} ] } ] }
//
// A shape with no targets deforms the renderer's own object. While enabled
// and active in the hierarchy, the renderer is on the enabled() list that
// drawing reads; nothing walks the scene for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_set.h"

namespace rs {

class Transform;

struct BlendShape {
    std::string name;
    float weight = 0;  // 0..100
    std::vector<Ref<Transform>> targets;
};

class SkinnedMeshRenderer : public Component {
public:
    using EnabledSetOf = SkinnedMeshRenderer;
    std::vector<BlendShape> blendShapes;

    int blendShapeCount() const { return int(blendShapes.size()); }
    // Index outside 0..blendShapeCount()-1: throws std::out_of_range, which
    // fails the calling callback with an error line.
    float GetBlendShapeWeight(int index) const;
    // The weight is kept within 0..100.
    void SetBlendShapeWeight(int index, float weight);
    const std::string& GetBlendShapeName(int index) const;
    int GetBlendShapeIndex(std::string_view name) const;  // -1 when absent

    // How flat the targets of shape `index` are drawn: 0 (as modelled) to 1
    // (flat along their local Y), weight / 100.
    float squash(int index) const { return GetBlendShapeWeight(index) / 100.0f; }
    // The deepest squash any shape of this renderer puts on `part` (0 when
    // no shape names it; a shape without targets names the own object).
    float SquashOf(const Transform& part) const;

    // Enabled renderers on active objects of the current engine's scene, in
    // the order they were enabled.
    static EnabledSet<SkinnedMeshRenderer> enabled();

private:
    const BlendShape& At(int index) const;
};

}  // namespace rs
