// engine/physics/collider.cpp
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/private/world.h"
#include "engine/physics/rigidbody.h"

namespace rs {

// Ties a component to the physics system, where system_ and slot_ both being set means it is in
// the world. Setters store their value at any time but queue the collider only in that state, and
// the readers call Sync before they answer.
Collider::~Collider() = default;

void Collider::OnEnable() { Engine::Get().System<PhysicsSystem>().AddCollider(*this); }

void Collider::OnDisable() {
    if (system_ && slot_) system_->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    // The trigger flag leaves the geometry alone, so this passes false where the centre and shape
    // changes pass true.
    if (system_ && slot_) system_->QueueCollider(*this, false);
}

void Collider::SetCenter(const Vec3& c) {
    if (center_ == c) return;
    center_ = c;
    // The centre moves the shape: placing it again takes the new pose.
    if (system_ && slot_) system_->QueueCollider(*this, true);
}

void Collider::ShapeChanged() {
    if (system_ && slot_) system_->QueueCollider(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!system_ || !slot_) return nullptr;
    system_->Sync();
    return owner_;
}

Bounds Collider::bounds() const {
    if (!system_ || !slot_) return {};
    system_->Sync();
    Vec3 mn, mx;
    if (!system_->world().Aabb(slot_, mn, mx)) return {};
    // Centre and half size from the corners: 1 and 5 on an axis give 3 and 2.
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

}  // namespace rs
