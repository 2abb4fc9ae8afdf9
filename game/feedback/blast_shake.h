// game/feedback/blast_shake.h
// On a blast's effect: when it appears, shakes the player's camera (the
// CameraShake on the first-person camera's follow target) for `duration`
// seconds, by `magnitude` units at the player and less with distance, none
// beyond `range` units.
#pragma once

#include "engine/core/component.h"

class BlastShake : public rs::Component {
public:
    float duration = 0.4f;    // seconds of game time
    float magnitude = 0.15f;  // units, for a blast at the player
    float noize = 4;          // spread of the noise sample points
    float range = 25;         // units

    void Start() override;
};
