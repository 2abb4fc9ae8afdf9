// game/projectiles/fired_projectile.h
// What a shooter sets on the projectile it has just spawned, without
// including the projectile classes (which read the enemies they hit), and
// without linking them: ProjectileBase implements FiredProjectile, so the
// enemies sit below the projectile kinds in the library graph.
#pragma once

namespace rs {
class GameObject;
}

class FiredProjectile {
public:
    // The damage the projectile deals when bounced into an enemy's body.
    virtual void SetReboundDamage(float damage) = 0;

protected:
    ~FiredProjectile() = default;
};

// Sets the ReboundDamage of projectile's ProjectileBase (its first
// FiredProjectile component). A projectile without one throws
// MissingReferenceError naming ProjectileBase.
void SetReboundDamage(rs::GameObject& projectile, float damage);
