// engine/physics/rigidbody.cpp
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/text_format.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/private/world.h"

namespace rs {

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() { Engine::Get().System<PhysicsSystem>().AddBody(*this); }

// Both pointers must be set before RemoveBody is called, so disabling a component that has no body
// in a system does nothing.
void Rigidbody::OnDisable() {
    if (system_ && slot_) system_->RemoveBody(*this);
}

// Copies the settings only. The stored velocities are not part of it.
phys::BodyParams Rigidbody::Params() const {
    phys::BodyParams p;
    p.mass = mass_;
    p.drag = drag_;
    p.angularDrag = angularDrag_;
    p.useGravity = useGravity_;
    p.kinematic = isKinematic_;
    p.constraints = constraints_;
    return p;
}

// Gate for everything here that touches the simulated body. Sync runs before slot_ is returned, so
// callers act on a synced world; null means there is no body, and each caller must handle that.
phys::Body* Rigidbody::LiveBody() const {
    if (!system_ || !slot_) return nullptr;
    system_->Sync();
    return slot_;
}

// Out of the world only the fields change. kindChanged is true just for a switch between kinematic
// and dynamic.
void Rigidbody::ParamsChanged(bool kindChanged) {
    if (LiveBody()) system_->BodyParamsChanged(*this, kindChanged);
}

// Mass and drags take only finite numbers: a NaN would pass every
// max() below and reach Bullet's solver. A refused value keeps the old one.
bool Rigidbody::FiniteOrRefused(float v, const char* what, float kept) const {
    if (std::isfinite(v)) return true;
    Log::Error("Rigidbody on '" + gameObject().Path() + "': " + what + " must be a finite number, got " + ToText(v) +
               "; kept " + ToText(kept));
    return false;
}

void Rigidbody::SetMass(float kg) {
    if (!FiniteOrRefused(kg, "mass", mass_)) return;
    kg = std::max(kg, 1e-7f);
    if (mass_ == kg) return;
    mass_ = kg;
    ParamsChanged(false);
}

void Rigidbody::SetDrag(float drag) {
    if (!FiniteOrRefused(drag, "drag", drag_)) return;
    drag = std::max(drag, 0.0f);
    if (drag_ == drag) return;
    drag_ = drag;
    ParamsChanged(false);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!FiniteOrRefused(drag, "angular drag", angularDrag_)) return;
    drag = std::max(drag, 0.0f);
    if (angularDrag_ == drag) return;
    angularDrag_ = drag;
    ParamsChanged(false);
}

void Rigidbody::SetUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    ParamsChanged(false);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    // Cleared before ParamsChanged, so no velocity kept from earlier survives the switch to
    // dynamic.
    if (!kinematic) velocity_ = angularVelocity_ = Vec3(0);
    ParamsChanged(true);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    if (constraints_ == c) return;
    constraints_ = c;
    ParamsChanged(false);
}

// Placement is read from and written to the transform, not the body, so these four work in or out
// of the world.
Vec3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::SetPosition(const Vec3& p) { transform().SetPosition(p); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetRotation(const Quat& q) { transform().SetRotation(q); }

Vec3 Rigidbody::velocity() const {
    if (phys::Body* b = LiveBody()) return system_->world().Velocity(b);
    return velocity_;
}

// With a live body the world takes the value and velocity_ stays as it was. Without one it is
// stored, unless the body is kinematic, when it is dropped.
void Rigidbody::SetVelocity(const Vec3& v) {
    if (phys::Body* b = LiveBody())
        system_->world().SetVelocity(b, v);
    else if (!isKinematic_)
        velocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
    if (phys::Body* b = LiveBody()) return system_->world().AngularVelocity(b);
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (phys::Body* b = LiveBody())
        system_->world().SetAngularVelocity(b, w);
    else if (!isKinematic_)
        angularVelocity_ = w;
}

// Without a body the centre falls back to the object's origin, which matches worldCenterOfMass
// returning position().
Vec3 Rigidbody::centerOfMass() const {
    if (phys::Body* b = LiveBody()) return b->com;
    return Vec3(0);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (phys::Body* b = LiveBody()) return system_->world().WorldCenterOfMass(b);
    return position();
}

// A force given while there is no live body is lost, not queued for later.
void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (phys::Body* b = LiveBody()) system_->world().AddForce(b, force, mode);
}

// Turns the vector from object axes to world axes: with a 90 degree turn about Y, a local (0, 0,
// 1) pushes along world (1, 0, 0).
void Rigidbody::AddRelativeForce(const Vec3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (phys::Body* b = LiveBody()) system_->world().AddTorque(b, torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
    if (phys::Body* b = LiveBody()) system_->world().AddForceAtPosition(b, force, position, mode);
}

// The world's result is dropped, so callers can't tell a push from a miss. Force 100 and radius 10
// with the closest point 4 away gives 100 * (1 - 0.4) = 60.
void Rigidbody::AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (phys::Body* b = LiveBody())
        system_->world().AddExplosionForce(b, explosionForce, explosionPosition, explosionRadius,
                                           upwardsModifier, mode);
}

// False also when there is no live body.
bool Rigidbody::IsSleeping() const {
    phys::Body* b = LiveBody();
    return b && system_->world().IsSleeping(b);
}

void Rigidbody::Sleep() {
    if (phys::Body* b = LiveBody()) system_->world().Sleep(b);
}

void Rigidbody::WakeUp() {
    if (phys::Body* b = LiveBody()) system_->world().WakeUp(b);
}

}  // namespace rs

// Each axis is one bit, so values combine by OR: FreezePosition is 2 + 4 + 8 = 14, FreezeRotation
// is 16 + 32 + 64 = 112, and FreezeAll is their sum, 126.
RS_ENUM(rs::RigidbodyConstraints, "RigidbodyConstraints", {"None", 0}, {"FreezePositionX", 2},
        {"FreezePositionY", 4}, {"FreezePositionZ", 8}, {"FreezeRotationX", 16}, {"FreezeRotationY", 32},
        {"FreezeRotationZ", 64}, {"FreezePosition", 14}, {"FreezeRotation", 112}, {"FreezeAll", 126});
RS_ENUM(rs::ForceMode, "ForceMode", {"Force", 0}, {"Acceleration", 5}, {"Impulse", 1}, {"VelocityChange", 2});

RS_COMPONENT(rs::Rigidbody, "Rigidbody") {
    using R = rs::Rigidbody;
    // Bodies that overlap each other cost every physics step in pairs: a
    // level of a few hundred overlapping bodies already spends its frames
    // inside the simulation. The largest shipped level holds about 130.
    t.mostPerFile(300);
    t.property<float>(
         "mass", [](const R& r) { return r.mass(); }, [](R& r, float v) { r.SetMass(v); })
        .property<float>(
            "drag", [](const R& r) { return r.drag(); }, [](R& r, float v) { r.SetDrag(v); })
        .property<float>(
            "angularDrag", [](const R& r) { return r.angularDrag(); },
            [](R& r, float v) { r.SetAngularDrag(v); })
        .property<bool>(
            "useGravity", [](const R& r) { return r.useGravity(); }, [](R& r, bool v) { r.SetUseGravity(v); })
        .property<bool>(
            "isKinematic", [](const R& r) { return r.isKinematic(); },
            [](R& r, bool v) { r.SetIsKinematic(v); })
        .property<rs::RigidbodyConstraints>(
            "constraints", [](const R& r) { return r.constraints(); },
            [](R& r, rs::RigidbodyConstraints v) { r.SetConstraints(v); });
}
