// game/enemies/body_collision_tracker.h
// An enemy's body collider: routes body damage to the enemy it belongs to.
// Projectiles test that the enemy is in the current pack before calling;
// barrel and rocket blasts call the enemy's SetDamage directly.
#pragma once

#include "engine/core/component.h"
#include "game/enemies/enemy.h"

class BodyCollisionTracker : public rs::Component {
public:
    rs::Ref<Enemy> enemy;

    // Body damage to the owner.
    void BodyShot(float damage) { enemy->SetDamage(damage); }
};
