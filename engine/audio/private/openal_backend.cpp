// engine/audio/private/openal_backend.cpp
#include "engine/audio/private/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/core/log.h"
#ifndef __EMSCRIPTEN__
#include "engine/core/shared_library.h"
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace rs {
namespace {

#ifndef __EMSCRIPTEN__
// OpenAL Soft is opened when a sound device is first asked for, not linked:
// a headless run never loads it (nor PulseAudio, ALSA and the codecs under
// it). Its entry points, in namespace rs, hide the C declarations of the
// same names, so the calls read as usual. The browser links its own.
#define RS_AL_ENTRY_POINTS(X) \
    X(alBufferData) \
    X(alDeleteBuffers) \
    X(alDeleteSources) \
    X(alDistanceModel) \
    X(alDopplerFactor) \
    X(alGenBuffers) \
    X(alGenSources) \
    X(alGetError) \
    X(alGetSourcei) \
    X(alListenerf) \
    X(alListenerfv) \
    X(alSourcePause) \
    X(alSourcePlay) \
    X(alSourceStop) \
    X(alSourcef) \
    X(alSourcefv) \
    X(alSourcei) \
    X(alcCloseDevice) \
    X(alcCreateContext) \
    X(alcDestroyContext) \
    X(alcIsExtensionPresent) \
    X(alcMakeContextCurrent) \
    X(alcOpenDevice)
#define RS_DECLARE_ENTRY_POINT(name) decltype(&::name) name = nullptr;
RS_AL_ENTRY_POINTS(RS_DECLARE_ENTRY_POINT)
#undef RS_DECLARE_ENTRY_POINT

// Once per process; later calls give the first outcome.
bool LoadOpenAl(std::string& error) {
    static const std::string failure = [] {
        std::string why;
        SharedLibrary al;
        if (!al.Open("libopenal.so.1", why)) return why;
        bool ok = true;
#define RS_RESOLVE_ENTRY_POINT(name) ok = ok && al.Resolve(#name, name, why);
        RS_AL_ENTRY_POINTS(RS_RESOLVE_ENTRY_POINT)
#undef RS_RESOLVE_ENTRY_POINT
        return ok ? std::string() : why;
    }();
    if (failure.empty()) return true;
    error = failure;
    return false;
}
#else
bool LoadOpenAl(std::string&) { return true; }
#endif

// OpenAL is right-handed with -Z ahead; the engine is left-handed with +Z
// ahead. Flipping Z maps one onto the other (as drawing does).
void ToAl(const Vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

class OpenAlBackend : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenAlBackend() override {
        for (ALuint s : sources_) alSourceStop(s);
        if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
        for (ALuint s : beds_) alSourceStop(s);
        if (!beds_.empty()) alDeleteSources(static_cast<ALsizei>(beds_.size()), beds_.data());
        if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    bool MakeSources(int voices, int beds) {
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(0);
        // The beds first, so that a device short of sources still plays music.
        for (int i = 0; i < beds; ++i) {
            alGetError();
            ALuint s = 0;
            alGenSources(1, &s);
            if (alGetError() != AL_NO_ERROR) break;
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcei(s, AL_LOOPING, AL_TRUE);
            ALfloat zero[3] = {0, 0, 0};
            alSourcefv(s, AL_POSITION, zero);
            beds_.push_back(s);
        }
        for (int i = 0; i < voices; ++i) {
            alGetError();
            ALuint s = 0;
            alGenSources(1, &s);
            if (alGetError() != AL_NO_ERROR) break;  // fewer voices than asked: the device's limit
            alSourcef(s, AL_REFERENCE_DISTANCE, kAudioReferenceDistance);
            alSourcef(s, AL_ROLLOFF_FACTOR, kAudioRolloff);
            sources_.push_back(s);
        }
        return !sources_.empty();
    }

    const char* name() const override { return "OpenAL"; }
    int voiceCount() const override { return static_cast<int>(sources_.size()); }

    int CreateBuffer(const int16_t* samples, size_t count, int sampleRate) override {
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return -1;
        alBufferData(b, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(count * sizeof(int16_t)), sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return -1;
        }
        buffers_.push_back(b);
        return static_cast<int>(buffers_.size()) - 1;
    }

    void Start(int voice, const VoiceStart& v) override {
        ALuint s = sources_[static_cast<size_t>(voice)];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(v.buffer)]));
        alSourcei(s, AL_SOURCE_RELATIVE, v.interface ? AL_TRUE : AL_FALSE);
        ALfloat p[3] = {0, 0, 0};
        if (!v.interface) ToAl(v.position, p);
        alSourcefv(s, AL_POSITION, p);
        alSourcef(s, AL_GAIN, v.gain);
        alSourcef(s, AL_PITCH, v.pitch);
        alSourcePlay(s);
        if (v.paused) alSourcePause(s);
    }

    void Stop(int voice) override { alSourceStop(sources_[static_cast<size_t>(voice)]); }

    bool Playing(int voice) override {
        ALint state = AL_STOPPED;
        alGetSourcei(sources_[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    void SetPitch(int voice, float pitch) override {
        alSourcef(sources_[static_cast<size_t>(voice)], AL_PITCH, pitch);
    }

    void SetPaused(int voice, bool paused) override {
        ALuint s = sources_[static_cast<size_t>(voice)];
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(s);
        if (!paused && state == AL_PAUSED) alSourcePlay(s);
    }

    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }

    int bedCount() const override { return static_cast<int>(beds_.size()); }

    void StartBed(int bed, int buffer, float gain) override {
        ALuint s = beds_[static_cast<size_t>(bed)];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<size_t>(buffer)]));
        alSourcef(s, AL_GAIN, gain);
        alSourcePlay(s);
    }

    void StopBed(int bed) override {
        ALuint s = beds_[static_cast<size_t>(bed)];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }

    void SetBedPaused(int bed, bool paused) override {
        ALuint s = beds_[static_cast<size_t>(bed)];
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(s);
        if (!paused && state == AL_PAUSED) alSourcePlay(s);
    }

    void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up) override {
        ALfloat p[3], o[6];
        ToAl(position, p);
        ToAl(forward, o);
        ToAl(up, o + 3);
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, o);
    }

private:
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> sources_;
    std::vector<ALuint> beds_;
    std::vector<ALuint> buffers_;
};

#ifndef __EMSCRIPTEN__
// Points standard error at /dev/null while it lives (when `on`).
class QuietStderr {
public:
    explicit QuietStderr(bool on) {
        if (!on) return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
            if (null >= 0) close(null);
            if (saved_ >= 0) close(saved_);
            saved_ = -1;
            return;
        }
        close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
#else
struct QuietStderr {
    explicit QuietStderr(bool) {}
};
#endif

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenAl(int voices, int beds, std::string& error) {
    error.clear();
    if (!LoadOpenAl(error)) return nullptr;
    // The sound libraries under OpenAL (ALSA, PulseAudio) write their own
    // lines to standard error while they look for a device ("ALSA lib
    // pcm.c: ... Unknown PCM"); the game says in one line of its own when
    // none opens. Their noise reaches the console only when it is verbose.
    ALCdevice* device = nullptr;
    {
        QuietStderr quiet(!Log::ConsoleVerbose());
        device = alcOpenDevice(nullptr);
    }
    if (!device) return nullptr;
    const ALCint* attributes = nullptr;
#ifdef ALC_OUTPUT_LIMITER_SOFT
    // OpenAL Soft's output limiter: loud moments are pressed under full scale
    // instead of clipping.
    static const ALCint kLimited[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) attributes = kLimited;
#endif
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    auto backend = std::make_unique<OpenAlBackend>(device, context);
    if (!backend->MakeSources(voices, beds)) return nullptr;
#ifdef __EMSCRIPTEN__
    // A page's audio stays suspended until the player interacts. Emscripten's
    // OpenAL resumes it on the first touchstart, mousedown or keydown, but a
    // phone's browser counts only the end of a tap as the interaction: so
    // the end of every tap, click or key resumes a context still suspended.
    // (No comma may stand outside parentheses here: it would split the macro.)
    EM_ASM({
        var resume = function() {
            for (var id in AL.contexts) {
                var c = AL.contexts[id];
                if (c && c.audioCtx && c.audioCtx.state === "suspended") c.audioCtx.resume();
            }
        };
        "touchend pointerup mouseup keyup".split(" ").forEach(function(name) {
            document.addEventListener(name, resume, true);
        });
    });
#endif
    return backend;
}

}  // namespace rs
