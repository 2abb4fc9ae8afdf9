// game/enemies/body_collision_tracker.h
// An enemy's body collider: routes body damage to the enemy it belongs to
// and sounds the hit where the body is. Projectiles test that the enemy is
// in the current pack before calling; barrel and rocket blasts call the
// enemy's SetDamage directly (their blast is their sound).
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/component.h"

class Enemy;

class BodyCollisionTracker : public rs::Component {
public:
    rs::Ref<Enemy> enemy;
    rs::Sound hitSound{"enemy_body_hit"};  // every body hit

    void Awake() override;
    // Body damage to the owner.
    void BodyShot(float damage);
};
