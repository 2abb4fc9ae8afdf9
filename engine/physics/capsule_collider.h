// engine/physics/capsule_collider.h
// A capsule collider: `height` from end to end (caps included) along the
// object's axis `direction` (0 X, 1 Y, 2 Z), `radius` around it, centred on
// `center`. A height below two radii gives a sphere.
#pragma once

#include "engine/physics/collider.h"

namespace rs {

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    int direction() const { return direction_; }
    void SetDirection(int axis);  // clamped to 0..2

protected:
    void DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace rs
