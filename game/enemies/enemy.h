// game/enemies/enemy.h
// An enemy of a pack, with the members the level run controller and the
// projectiles reach. Stand-in: the enemy issue builds its behaviour (moving,
// bursts, damage, ragdoll death and the report to the controller). The
// operations do nothing until then and are virtual for test doubles.
#pragma once

#include "engine/core/component.h"

class Enemy : public rs::Component {
public:
    bool Dead = false;
    float Reward = 5;  // money paid when this death clears a stopping pack

    virtual void StartShooting() {}
    virtual void FullStop() {}
    virtual void SetDamage(float /*damage*/) {}
    virtual void Headshot(float /*damage*/) {}
};
