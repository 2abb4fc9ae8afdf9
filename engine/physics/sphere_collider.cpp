// engine/physics/sphere_collider.cpp
#include "engine/physics/sphere_collider.h"

#include "engine/core/reflect.h"
#include "engine/physics/private/world.h"

namespace rs {

// Describes a sphere to the physics shape builder with its radius scaled, calls ShapeChanged when
// a different radius is set, and exposes the collider's properties by name through its getters and
// setters.
void SphereCollider::SetRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    ShapeChanged();
}

void SphereCollider::DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool) const {
    Vec3 s = glm::abs(scale);
    out.kind = phys::ShapeKind::Sphere;
    // The absolute values keep the result from going negative: radius -0.5 with scale (1, -3, 2)
    // gives 1.5.
    out.radius = std::abs(radius_) * std::max(s.x, std::max(s.y, s.z));
}

}  // namespace rs

RS_COMPONENT(rs::SphereCollider, "SphereCollider") {
    using C = rs::SphereCollider;
    t.property<bool>(
         "isTrigger", [](const C& c) { return c.isTrigger(); }, [](C& c, bool v) { c.SetIsTrigger(v); })
        .property<rs::Vec3>(
            "center", [](const C& c) { return c.center(); }, [](C& c, rs::Vec3 v) { c.SetCenter(v); })
        .property<float>(
            "radius", [](const C& c) { return c.radius(); }, [](C& c, float v) { c.SetRadius(v); });
}
