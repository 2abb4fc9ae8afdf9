// engine/anim/skinned_mesh_renderer.cpp
#include "engine/anim/skinned_mesh_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

// Exposes blend shapes to reflection, gives index-checked access to their weights and names, and
// works out how flat a part is to be drawn. Access by index goes through At, which throws on a bad
// index, while SquashOf reads the public blendShapes vector directly and so applies its own
// limits.
RS_RECORD(BlendShape, "BlendShape") {
    t.field("name", &BlendShape::name)
        .field("weight", &BlendShape::weight)
        .field("targets", &BlendShape::targets);
}

RS_COMPONENT(SkinnedMeshRenderer, "SkinnedMeshRenderer") {
    t.field("blendShapes", &SkinnedMeshRenderer::blendShapes);
}

const BlendShape& SkinnedMeshRenderer::At(int index) const {
    if (index < 0 || index >= blendShapeCount())
        throw std::out_of_range("blend shape index " + std::to_string(index) +
                                " out of range (the mesh has " + std::to_string(blendShapeCount()) + ")");
    return blendShapes[size_t(index)];
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const { return At(index).weight; }

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    // Called only for its range check: At returns a const reference, so the write below indexes
    // the vector again.
    At(index);
    blendShapes[size_t(index)].weight = std::clamp(weight, 0.0f, 100.0f);
}

const std::string& SkinnedMeshRenderer::GetBlendShapeName(int index) const { return At(index).name; }

int SkinnedMeshRenderer::GetBlendShapeIndex(std::string_view name) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == name) return int(i);
    return -1;
}

float SkinnedMeshRenderer::SquashOf(const Transform& part) const {
    float deepest = 0;
    for (const BlendShape& s : blendShapes) {
        bool names = false;
        if (s.targets.empty()) {
            // Parts are matched by address, so a shape without targets does not reach the object's
            // children.
            names = &part == &transform();
        } else {
            for (const Ref<Transform>& t : s.targets)
                if (t.get() == &part) names = true;
        }
        // Clamped again because blendShapes is public and filled from data, which bypasses the
        // setter. Shapes do not add up: weights 30 and 80 on one part give 0.8, not 1.1.
        if (names) deepest = std::max(deepest, std::clamp(s.weight, 0.0f, 100.0f) / 100.0f);
    }
    return deepest;
}

EnabledSet<SkinnedMeshRenderer> SkinnedMeshRenderer::enabled() {
    return Scene::EnabledInCurrent<SkinnedMeshRenderer>();
}

}  // namespace rs
