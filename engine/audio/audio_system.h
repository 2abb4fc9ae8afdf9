// engine/audio/audio_system.h
// The engine's sound module: sounds loaded by name (rendered once into
// buffers), a fixed pool of voices on the output, the listener on the main
// camera, the time scale applied to world sounds, the sound switch, and the
// "sound" trace line of every play. Without an output (headless runs, no
// device) everything but the sound itself goes on: loading, checking files,
// tracing.
//
// Per frame (after the cameras have moved, in the drawing phase): finished
// voices go back to the pool, world voices follow a changed time scale and
// the listener takes the main camera's placement. Nothing is allocated per
// frame or per play.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/sound.h"
#include "engine/audio/synth.h"
#include "engine/audio/voice_pool.h"
#include "engine/core/engine.h"

namespace rs {

struct LoadedSound {
    std::string name;
    SoundParams params;
    std::vector<int16_t> samples;  // kept: a backend opened later makes its buffer from them
    int buffer = -1;               // the backend's buffer, -1 without one
    float seconds = 0;
};

class AudioSystem : public EngineSystem {
public:
    static constexpr int kMaxVoices = 64;
    // Voices asked of the device: enough for a fight's shots, hits and coins.
    static constexpr int kDefaultVoices = 24;

    AudioSystem();
    ~AudioSystem() override;
    const char* name() const override { return "audio"; }

    // Opens the default OpenAL device with `voices` voices. False when none
    // can be opened: one info line, and the game goes on silent.
    bool OpenDevice(int voices = kDefaultVoices);
    // Plays through the given backend (tests); buffers of sounds already
    // loaded are made now.
    void UseBackend(std::unique_ptr<AudioBackend> backend);
    bool hasOutput() const { return backend_ != nullptr; }
    // An info line written in the first frame (a run's trace starts with its
    // scene line, so nothing is logged before the start scene loads).
    void NoteInFirstFrame(std::string text) { note_ = std::move(text); }
    AudioBackend* backend() { return backend_.get(); }

    // The id of a sound, loading and rendering content/sounds/<name>.json on
    // first use. Throws FieldError (name refused, no such file) or LoadError
    // (a bad file).
    int Load(std::string_view name);
    // The id of a loaded sound, -1 when not loaded.
    int Find(std::string_view name) const;
    const LoadedSound& sound(int id) const { return sounds_[static_cast<size_t>(id)]; }
    int soundCount() const { return static_cast<int>(sounds_.size()); }

    // A loaded sound's id for a field value, cached in the value.
    int IdOf(const Sound& s);

    // position null: an interface sound.
    void Play(int id, const Vec3* position, float volume, float pitch);

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    const VoicePool& voices() const { return pool_; }
    long plays() const { return plays_; }    // plays that reached a voice
    long steals() const { return steals_; }  // of which took a busy voice

    void Render() override;
    void Shutdown() override;

    // The system of the current engine (made on first use).
    static AudioSystem& Current();

private:
    void MakeBuffer(LoadedSound& s);
    void ReclaimFinished();
    void StopAll();

    std::unique_ptr<AudioBackend> backend_;
    std::vector<LoadedSound> sounds_;
    std::map<std::string, int, std::less<>> byName_;
    VoicePool pool_;
    bool voiceWorld_[kMaxVoices] = {};
    float voicePitch_[kMaxVoices] = {};
    float appliedScale_ = 1;
    bool enabled_ = true;
    std::string note_;
    uint32_t serial_;
    long plays_ = 0;
    long steals_ = 0;
};

}  // namespace rs
