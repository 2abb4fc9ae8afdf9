// game/enemies/enemy_events.h
// An enemy's hit and death as events, for the player's feedback (damage
// numbers, praise, the killing blow's throw), without the enemy's class:
// listeners that include only this header are not rebuilt when enemy.h
// changes. Enemy::OnHit and Enemy::OnKilled name the same two events.
#pragma once

#include "engine/core/event.h"

namespace rs {
class Component;
}

class Enemy;

struct EnemyEvents {
    // Raised after every hit an enemy takes, with the damage dealt and true
    // for a head shot.
    static inline rs::Event<Enemy&, float, bool> OnHit;
    // Raised once at an enemy's death, true when a head shot killed it. A
    // killing hit raises this before its OnHit.
    static inline rs::Event<Enemy&, bool> OnKilled;
};

// The enemy as the component it is: its object and transform.
rs::Component& EnemyComponent(Enemy& enemy);
