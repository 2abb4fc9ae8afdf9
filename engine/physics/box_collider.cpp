// engine/physics/box_collider.cpp
#include "engine/physics/box_collider.h"

#include "engine/core/reflect.h"
#include "engine/physics/private/world.h"

namespace rs {

// Turns edge lengths into a box for the physics world: a size that really changed is stored and
// reported through ShapeChanged, and DescribeShape derives the half extents from it and the scale.
void BoxCollider::SetSize(const Vec3& size) {
    if (size_ == size) return;
    size_ = size;
    ShapeChanged();
}

void BoxCollider::DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool) const {
    out.kind = phys::ShapeKind::Box;
    // The absolute value keeps extents non-negative under a mirrored scale: size (2, 1, 1) with
    // scale (-3, 1, 1) gives (3, 0.5, 0.5).
    out.halfExtents = glm::abs(size_ * scale) * 0.5f;
}

}  // namespace rs

RS_COMPONENT(rs::BoxCollider, "BoxCollider") {
    using C = rs::BoxCollider;
    t.property<bool>(
         "isTrigger", [](const C& c) { return c.isTrigger(); }, [](C& c, bool v) { c.SetIsTrigger(v); })
        .property<rs::Vec3>(
            "center", [](const C& c) { return c.center(); }, [](C& c, rs::Vec3 v) { c.SetCenter(v); })
        .property<rs::Vec3>(
            "size", [](const C& c) { return c.size(); }, [](C& c, rs::Vec3 v) { c.SetSize(v); });
}
