// game/projectiles/fired_projectile.cpp
#include "game/projectiles/fired_projectile.h"

#include "engine/core/game_object.h"
#include "engine/core/object.h"

void SetReboundDamage(rs::GameObject& projectile, float damage) {
    FiredProjectile* fired = projectile.GetComponent<FiredProjectile>();
    if (!fired) rs::ThrowMissingReference("ProjectileBase");
    fired->SetReboundDamage(damage);
}
