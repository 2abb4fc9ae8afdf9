// game/enemies/head_collision.h
// An enemy's head collider: projectiles find the enemy it belongs to and
// score a head shot on it. Stand-in with the member the projectiles reach;
// the hit-zone issue builds the rest.
#pragma once

#include "engine/core/component.h"
#include "game/enemies/enemy.h"

class HeadCollision : public rs::Component {
public:
    rs::Ref<Enemy> enemy;
};
