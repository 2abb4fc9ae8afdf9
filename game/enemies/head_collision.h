// game/enemies/head_collision.h
// An enemy's head collider. Hitters score the head shot through Headshot,
// which sounds the hit where the head is; the zone tests nothing: the
// enemy's own damage operation filters dead and idle enemies.
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/component.h"

class Enemy;

class HeadCollision : public rs::Component {
public:
    rs::Ref<Enemy> enemy;
    rs::Sound hitSound{"enemy_head_hit"};  // every head hit, distinct from the body's

    void Awake() override;
    void Headshot(float damage);
};
