// game/projectiles/projectile_contact.h
// A box volume that projectiles report entering, without being colliders
// themselves (the player's shield). A receiver registers the trigger
// BoxCollider that gives the volume its shape and place; each frame the
// flight pass tests every projectile's look-ahead segment against it, and
// the first frame a projectile's segment meets the box, coming from outside
// it, calls OnProjectileEnter once (again only after a frame apart from it;
// a segment that starts inside the box is no entry). A
// disabled or inactive collider counts as no volume.
#pragma once

#include "engine/math/math.h"

namespace rs {
class BoxCollider;
class Component;
}  // namespace rs

class ProjectileContactReceiver {
public:
    // `projectile`: the projectile component; `at`: its position when its
    // segment met the volume.
    virtual void OnProjectileEnter(rs::Component& projectile, const rs::Vec3& at) = 0;

protected:
    ~ProjectileContactReceiver() = default;
};

namespace ProjectileContacts {
// At most kMaxVolumes at once; a registration past that is refused (false)
// with a warning. Registering a receiver again replaces its volume.
constexpr int kMaxVolumes = 32;
bool Register(rs::BoxCollider& volume, ProjectileContactReceiver& receiver);
void Unregister(ProjectileContactReceiver& receiver);
}  // namespace ProjectileContacts
