// game/enemies/body_collision_tracker.h
// An enemy's body collider: routes body damage to the enemy it belongs to.
// Stand-in with the members the projectiles reach; the hit-zone issue
// builds BodyShot.
#pragma once

#include "engine/core/component.h"
#include "game/enemies/enemy.h"

class BodyCollisionTracker : public rs::Component {
public:
    rs::Ref<Enemy> enemy;

    // Body damage to the owner.
    virtual void BodyShot(float /*damage*/) {}
};
