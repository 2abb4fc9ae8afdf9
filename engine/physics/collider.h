// engine/physics/collider.h
// The base of every collider. A collider gives its object a shape in the
// physics world while it is enabled and its object is active; disabling
// it, deactivating or destroying the object (a destroy still pending at
// the end of the frame included) takes it out of the world at once.
//
// A collider belongs to the nearest Rigidbody on its object or a parent:
// the body's solid colliders form one compound shape that moves with it.
// A collider with no body is scenery that follows its transform. A trigger
// volume pushes nothing; colliders entering it are reported to the
// components of both objects (OnTriggerEnter once per entry, OnTriggerExit
// on leaving), when at least one of the two belongs to a body.
//
// Sizes are in the object's own units: the object's scale stretches them.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace rs {

namespace phys {
struct Collider;
struct ShapeDesc;
}  // namespace phys

class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
public:
    Collider() = default;
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // Centre of the shape in the object's own frame.
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);

    // The body this collider belongs to, or null for scenery. Only an
    // enabled collider on an active object belongs to one.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape; empty while out of the world.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shape geometry in the collider's frame (centred on center()), scaled
    // by the object's world scale. inDynamicBody: the collider is part of a
    // body that is not kinematic (a concave mesh cannot be).
    virtual void DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const = 0;
    // Whether the shape depends on the kinematic flag of the owning body.
    virtual bool ShapeDependsOnBodyKind() const { return false; }
    // Call after a change of the geometry.
    void ShapeChanged();

    Vec3 center_{0, 0, 0};
    bool isTrigger_ = false;

private:
    friend class PhysicsSystem;
    PhysicsSystem* system_ = nullptr;
    phys::Collider* slot_ = nullptr;
    Rigidbody* owner_ = nullptr;
    Vec3 builtScale_{1, 1, 1};
    bool queued_ = false;   // waiting for placement
    bool reshape_ = false;  // geometry to rebuild at placement
    bool placedAsTrigger_ = false;
};

}  // namespace rs
