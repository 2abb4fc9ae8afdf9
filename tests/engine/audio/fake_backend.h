// tests/engine/audio/fake_backend.h
// An output for tests: records what each voice was told, and lets the test
// say when a voice has played to its end. Its records are sized up front, so
// using it allocates nothing.
#pragma once

#include <array>
#include <cstddef>

#include "engine/audio/audio_backend.h"

namespace rs::testing_audio {

// The start record keeps the values given at the last Start, while pitch and paused follow later
// changes, so a test can compare how a voice began with how it sounds now.
struct FakeVoice {
    bool playing = false;
    bool paused = false;
    VoiceStart start;
    float pitch = 1;
    int starts = 0;
};

class FakeBackend : public AudioBackend {
public:
    // The count may be at most 64, the fixed size of the voice array, whose indexing is unchecked.
    explicit FakeBackend(int voices) : voices_(voices) {}
    const char* name() const override { return "fake"; }
    int voiceCount() const override { return voices_; }
    int CreateBuffer(const int16_t*, size_t count, int) override {
        // An empty sound gets -1 and uses up no id. Otherwise ids run 0, 1, 2, so the counter is
        // both the next id and the number of buffers made.
        if (count == 0) return -1;
        return buffers++;
    }
    void Start(int voice, const VoiceStart& s) override {
        // A start on a busy voice overwrites its record, with no Stop needed first; the counters
        // still include the earlier start.
        FakeVoice& v = voice_[static_cast<size_t>(voice)];
        v.playing = true;
        v.paused = s.paused;
        v.start = s;
        v.pitch = s.pitch;
        ++v.starts;
        ++startCount;
        lastVoice = voice;
    }
    void Stop(int voice) override {
        voice_[static_cast<size_t>(voice)].playing = false;
        ++stops;
    }
    // No time passes here: a voice plays until Stop or Finish is called.
    bool Playing(int voice) override { return voice_[static_cast<size_t>(voice)].playing; }
    void SetPitch(int voice, float pitch) override { voice_[static_cast<size_t>(voice)].pitch = pitch; }
    void SetPaused(int voice, bool paused) override { voice_[static_cast<size_t>(voice)].paused = paused; }
    void SetListener(const Vec3& p, const Vec3& f, const Vec3& u) override {
        listener = p;
        listenerForward = f;
        listenerUp = u;
    }

    void SetMasterGain(float gain) override { master = gain; }
    int bedCount() const override { return beds_; }
    void StartBed(int bed, int buffer, float gain) override {
        bedBuffer[static_cast<size_t>(bed)] = buffer;
        bedGain[static_cast<size_t>(bed)] = gain;
        bedPaused[static_cast<size_t>(bed)] = false;
        ++bedStarts;
    }
    void StopBed(int bed) override {
        bedBuffer[static_cast<size_t>(bed)] = -1;
        bedPaused[static_cast<size_t>(bed)] = false;
    }
    // As OpenAL: only a playing bed is held, a stopped one stays stopped.
    void SetBedPaused(int bed, bool paused) override {
        if (bedBuffer[static_cast<size_t>(bed)] >= 0) bedPaused[static_cast<size_t>(bed)] = paused;
    }
    // An output with fewer beds than the audio system keeps (0: none).
    void SetBeds(int n) { beds_ = n; }

    FakeVoice& voice(int i) { return voice_[static_cast<size_t>(i)]; }
    // Acts as a natural end, so unlike Stop it leaves the stop counter alone.
    void Finish(int i) { voice_[static_cast<size_t>(i)].playing = false; }

    int buffers = 0;
    int startCount = 0;
    int stops = 0;
    int lastVoice = -1;
    Vec3 listener{0, 0, 0}, listenerForward{0, 0, 0}, listenerUp{0, 0, 0};
    // The buffer each bed loops, -1 while stopped.
    std::array<int, 2> bedBuffer{-1, -1};
    std::array<float, 2> bedGain{0, 0};
    std::array<bool, 2> bedPaused{false, false};
    int bedStarts = 0;
    float master = -1;  // the mix's gain last set, -1 before any

private:
    int voices_;
    int beds_ = 2;
    std::array<FakeVoice, 64> voice_{};
};

}  // namespace rs::testing_audio
