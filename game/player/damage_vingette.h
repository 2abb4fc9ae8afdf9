// game/player/damage_vingette.h
// The HUD vignette flashed when the player is hit. Stand-in: the hit-feedback
// issue builds the flash.
#pragma once

#include "engine/core/component.h"

class DamageVingette : public rs::Component {
public:
    virtual void DamageTaken() {}
};
