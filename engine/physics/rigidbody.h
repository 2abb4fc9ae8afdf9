// engine/physics/rigidbody.h
// A rigid body: its object moves under gravity, forces and contacts, in
// physics steps of Time::fixedDeltaTime (0.02 s of game time); after each
// step the object's transform takes the body's placement. The colliders on
// the object and its children (down to the next Rigidbody) are its shape;
// the mass is shared among them by volume for the centre of mass and the
// inertia.
//
// A kinematic body ignores forces and gravity and follows its transform
// instead (moving it pushes the dynamic bodies it meets). Constraints
// freeze motion along world axes.
//
// Units: kilograms, metres, seconds; angular velocity in radians per
// second; drag in 1/s (each step divides velocity by 1 + drag * step).
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace rs {

namespace phys {
struct Body;
struct BodyParams;
}  // namespace phys

class PhysicsSystem;

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float kg);  // at least 1e-7
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);  // a body made dynamic starts at rest
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    // Placement: the object's world position and rotation.
    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    // For a kinematic body: the next place to move to (same as SetPosition).
    void MovePosition(const Vec3& p) { SetPosition(p); }
    void MoveRotation(const Quat& q) { SetRotation(q); }

    // Velocity of the centre of mass, m/s; angular velocity, rad/s.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    // Centre of mass in the object's frame, and in world space.
    Vec3 centerOfMass() const;
    Vec3 worldCenterOfMass() const;

    // Forces in world axes, through the centre of mass. Force and
    // Acceleration act over the next physics step; Impulse and
    // VelocityChange change the velocity at once.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // Force in the object's own axes.
    void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // Force at a world point: also turns the body about its centre of mass.
    void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
    // The push of an explosion at `explosionPosition`: strength
    // explosionForce at the centre, falling linearly to nothing at
    // explosionRadius (a radius of 0 pushes with full strength at any
    // distance; beyond the radius, nothing), measured to the body's closest
    // point, where it is applied. It points from a centre lowered by
    // upwardsModifier to the body's centre of mass, so a positive modifier
    // lifts bodies.
    void AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    phys::BodyParams Params() const;
    void ParamsChanged(bool kindChanged);
    bool FiniteOrRefused(float v, const char* what, float kept) const;
    phys::Body* LiveBody() const;  // synced, or null when not in the world

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vec3 velocity_{0, 0, 0};  // kept while out of the world
    Vec3 angularVelocity_{0, 0, 0};

    PhysicsSystem* system_ = nullptr;
    phys::Body* slot_ = nullptr;
    int depth_ = 0;  // hierarchy depth: parents write back first
    uint32_t writtenStep_ = 0;
};

}  // namespace rs
