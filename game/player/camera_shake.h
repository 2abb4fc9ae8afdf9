// game/player/camera_shake.h
// Shakes its object's local position with fading Perlin noise. In the game
// it sits on the first-person camera's follow target: the player's hits
// shake it, and so does every blast near the player (BlastShake, on the
// blasts' effect templates); the secondary mouse button starts one with the
// editor values as a debug trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

class CameraShake : public rs::Component {
public:
    float duration = 0;   // seconds of game time
    float magnitude = 0;  // units
    float noize = 0;      // spread of the noise sample points

    void Update() override;
    void ShakeCamera(float duration, float magnitude, float noize);

private:
    rs::Routine Shake(float duration, float magnitude, float noize);

    rs::Vec3 rest{0, 0, 0};  // local position before the first of the shakes in progress
};
