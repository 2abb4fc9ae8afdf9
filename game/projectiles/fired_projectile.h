// game/projectiles/fired_projectile.h
// What a shooter sets on the projectile it has just spawned, without
// including the projectile classes (which read the enemies they hit).
#pragma once

namespace rs {
class GameObject;
}

// Sets the ReboundDamage of projectile's ProjectileBase: the damage it deals
// when bounced into an enemy's body. A projectile without one throws
// MissingReferenceError naming ProjectileBase.
void SetReboundDamage(rs::GameObject& projectile, float damage);
