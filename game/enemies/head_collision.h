// game/enemies/head_collision.h
// An enemy's head collider. Projectiles read `enemy` and score the head shot
// on it themselves; Headshot is for any other hitter. The zone tests
// nothing: the enemy's own damage operation filters dead and idle enemies.
#pragma once

#include "engine/core/component.h"
#include "game/enemies/enemy.h"

class HeadCollision : public rs::Component {
public:
    rs::Ref<Enemy> enemy;

    void Headshot(float damage) { enemy->Headshot(damage); }
};
