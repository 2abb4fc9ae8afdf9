// engine/physics/box_collider.h
// A box collider: `size` edge lengths around `center`, in the object's axes.
#pragma once

#include "engine/physics/collider.h"

namespace rs {

class BoxCollider final : public Collider {
public:
    const Vec3& size() const { return size_; }
    void SetSize(const Vec3& size);

protected:
    void DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const override;

private:
    Vec3 size_{1, 1, 1};
};

}  // namespace rs
