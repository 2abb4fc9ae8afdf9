// engine/audio/audio_system.cpp
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/private/openal_backend.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/reflect_json.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"

namespace rs {
namespace {
// Turns sound names and Sound fields into ids, and ids into voices playing on the current backend.
// The free functions in Audio resolve an id, loading the sound if needed, and hand it to
// AudioSystem::Play, which traces it and takes a voice from the pool. Render then keeps the voices
// in step with the time scale and moves the listener. A sound's id is its index in sounds_, and
// each system takes its own serial from this counter, so an id cached in a field counts only for
// the system that issued it.
std::atomic<uint32_t> g_serial{0};
}

AudioSystem::AudioSystem() : serial_(++g_serial) {
    enabled_ = PlayerPrefs::GetInt(Audio::kSettingKey, 1) != 0;
}

AudioSystem::~AudioSystem() { Shutdown(); }

bool AudioSystem::OpenDevice(int voices) {
    std::string error;
    auto backend = OpenOpenAl(voices < kMaxVoices ? voices : kMaxVoices, kBeds, error);
    if (!backend) {
        if (error.empty())
            NoteInFirstFrame("Sound: no sound device could be opened; the game plays silent");
        else
            NoteInFirstFrame("Sound: " + error + "; the game plays silent", LogLevel::Error);
        return false;
    }
    UseBackend(std::move(backend));
    return true;
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
    StopAll();
    backend_ = std::move(backend);
    int n = backend_ ? backend_->voiceCount() : 0;
    pool_ = VoicePool(n < kMaxVoices ? n : kMaxVoices);
    appliedScale_ = 1;
    appliedPaused_ = false;
    appliedMaster_ = -1;
    master_ = kMasterGain;
    for (float& p : voicePeak_) p = 0;
    for (bool& h : voiceHeld_) h = false;
    Govern(0);
    for (LoadedSound& s : sounds_) {
        s.buffer = -1;
        MakeBuffer(s);
    }
    for (LoadedTrack& t : tracks_) {
        t.buffer = -1;
        MakeBuffer(t);
    }
    StartBeds();
}

namespace {
void RenderSamples(LoadedSound& s) {
    if (s.rendered) return;
    s.samples = RenderSound(s.params);
    s.rendered = true;
}
}  // namespace

const std::vector<int16_t>& AudioSystem::Samples(int id) {
    LoadedSound& s = sounds_[static_cast<size_t>(id)];
    RenderSamples(s);
    return s.samples;
}

void AudioSystem::MakeBuffer(LoadedSound& s) {
    if (!backend_) return;
    RenderSamples(s);
    if (s.samples.empty()) return;
    s.buffer = backend_->CreateBuffer(s.samples.data(), s.samples.size(), kSoundSampleRate);
    if (s.buffer < 0) Log::Warning("Sound: the output refused the buffer of \"" + s.name + "\"");
}

void AudioSystem::MakeBuffer(LoadedTrack& t) {
    if (!backend_) return;
    if (t.samples.empty()) t.samples = RenderTrack(t.params);
    t.buffer = backend_->CreateBuffer(t.samples.data(), t.samples.size(), kSoundSampleRate);
    if (t.buffer < 0) Log::Warning("Sound: the output refused the buffer of track \"" + t.name + "\"");
}

int AudioSystem::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

int AudioSystem::Load(std::string_view name) {
    if (int id = Find(name); id >= 0) return id;
    std::string n(name);
    if (std::string why = Content::CheckName(n); !why.empty())
        throw FieldError("sound name \"" + n + "\" refused: " + why);
    std::string path = Content::Root() + "/sounds/" + n + ".json";
    if (!FileExists(path))
        throw FieldError("no sound \"" + n + "\" (" + Content::DisplayName(path) + " not found)");
    LoadedSound s;
    s.name = n;
    s.params = ParseSound(ReadJsonFile(path), Content::DisplayName(path));
    s.seconds = s.params.seconds();
    MakeBuffer(s);
    sounds_.push_back(std::move(s));
    int id = static_cast<int>(sounds_.size()) - 1;
    byName_.emplace(std::move(n), id);
    return id;
}

int AudioSystem::LoadTrack(std::string_view name) {
    if (auto it = trackByName_.find(name); it != trackByName_.end()) return it->second;
    std::string n(name);
    if (std::string why = Content::CheckName(n); !why.empty())
        throw FieldError("track name \"" + n + "\" refused: " + why);
    std::string path = Content::Root() + "/music/" + n + ".json";
    if (!FileExists(path))
        throw FieldError("no track \"" + n + "\" (" + Content::DisplayName(path) + " not found)");
    LoadedTrack t;
    t.name = n;
    t.params = ParseTrack(ReadJsonFile(path), Content::DisplayName(path));
    MakeBuffer(t);
    tracks_.push_back(std::move(t));
    int id = static_cast<int>(tracks_.size()) - 1;
    trackByName_.emplace(std::move(n), id);
    return id;
}

void AudioSystem::SetBed(Bed bed, std::string_view name) {
    BedState& b = beds_[static_cast<int>(bed)];
    if (b.name == name) return;
    const int slot = static_cast<int>(bed);
    if (backend_ && slot < backend_->bedCount()) backend_->StopBed(slot);
    b.name.clear();
    b.track = -1;
    if (!name.empty()) {
        b.track = LoadTrack(name);  // throws for a bad track: the bed stays silent
        b.name = std::string(name);
    }
    if (Trace::Enabled())
        Trace::Emit("music", {{"bed", bed == Bed::Music ? "music" : "ambience"},
                              {"name", b.name.empty() ? Json(nullptr) : Json(b.name)}});
    Govern(0);
    if (enabled_) StartBed(slot);
}

void AudioSystem::StartBed(int slot) {
    if (!backend_ || slot >= backend_->bedCount()) return;
    const BedState& b = beds_[slot];
    if (b.track < 0 || tracks_[static_cast<size_t>(b.track)].buffer < 0) return;
    backend_->StartBed(slot, tracks_[static_cast<size_t>(b.track)].buffer, 1);
    // Started during a pause (the switch turned on on the pause screen): it
    // waits for the game to go on.
    if (appliedPaused_) backend_->SetBedPaused(slot, true);
}

void AudioSystem::StartBeds() {
    if (!backend_ || !enabled_) return;
    for (int slot = 0; slot < kBeds; ++slot) StartBed(slot);
}

void AudioSystem::StopBeds() {
    if (!backend_) return;
    for (int slot = 0; slot < kBeds && slot < backend_->bedCount(); ++slot) backend_->StopBed(slot);
}

int AudioSystem::IdOf(const Sound& s) {
    // The cached id may be -1 from an earlier failure; it is returned without another attempt.
    if (s.owner_ == serial_) return s.id_;
    // Settled before loading: a field whose sound is missing or bad fails
    // once, with one error line, and then plays nothing without retrying.
    s.owner_ = serial_;
    s.id_ = -1;
    s.id_ = Load(s.name());
    return s.id_;
}

void AudioSystem::Play(int id, const Vec3* position, float volume, float pitch) {
    if (id < 0 || id >= soundCount()) return;
    const LoadedSound& s = sounds_[static_cast<size_t>(id)];
    if (Trace::Enabled()) {
        if (position)
            Trace::Emit("sound", {{"name", s.name}, {"position", {position->x, position->y, position->z}}});
        else
            Trace::Emit("sound", {{"name", s.name}, {"ui", true}});
    }
    if (!backend_ || !enabled_ || s.buffer < 0 || pool_.size() == 0) return;
    if (pool_.busyCount() == pool_.size()) ReclaimFinished();
    VoicePool::Grant g = pool_.Acquire(id, s.params.limit);
    if (g.stolen) {
        backend_->Stop(g.voice);
        ++steals_;
    }
    ++plays_;
    const bool world = position != nullptr;
    const float scale = Time::timeScale();
    VoiceStart start;
    start.buffer = s.buffer;
    start.interface = !world;
    if (world) start.position = *position;
    start.gain = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    start.pitch = world && scale > 0 ? pitch * scale : pitch;
    // A sound started during a pause belongs to the pause screen and plays
    // through it; one started before it is held by it.
    start.paused = world && scale <= 0;
    voiceWorld_[g.voice] = world;
    voicePitch_[g.voice] = pitch;
    voicePausable_[g.voice] = !Time::paused();
    voiceHeld_[g.voice] = start.paused;
    // The voice's share of the loudness: its sound's peak, its gain, and for a
    // world sound the fall-off the output applies (inverse distance, clamped
    // within kAudioReferenceDistance, kAudioRolloff).
    float share = s.params.volume * start.gain;
    if (world) {
        const float d = glm::length(*position - listener_);
        if (d > kAudioReferenceDistance)
            share *= kAudioReferenceDistance / (kAudioReferenceDistance + kAudioRolloff * (d - kAudioReferenceDistance));
    }
    voicePeak_[g.voice] = share;
    Govern(0);
    backend_->Start(g.voice, start);
}

float AudioSystem::loudness() const {
    float sum = 0;
    for (int v = 0; v < pool_.size(); ++v)
        if (pool_.busy(v)) sum += voicePeak_[v];
    if (enabled_)
        for (const BedState& b : beds_)
            if (b.track >= 0) sum += tracks_[static_cast<size_t>(b.track)].params.volume;
    return sum;
}

void AudioSystem::Govern(float seconds) {
    if (!backend_) return;
    const float loud = loudness();
    const float target = loud * kMasterGain > kHeadroom ? kHeadroom / loud : kMasterGain;
    if (target < master_) master_ = target;
    else if (seconds > 0) master_ = std::min(target, master_ + kReleasePerSecond * seconds);
    if (std::abs(master_ - appliedMaster_) > 0.002f) {
        backend_->SetMasterGain(master_);
        appliedMaster_ = master_;
    }
}

void AudioSystem::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        Govern(0);
        StartBeds();
    } else {
        StopAll();
        StopBeds();
    }
}

void AudioSystem::ReclaimFinished() {
    for (int v = 0; v < pool_.size(); ++v)
        if (pool_.busy(v) && !backend_->Playing(v)) {
            pool_.Release(v);
            voicePeak_[v] = 0;
        }
}

void AudioSystem::StopGameSounds() {
    for (int v = 0; v < pool_.size(); ++v) {
        if (!pool_.busy(v) || !voicePausable_[v]) continue;
        if (backend_) backend_->Stop(v);
        pool_.Release(v);
        voicePeak_[v] = 0;
        voiceHeld_[v] = false;
    }
    Govern(0);
}

void AudioSystem::StopAll() {
    if (backend_)
        for (int v = 0; v < pool_.size(); ++v)
            if (pool_.busy(v)) backend_->Stop(v);
    // Comes after the loop, which relies on the busy flags to know which voices to stop.
    pool_.ReleaseAll();
}

void AudioSystem::Render() {
    if (!note_.empty()) {
        Log::Write(noteLevel_, note_);
        note_.clear();
    }
    if (!backend_) return;
    ReclaimFinished();
    // World sounds follow the time scale and hold while it is 0, as a stopped
    // clock does; a paused game holds the beds and every sound started before
    // the pause.
    const bool paused = Time::paused();
    const float scale = Time::timeScale();
    if (scale != appliedScale_ || paused != appliedPaused_) {
        for (int v = 0; v < pool_.size(); ++v) {
            if (!pool_.busy(v)) continue;
            if (voiceWorld_[v] && scale > 0 && scale != appliedScale_) backend_->SetPitch(v, voicePitch_[v] * scale);
            const bool hold = (paused && voicePausable_[v]) || (voiceWorld_[v] && scale <= 0);
            if (hold != voiceHeld_[v]) {
                backend_->SetPaused(v, hold);
                voiceHeld_[v] = hold;
            }
        }
        if (paused != appliedPaused_)
            for (int slot = 0; slot < kBeds && slot < backend_->bedCount(); ++slot) backend_->SetBedPaused(slot, paused);
        appliedScale_ = scale;
        appliedPaused_ = paused;
    }
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        listener_ = t.position();
        backend_->SetListener(listener_, t.forward(), t.up());
    }
    Govern(Time::unscaledDeltaTime());
}

void AudioSystem::Shutdown() {
    StopAll();
    StopBeds();
    backend_.reset();
    pool_ = VoicePool();
    for (LoadedSound& s : sounds_) s.buffer = -1;
    for (LoadedTrack& t : tracks_) t.buffer = -1;
}

AudioSystem& AudioSystem::Current() { return Engine::Get().System<AudioSystem>(); }

const ValueKind& ValueTraits<Sound>::Kind() {
    static const ValueKind k = [] {
        ValueKind v;
        v.tag = ValueKind::Tag::Custom;
        v.typeName = "Sound";
        v.describe = [] { return Json{{"type", "sound"}, {"format", "a name in content/sounds, or null"}}; };
        v.save = [](const void* p, SaveContext&) {
            const Sound& s = *static_cast<const Sound*>(p);
            return s.empty() ? Json(nullptr) : Json(s.name());
        };
        v.load = [](void* p, const Json& j, LoadContext&) {
            Sound& s = *static_cast<Sound*>(p);
            if (j.is_null()) {
                s = Sound();
                return;
            }
            if (!j.is_string()) detail::TypeMismatch("a sound name", j);
            s = Sound(j.get<std::string>());
            // The name is stored before loading, so the field keeps it even if the load throws.
            if (!s.empty()) detail::LoadSoundField(s);
        };
        return v;
    }();
    return k;
}

namespace detail {
void LoadSoundField(Sound& sound) {
    // Without an engine the field just keeps its name, to be resolved by a later IdOf. With one,
    // load errors pass on to the caller instead of being logged here.
    if (!Engine::Exists()) return;
    AudioSystem::Current().IdOf(sound);
}
}  // namespace detail

namespace Audio {
namespace {
// A name given as text: loaded on first play; a bad or missing sound fails
// this one play with an error line.
int IdByName(AudioSystem& a, std::string_view name) {
    // Failures are not remembered for text names: each play of a bad name tries again and logs
    // again, unlike a Sound field.
    if (int id = a.Find(name); id >= 0) return id;
    try {
        return a.Load(name);
    } catch (const std::exception& e) {
        Log::Error(std::string("Sound: ") + e.what());
        return -1;
    }
}
int IdBySound(AudioSystem& a, const Sound& s) {
    if (s.empty()) return -1;
    try {
        return a.IdOf(s);
    } catch (const std::exception& e) {
        Log::Error(std::string("Sound: ") + e.what());
        return -1;
    }
}
}  // namespace

void Play(const Sound& sound, const Vec3& position, float volume, float pitch) {
    if (!Engine::Exists()) return;
    AudioSystem& a = AudioSystem::Current();
    // A failed lookup gives -1, which AudioSystem::Play drops before tracing.
    a.Play(IdBySound(a, sound), &position, volume, pitch);
}
void Play(std::string_view name, const Vec3& position, float volume, float pitch) {
    if (!Engine::Exists()) return;
    AudioSystem& a = AudioSystem::Current();
    a.Play(IdByName(a, name), &position, volume, pitch);
}
void PlayUI(const Sound& sound, float volume, float pitch) {
    if (!Engine::Exists()) return;
    AudioSystem& a = AudioSystem::Current();
    a.Play(IdBySound(a, sound), nullptr, volume, pitch);
}
void PlayUI(std::string_view name, float volume, float pitch) {
    if (!Engine::Exists()) return;
    AudioSystem& a = AudioSystem::Current();
    a.Play(IdByName(a, name), nullptr, volume, pitch);
}

namespace {
void SetBedSafely(AudioSystem::Bed bed, std::string_view track) {
    if (!Engine::Exists()) return;
    try {
        AudioSystem::Current().SetBed(bed, track);
    } catch (const std::exception& e) {
        Log::Error(std::string("Sound: ") + e.what());
    }
}
}  // namespace

void PlayMusic(std::string_view track) { SetBedSafely(AudioSystem::Bed::Music, track); }
void PlayAmbience(std::string_view track) { SetBedSafely(AudioSystem::Bed::Ambience, track); }

void Prepare(const Sound& sound) {
    if (!Engine::Exists()) return;
    IdBySound(AudioSystem::Current(), sound);
}

void StopGameSounds() {
    if (Engine::Exists())
        if (AudioSystem* a = Engine::Get().GetSystem<AudioSystem>()) a->StopGameSounds();
}

bool enabled() {
    // Asks for an existing system and otherwise reads the stored setting, which is also what a new
    // system starts from.
    if (Engine::Exists())
        if (AudioSystem* a = Engine::Get().GetSystem<AudioSystem>()) return a->enabled();
    return PlayerPrefs::GetInt(kSettingKey, 1) != 0;
}

void SetEnabled(bool on) {
    // Stored first, so a system created by Current() on the next line already reads the new value.
    // Without an engine the setting is still saved.
    PlayerPrefs::SetInt(kSettingKey, on ? 1 : 0);
    if (Engine::Exists()) AudioSystem::Current().SetEnabled(on);
}
}  // namespace Audio

}  // namespace rs
