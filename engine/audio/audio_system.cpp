// engine/audio/audio_system.cpp
#include "engine/audio/audio_system.h"

#include <atomic>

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
    // Capped because voiceWorld_ and voicePitch_ have kMaxVoices entries and are indexed by voice.
    auto backend = OpenOpenAl(voices < kMaxVoices ? voices : kMaxVoices);
    if (!backend) {
        NoteInFirstFrame("Sound: no sound device could be opened; the game plays silent");
        return false;
    }
    UseBackend(std::move(backend));
    return true;
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
    // Must come before the swap: the busy voices belong to the old backend and can only be stopped
    // through it.
    StopAll();
    backend_ = std::move(backend);
    int n = backend_ ? backend_->voiceCount() : 0;
    pool_ = VoicePool(n < kMaxVoices ? n : kMaxVoices);
    appliedScale_ = 1;
    for (LoadedSound& s : sounds_) {
        // Buffer ids mean nothing to another backend, so each is dropped and made again from the
        // kept samples.
        s.buffer = -1;
        MakeBuffer(s);
    }
}

void AudioSystem::MakeBuffer(LoadedSound& s) {
    if (!backend_ || s.samples.empty()) return;
    s.buffer = backend_->CreateBuffer(s.samples.data(), s.samples.size(), kSoundSampleRate);
    if (s.buffer < 0) Log::Warning("Sound: the output refused the buffer of \"" + s.name + "\"");
}

int AudioSystem::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

int AudioSystem::Load(std::string_view name) {
    // Each name is rendered once. A load that throws below leaves sounds_ and byName_ untouched,
    // so a later call with that name tries the file again.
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
    s.samples = RenderSound(s.params);
    s.seconds = s.params.seconds();
    // A refused buffer does not fail the load: the sound still gets an id and its plays are
    // traced, but it stays silent.
    MakeBuffer(s);
    sounds_.push_back(std::move(s));
    int id = static_cast<int>(sounds_.size()) - 1;
    byName_.emplace(std::move(n), id);
    return id;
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
    // Tested after the trace, so a play is recorded even when nothing can be heard.
    if (!backend_ || !enabled_ || s.buffer < 0 || pool_.size() == 0) return;
    // Finished voices are normally collected in Render; doing it here when the pool is full keeps
    // a play from stealing a voice while another has already ended since the last frame.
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
    // At time scale 0.5 a world sound of pitch 1.2 starts at 0.6. At scale 0 it keeps 1.2 and
    // starts paused instead, since the stop is expressed by pausing and not by a zero pitch.
    start.pitch = world && scale > 0 ? pitch * scale : pitch;
    start.paused = world && scale <= 0;
    voiceWorld_[g.voice] = world;
    // Stored without the time scale, so that Render can multiply it by each new scale without
    // compounding the earlier ones.
    voicePitch_[g.voice] = pitch;
    backend_->Start(g.voice, start);
}

void AudioSystem::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) StopAll();
}

// Needs a backend; both callers check for one first. A backend that reports paused voices as
// playing, as the OpenAL one does, keeps held world sounds in their voices.
void AudioSystem::ReclaimFinished() {
    for (int v = 0; v < pool_.size(); ++v)
        if (pool_.busy(v) && !backend_->Playing(v)) pool_.Release(v);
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
        Log::Info(note_);
        note_.clear();
    }
    if (!backend_) return;
    ReclaimFinished();
    const float scale = Time::timeScale();
    // Voices are touched only when the scale has changed since the last frame that applied it;
    // interface voices are skipped.
    if (scale != appliedScale_) {
        for (int v = 0; v < pool_.size(); ++v) {
            if (!pool_.busy(v) || !voiceWorld_[v]) continue;
            if (scale <= 0) {
                backend_->SetPaused(v, true);
            } else {
                backend_->SetPitch(v, voicePitch_[v] * scale);
                // The pitch is set first, so a resumed voice does not run briefly at its old
                // speed.
                if (appliedScale_ <= 0) backend_->SetPaused(v, false);
            }
        }
        appliedScale_ = scale;
    }
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        backend_->SetListener(t.position(), t.forward(), t.up());
    }
}

// Also run by the destructor, where a second call finds no backend and an empty pool. Samples are
// kept, so UseBackend can make the buffers again.
void AudioSystem::Shutdown() {
    StopAll();
    backend_.reset();
    pool_ = VoicePool();
    for (LoadedSound& s : sounds_) s.buffer = -1;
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

void Prepare(const Sound& sound) {
    if (!Engine::Exists()) return;
    IdBySound(AudioSystem::Current(), sound);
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
