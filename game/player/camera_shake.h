// game/player/camera_shake.h
// Shakes its object's local position with fading Perlin noise; in the game
// only a debug trigger (the secondary mouse button) starts it.
#pragma once

#include "engine/core/component.h"

// A debug shake: the secondary mouse button starts one with the editor values.
class CameraShake : public rs::Component {
public:
    float duration = 0;   // seconds of game time
    float magnitude = 0;  // units
    float noize = 0;      // spread of the noise sample points

    void Update() override;
    void ShakeCamera(float duration, float magnitude, float noize);

private:
    rs::Routine Shake(float duration, float magnitude, float noize);
};
