// engine/audio/audio_system.h
// The engine's sound module: sounds loaded by name (rendered once into
// buffers), a fixed pool of voices on the output, the listener on the main
// camera, the time scale applied to world sounds, the sound switch, and the
// "sound" trace line of every play. Without an output (headless runs, no
// device) everything but the sound itself goes on: loading, checking files,
// tracing.
//
// Beside the voices, two looping beds: the music and the ambience, tracks of
// content/music (engine/audio/music.h), each set by name and traced as kind
// "music" ("bed", "name"). The sound switch silences them with the rest, and
// turning it on again resumes what was set.
//
// The mix is kept under full scale: every voice counts for its sound's peak
// times its gain and its fall-off with distance, the beds for their tracks'
// peaks, and the whole mix's gain is lowered at once when their sum would
// pass kHeadroom, then raised again slowly (kReleasePerSecond) as voices end.
// The sum of peaks is never less than the true peak, so nothing clips; the
// device's own limiter, where it has one, is a second guard.
//
// While the game is paused (Engine::SetGamePaused) the beds and every voice
// started before the pause hold where they are, and go on from there when it
// ends; sounds started during the pause (the pause screen's taps) play. A
// bed started during the pause (the switch turned on there) waits for the
// end of the pause too.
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
#include "engine/audio/music.h"
#include "engine/audio/sound.h"
#include "engine/audio/synth.h"
#include "engine/audio/voice_pool.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rs {

// A sound of content/sounds, parsed at load; its samples are rendered only
// when an output needs its buffer (or Samples() asks for them), so headless
// runs never pay for them.
struct LoadedSound {
    std::string name;
    SoundParams params;
    std::vector<int16_t> samples;  // once rendered: kept, a backend opened later makes its buffer from them
    bool rendered = false;
    int buffer = -1;  // the backend's buffer, -1 without one
    float seconds = 0;
};

// A track of content/music, parsed at load; its loop is rendered only when an
// output needs its buffer, so headless runs never pay for it.
struct LoadedTrack {
    std::string name;
    TrackParams params;
    std::vector<int16_t> samples;
    int buffer = -1;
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
    // A line (info unless said) written in the first frame (a run's trace
    // starts with its scene line, so nothing is logged before the start
    // scene loads).
    void NoteInFirstFrame(std::string text, LogLevel level = LogLevel::Info) {
        note_ = std::move(text);
        noteLevel_ = level;
    }
    AudioBackend* backend() { return backend_.get(); }

    // The id of a sound, loading content/sounds/<name>.json on first use. Throws FieldError (name refused, no such file) or LoadError
    // (a bad file).
    int Load(std::string_view name);
    // The id of a loaded sound, -1 when not loaded.
    int Find(std::string_view name) const;
    const LoadedSound& sound(int id) const { return sounds_[static_cast<size_t>(id)]; }
    // A loaded sound's samples, rendered now if no output has needed them.
    const std::vector<int16_t>& Samples(int id);
    int soundCount() const { return static_cast<int>(sounds_.size()); }

    // A loaded sound's id for a field value, cached in the value.
    int IdOf(const Sound& s);

    // position null: an interface sound.
    void Play(int id, const Vec3* position, float volume, float pitch);

    // The looping beds. SetBed plays the named track of content/music on the
    // bed (loading and rendering it on first use), or stops the bed for an
    // empty name; naming the track already playing changes nothing. Throws
    // FieldError or LoadError for a missing or bad track (the bed is then
    // left silent).
    enum class Bed { Music = 0, Ambience = 1 };
    static constexpr int kBeds = 2;

    // The mix's gain when nothing is loud, the summed peak it may reach, and
    // how fast the gain comes back (per second of real time).
    static constexpr float kMasterGain = 1.0f;
    static constexpr float kHeadroom = 0.95f;
    static constexpr float kReleasePerSecond = 0.5f;
    float masterGain() const { return master_; }
    // The summed peak of what plays now, before the mix's gain.
    float loudness() const;
    void SetBed(Bed bed, std::string_view track);
    const std::string& bedTrack(Bed bed) const { return beds_[static_cast<int>(bed)].name; }
    int LoadTrack(std::string_view name);
    const LoadedTrack& track(int id) const { return tracks_[static_cast<size_t>(id)]; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Stops the voices started while the game ran (those a pause holds);
    // the voices started during a pause and the beds are left playing.
    void StopGameSounds();

    const VoicePool& voices() const { return pool_; }
    long plays() const { return plays_; }    // plays that reached a voice
    long steals() const { return steals_; }  // of which took a busy voice

    void Render() override;
    void Shutdown() override;

    // The system of the current engine (made on first use).
    static AudioSystem& Current();

private:
    void MakeBuffer(LoadedSound& s);
    void MakeBuffer(LoadedTrack& t);
    void ReclaimFinished();
    void StopAll();
    void StartBed(int slot);
    void StartBeds();
    void StopBeds();
    // Lowers the mix's gain at once when the loudness asks for it; with
    // `seconds` > 0, also lets it rise back by that much time's release.
    void Govern(float seconds);

    struct BedState {
        std::string name;  // the track set, empty for none
        int track = -1;
    };

    std::unique_ptr<AudioBackend> backend_;
    std::vector<LoadedSound> sounds_;
    std::map<std::string, int, std::less<>> byName_;
    std::vector<LoadedTrack> tracks_;
    std::map<std::string, int, std::less<>> trackByName_;
    BedState beds_[kBeds];
    VoicePool pool_;
    bool voiceWorld_[kMaxVoices] = {};
    float voicePitch_[kMaxVoices] = {};
    float voicePeak_[kMaxVoices] = {};  // each busy voice's share of the loudness
    bool voicePausable_[kMaxVoices] = {};  // started while the game ran: a pause holds it
    bool voiceHeld_[kMaxVoices] = {};      // told to hold (a pause, stopped time)
    float master_ = kMasterGain;
    float appliedMaster_ = -1;
    Vec3 listener_{0, 0, 0};
    float appliedScale_ = 1;
    bool appliedPaused_ = false;  // the game's pause as the voices and beds were last told
    bool enabled_ = true;
    std::string note_;
    LogLevel noteLevel_ = LogLevel::Info;
    uint32_t serial_;
    long plays_ = 0;
    long steals_ = 0;
};

}  // namespace rs
