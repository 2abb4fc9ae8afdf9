// game/enemies/one_hit_destroy.h
// A breakable prop that falls apart at the first hit. Stand-in with the
// member the projectiles reach; the props issue builds the breaking.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

class OneHitDestroy : public rs::Component {
public:
    // Breaks the prop; hitPoint is the world point the projectile met.
    virtual void Explosion(rs::Vec3 /*hitPoint*/) {}
};
