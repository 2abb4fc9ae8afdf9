// engine/audio/audio_backend.h
// What the audio system needs from a sound output: buffers of mono 16-bit
// samples made at load, a fixed number of voices that play one buffer each,
// and a listener. OpenAL (OpenAL Soft on the desktop, emscripten's built-in
// OpenAL in the browser) is the real one, behind private sources; tests use
// their own. Positions are the engine's (left-handed, +Z forward, metres).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math/math.h"

namespace rs {

// World sounds fade with distance from the listener: full within 4 m, a third
// at 20 m (inverse distance, clamped, half the usual roll-off, since a rail
// shooter's enemies stand 10 to 30 m away and must still be heard).
inline constexpr float kAudioReferenceDistance = 4;
inline constexpr float kAudioRolloff = 0.5f;

struct VoiceStart {
    int buffer = -1;
    bool interface = false;  // true: heard as is, wherever the listener is
    Vec3 position{0, 0, 0};  // world sounds: where the sound is, metres
    float gain = 1;          // 0..1
    float pitch = 1;         // playback speed; 1 is as rendered
    bool paused = false;     // start held (a world sound while the game is stopped)
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Voices made when the output opened (the pool's size).
    virtual int voiceCount() const = 0;
    // A buffer id, or -1 when the output refused the samples.
    virtual int CreateBuffer(const int16_t* samples, size_t count, int sampleRate) = 0;
    // Starts a voice on a buffer (a voice still playing is cut first).
    virtual void Start(int voice, const VoiceStart& start) = 0;
    virtual void Stop(int voice) = 0;
    // False once the voice has played its buffer to the end (or was stopped).
    virtual bool Playing(int voice) = 0;
    virtual void SetPitch(int voice, float pitch) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    virtual void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up) = 0;

    // Looping beds (music, ambience) beside the voices: never stolen, heard
    // as is, looping their buffer until stopped. An output without them has
    // none (0), and the beds are silent there.
    // The gain of the whole mix (the listener's), 0..1.
    virtual void SetMasterGain(float /*gain*/) {}

    virtual int bedCount() const { return 0; }
    virtual void StartBed(int /*bed*/, int /*buffer*/, float /*gain*/) {}
    virtual void StopBed(int /*bed*/) {}
    // Holds a playing bed where it is, or lets a held one go on from there; a
    // stopped bed stays stopped.
    virtual void SetBedPaused(int /*bed*/, bool /*paused*/) {}
};

}  // namespace rs
