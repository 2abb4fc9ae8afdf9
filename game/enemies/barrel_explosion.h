// game/enemies/barrel_explosion.h
// An exploding barrel. Stand-in with the member the projectiles and the
// rocket reach; the props issue builds the blast.
#pragma once

#include "engine/core/component.h"

class BarrelExplosion : public rs::Component {
public:
    virtual void Explode() {}
};
