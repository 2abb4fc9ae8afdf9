// game/player/player_damage_tracker.h
// On the player's hit colliders: enemy projectiles damage the player through
// it. Stand-in with the member the projectiles reach; the player issue
// builds it (one point of damage per call, its reference to the Player).
#pragma once

#include "engine/core/component.h"

class PlayerDamageTracker : public rs::Component {
public:
    // One point of damage to the player.
    virtual void setDamage() {}
};
