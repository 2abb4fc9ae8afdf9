// game/projectiles/projectile_base.h
// A projectile (base of the enemy projectile and the rocket). Stand-in with
// the member the enemies reach; the projectile issue builds the flight and
// the hits.
#pragma once

#include "engine/core/component.h"

class ProjectileBase : public rs::Component {
public:
    float ReboundDamage = 0;  // body damage; enemies overwrite it after spawning
};
