// engine/camera/camera_noise.cpp
#include "engine/camera/camera_noise.h"

#include "engine/core/reflect.h"

namespace rs {

RS_COMPONENT(CameraNoise, "CameraNoise") {
    t.field("m_AmplitudeGain", &CameraNoise::m_AmplitudeGain)
        .field("m_FrequencyGain", &CameraNoise::m_FrequencyGain)
        .field("positionAmplitude", &CameraNoise::positionAmplitude)
        .field("rotationAmplitude", &CameraNoise::rotationAmplitude)
        .field("frequency", &CameraNoise::frequency);
}

void CameraNoise::Awake() {
    // A fixed sequence (not the game's random numbers), so runs repeat.
    static uint32_t counter = 0;
    seed_ = 17.31f * float(counter++ % 97u);
}

void CameraNoise::Advance(float dt) { time_ += dt * frequency * m_FrequencyGain; }

float CameraNoise::Sample(int track) const {
    // Six tracks on separate rows of the noise plane; the row offsets are
    // not whole numbers because Perlin noise is 0 (0.5 here) on the lattice.
    float row = 3.7f * float(track) + 0.43f + seed_;
    return Mathf::PerlinNoise(time_ + 0.19f * float(track) + seed_, row) * 2 - 1;
}

Vec3 CameraNoise::positionOffset() const {
    if (m_AmplitudeGain == 0) return {0, 0, 0};
    Vec3 n{Sample(0), Sample(1), Sample(2)};
    return n * positionAmplitude * m_AmplitudeGain;
}

Vec3 CameraNoise::rotationOffset() const {
    if (m_AmplitudeGain == 0) return {0, 0, 0};
    Vec3 n{Sample(3), Sample(4), Sample(5)};
    return n * rotationAmplitude * m_AmplitudeGain;
}

}  // namespace rs
