// engine/camera/camera_noise.h
// The noise channel of a virtual camera: Perlin shake of the view, added to
// the camera's placement by the camera brain while its virtual camera
// drives the main camera. Put it on the virtual camera's object.
//
// Each axis samples two-dimensional Perlin noise along its own track, mapped
// to -1..1 and scaled by its amplitude and by m_AmplitudeGain; the tracks
// advance by frequency x m_FrequencyGain cycles per second of game time. A
// gain of 0 gives no offset at all, so the view is exactly still.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rs {

class CameraNoise : public Component {
public:
    float m_AmplitudeGain = 1;  // multiplies both amplitudes; 0 is still
    float m_FrequencyGain = 1;  // multiplies `frequency`
    // Largest offset along the camera's own right, up and forward axes (metres).
    Vec3 positionAmplitude{0.02f, 0.02f, 0};
    // Largest turn about the camera's own X (pitch), Y (yaw), Z (roll), degrees.
    Vec3 rotationAmplitude{1.0f, 1.0f, 0.5f};
    float frequency = 2;  // noise cycles per second at gain 1

    // Advances the noise by dt seconds (the brain calls it once per frame
    // for the driving camera).
    void Advance(float dt);
    // The current offsets, already scaled by the amplitude gain.
    Vec3 positionOffset() const;
    Vec3 rotationOffset() const;  // Euler degrees
    float noiseTime() const { return time_; }

    void Awake() override;

private:
    float Sample(int track) const;
    float time_ = 0;
    float seed_ = 0;  // keeps two cameras from shaking in step
};

}  // namespace rs
