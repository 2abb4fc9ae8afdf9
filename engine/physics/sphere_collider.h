// engine/physics/sphere_collider.h
// A sphere collider of `radius` around `center`; the largest axis of the
// object's scale stretches the radius.
#pragma once

#include "engine/physics/collider.h"

namespace rs {

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    void DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace rs
