// engine/physics/capsule_collider.cpp
#include "engine/physics/capsule_collider.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/physics/private/world.h"

namespace rs {

// Holds a capsule's radius, height and axis and describes them in scaled units. Each setter
// ignores an equal value, otherwise stores it and calls ShapeChanged, which queues the collider
// only while it is in the world. DescribeShape reads the stored fields.
void CapsuleCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (height_ == height) return;
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Clamped before the comparison, so 7 changes nothing when the axis is already 2.
    // DescribeShape indexes the scale with this value and needs it in 0..2.
    axis = std::clamp(axis, 0, 2);
    if (direction_ == axis) return;
    direction_ = axis;
    ShapeChanged();
}

void CapsuleCollider::DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool) const {
    Vec3 s = glm::abs(scale);
    int a = direction_;
    // The cross-section stays round, so the larger of the two side scales applies. With axis 1,
    // scale (2, 3, 1) turns radius 0.5 into 1 and height 2 into 6.
    float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    out.kind = phys::ShapeKind::Capsule;
    out.axis = a;
    out.radius = std::abs(radius_) * across;
    out.height = std::abs(height_) * s[a];
}

}  // namespace rs

RS_COMPONENT(rs::CapsuleCollider, "CapsuleCollider") {
    using C = rs::CapsuleCollider;
    t.property<bool>(
         "isTrigger", [](const C& c) { return c.isTrigger(); }, [](C& c, bool v) { c.SetIsTrigger(v); })
        .property<rs::Vec3>(
            "center", [](const C& c) { return c.center(); }, [](C& c, rs::Vec3 v) { c.SetCenter(v); })
        .property<float>(
            "radius", [](const C& c) { return c.radius(); }, [](C& c, float v) { c.SetRadius(v); })
        .property<float>(
            "height", [](const C& c) { return c.height(); }, [](C& c, float v) { c.SetHeight(v); })
        .property<int>(
            "direction", [](const C& c) { return c.direction(); }, [](C& c, int v) { c.SetDirection(v); });
}
