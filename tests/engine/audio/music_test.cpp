// tests/engine/audio/music_test.cpp
// Looping tracks: note names, the file's checks, one rendered loop (length,
// peak, where the notes fall, notes that ring past the end wrapping to the
// start), and the two beds of the audio system: set by name, traced, kept
// across the sound switch and a device opened later, held by a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/music.h"
#include "engine/core/log.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "tests/engine/audio/audio_world.h"
#include "tests/engine/audio/fake_backend.h"

using namespace rs;
using rs::testing_audio::FakeBackend;

namespace {


float Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak / 32767.0f;
}

std::string ParseError(const char* text) {
    try {
        ParseTrack(Json::parse(text), "t.json");
    } catch (const LoadError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(Music, NoteNames) {
    struct Case {
        const char* name;
        float hz;
    } cases[] = {{"A4", 440.0f},   {"A3", 220.0f},   {"C4", 261.626f}, {"C#4", 277.183f}, {"Db4", 277.183f},
                 {"B8", 7902.13f}, {"C1", 32.7032f}, {"Bb2", 116.541f}};
    for (const Case& c : cases) EXPECT_NEAR(NoteFrequency(c.name), c.hz, 0.01f) << c.name;
    for (const char* bad : {"", "A", "H4", "A9", "A0", "a4", "A#", "A44", "x", "C#b4"})
        EXPECT_EQ(NoteFrequency(bad), 0.0f) << bad;
}

TEST(Music, RefusesBadFilesNamingTheVoiceAndKey) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"([])", "t.json: expected an object"},
        {R"({"voices": []})", "t.json: voices: expected a list of at least one voice"},
        {R"({"tempo": 3, "voices": []})", "t.json: tempo: unknown field"},
        {R"({"bpm": 1000, "voices": [{"sound": {}, "notes": "C3"}]})", "t.json: bpm: must be from 30 to 300, got 1000"},
        {R"({"bpm": 30, "bars": 64, "voices": [{"sound": {}, "notes": "C3"}]})", "t.json: bars: the loop would last"},
        {R"({"voices": [{"sound": {}, "notes": "C3 H9"}]})", "t.json: voices[0]: notes: \"H9\" is not a step"},
        {R"({"voices": [{"sound": {"wave": "piano"}, "notes": "C3"}]})", "t.json: voices[0].sound: wave: unknown wave"},
        {R"({"voices": [{"sound": {}, "notes": "C3 . ."}]})", "t.json: voices[0]: notes: 3 steps do not divide the loop's 32"},
        {R"({"voices": [{"sound": {}, "notes": ""}]})", "t.json: voices[0]: notes: no steps"},
        {R"({"voices": [{"sound": {}}]})", "t.json: voices[0]: notes: expected a text of steps"},
        {R"({"voices": [{"notes": "C3"}]})", "t.json: voices[0]: sound: missing"},
        {R"({"voices": [{"sound": {}, "notes": "C3", "gain": 1}]})", "t.json: voices[0]: gain: unknown field"},
    };
    for (const Case& c : cases) {
        std::string e = ParseError(c.text);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.text << "\n  -> " << e;
    }
}

TEST(Music, OneLoopWithItsPeakAndNotesWhereTheStepsAre) {
    // 4 steps of 0.5 s; one 0.1 s note on the first step.
    TrackParams t = ParseTrack(Json::parse(R"({"bpm": 120, "bars": 1, "beatsPerBar": 4, "stepsPerBeat": 1,
        "volume": 0.5, "voices": [{"sound": {"wave": "square", "sustain": 0.05, "decay": 0.05, "volume": 1},
        "notes": "A4 . | . ."}]})"), "t.json");
    ASSERT_EQ(t.voices.size(), 1u);
    EXPECT_EQ(t.voices[0].steps.size(), 4u);
    std::vector<int16_t> s = RenderTrack(t);
    ASSERT_EQ(s.size(), 88200u);
    EXPECT_NEAR(Peak(s, 0, s.size()), 0.5f, 0.001f);  // the mix is scaled to the file's volume
    EXPECT_GT(Peak(s, 0, 4410), 0.4f);                 // the note, on step 0
    EXPECT_EQ(Peak(s, 4500, s.size()), 0.0f);          // and nothing after it

    // A pattern shorter than the loop repeats: two steps over four.
    TrackParams twice = ParseTrack(Json::parse(R"({"bpm": 120, "bars": 1, "beatsPerBar": 4, "stepsPerBeat": 1,
        "voices": [{"sound": {"sustain": 0.05, "decay": 0.05}, "notes": "A4 ."}]})"), "t.json");
    std::vector<int16_t> r = RenderTrack(twice);
    EXPECT_GT(Peak(r, 0, 4410), 0.1f);
    EXPECT_EQ(Peak(r, 4500, 44100), 0.0f);
    EXPECT_GT(Peak(r, 44100, 44100 + 4410), 0.1f);  // step 2 plays step 0 again
}

TEST(Music, ANoteRingingPastTheEndWrapsToTheStart) {
    // Two steps of 0.5 s; a 0.8 s note on the second rings 0.3 s into the start.
    TrackParams t = ParseTrack(Json::parse(R"({"bpm": 120, "bars": 1, "beatsPerBar": 2, "stepsPerBeat": 1,
        "volume": 0.4, "voices": [{"sound": {"sustain": 0.6, "decay": 0.2}, "notes": ". A3"}]})"), "t.json");
    std::vector<int16_t> s = RenderTrack(t);
    ASSERT_EQ(s.size(), 44100u);
    EXPECT_GT(Peak(s, 0, 4410), 0.2f);           // 0..0.1 s: the ringing tail
    EXPECT_EQ(Peak(s, 14000, 22000), 0.0f);      // 0.32..0.5 s: silence
    EXPECT_GT(Peak(s, 22050, 26460), 0.2f);      // the note itself
    // The loop joins: its last and first samples are neighbours of one wave.
    EXPECT_LT(std::abs(s.back() - s.front()), 2000);
}

namespace {

class MusicBedTest : public rs::testing_audio::AudioWorld {
protected:
    MusicBedTest() : AudioWorld("music") {}
    void SetUp() override {
        AudioWorld::SetUp();
        log_ = std::make_unique<LogCapture>();
    }
    void TearDown() override {
        log_.reset();
        AudioWorld::TearDown();
    }
    int Buffer(const char* track) { return audio_->track(audio_->LoadTrack(track)).buffer; }
    Json Music(size_t i) const { return trace_[i].fields; }

    std::unique_ptr<LogCapture> log_;
};

}  // namespace

TEST_F(MusicBedTest, BedsPlayTheNamedTrackUntilReplacedOrStopped) {
    Audio::PlayMusic("pulse");
    Audio::PlayAmbience("ring");
    EXPECT_EQ(fake_->bedBuffer[0], Buffer("pulse"));
    EXPECT_EQ(fake_->bedBuffer[1], Buffer("ring"));
    EXPECT_EQ(audio_->bedTrack(AudioSystem::Bed::Music), "pulse");

    // The same name again neither restarts nor traces.
    const int starts = fake_->bedStarts;
    Audio::PlayMusic("pulse");
    EXPECT_EQ(fake_->bedStarts, starts);

    Audio::PlayMusic("ring");
    EXPECT_EQ(fake_->bedBuffer[0], Buffer("ring"));
    Audio::PlayMusic("");
    EXPECT_EQ(fake_->bedBuffer[0], -1);
    EXPECT_EQ(fake_->bedBuffer[1], Buffer("ring"));

    ASSERT_EQ(trace_.size(), 4u);
    EXPECT_EQ(Music(0), (Json{{"bed", "music"}, {"name", "pulse"}}));
    EXPECT_EQ(Music(1), (Json{{"bed", "ambience"}, {"name", "ring"}}));
    EXPECT_EQ(Music(2), (Json{{"bed", "music"}, {"name", "ring"}}));
    EXPECT_EQ(Music(3), (Json{{"bed", "music"}, {"name", nullptr}}));
    EXPECT_TRUE(log_->Lines(LogLevel::Error).empty());
}

TEST_F(MusicBedTest, TheSoundSwitchSilencesTheBedsAndResumesThem) {
    Audio::PlayMusic("pulse");
    Audio::SetEnabled(false);
    EXPECT_EQ(fake_->bedBuffer[0], -1);
    // Set while off: remembered, not heard.
    Audio::PlayAmbience("ring");
    EXPECT_EQ(fake_->bedBuffer[1], -1);
    Audio::SetEnabled(true);
    EXPECT_EQ(fake_->bedBuffer[0], Buffer("pulse"));
    EXPECT_EQ(fake_->bedBuffer[1], Buffer("ring"));
}

TEST_F(MusicBedTest, ABedSetBeforeTheDeviceOpensStartsWithIt) {
    audio_->Shutdown();
    Audio::PlayMusic("pulse");
    // Without an output the loop is not even rendered (headless runs).
    const int id = audio_->LoadTrack("pulse");
    EXPECT_TRUE(audio_->track(id).samples.empty());
    auto later = std::make_unique<FakeBackend>(4);
    FakeBackend* fake = later.get();
    audio_->UseBackend(std::move(later));
    EXPECT_EQ(audio_->track(id).samples.size(), 88200u);
    EXPECT_GE(fake->bedBuffer[0], 0);
    EXPECT_EQ(fake->bedBuffer[1], -1);

    // An output without beds: the tracks are still set and traced, never started.
    auto none = std::make_unique<FakeBackend>(4);
    none->SetBeds(0);
    FakeBackend* silent = none.get();
    audio_->UseBackend(std::move(none));
    Audio::PlayAmbience("ring");
    EXPECT_EQ(silent->bedStarts, 0);
    EXPECT_EQ(audio_->bedTrack(AudioSystem::Bed::Ambience), "ring");
}

TEST_F(MusicBedTest, AMissingOrBadTrackIsOneErrorAndASilentBed) {
    Audio::PlayMusic("pulse");
    Audio::PlayMusic("broken");
    Audio::PlayAmbience("nothing");
    Audio::PlayAmbience("../pulse");
    const std::vector<std::string> errors_ = log_->Lines(LogLevel::Error);
    ASSERT_EQ(errors_.size(), 3u);
    EXPECT_NE(errors_[0].find("broken.json: voices[0]: notes: \"H9\" is not a step"), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[1].find("no track \"nothing\""), std::string::npos) << errors_[1];
    EXPECT_NE(errors_[2].find("refused"), std::string::npos) << errors_[2];
    EXPECT_EQ(fake_->bedBuffer[0], -1);
    EXPECT_EQ(audio_->bedTrack(AudioSystem::Bed::Music), "");
}

TEST_F(MusicBedTest, TheMixGainKeepsTheSummedPeaksUnderTheHeadroom) {
    // At rest: the full gain, with one quiet bed (pulse peaks at 0.5).
    Audio::PlayMusic("pulse");
    EXPECT_FLOAT_EQ(fake_->master, AudioSystem::kMasterGain);

    // Interface beeps (peak 0.8) pile up: before each starts, the mix's gain
    // already makes the sum fit.
    for (int n = 1; n <= 4; ++n) {
        Audio::PlayUI("beep");
        const float loud = 0.5f + 0.8f * static_cast<float>(n);
        EXPECT_NEAR(audio_->loudness(), loud, 1e-5f) << n;
        EXPECT_NEAR(fake_->master, std::min(AudioSystem::kMasterGain, AudioSystem::kHeadroom / loud), 1e-3f) << n;
        EXPECT_LE(fake_->master * loud, AudioSystem::kHeadroom + 1e-3f) << n;
    }
    const float ducked = fake_->master;

    // A world sound counts for less the farther it is: full within 4 m, a
    // third at 20 m.
    // (The output has four voices: this one takes the oldest beep's place.)
    Audio::Play("beep", Vec3(0, 0, 20));
    EXPECT_NEAR(audio_->loudness(), 0.5f + 0.8f * 3 + 0.8f / 3, 1e-4f);
    // Quieter now, but the gain does not jump back.
    EXPECT_FLOAT_EQ(fake_->master, ducked);

    // The voices end: the gain comes back at kReleasePerSecond, not at once.
    for (int v = 0; v < 4; ++v) fake_->Finish(v);
    const float before = fake_->master;
    h_->Step();  // 0.02 s
    EXPECT_NEAR(audio_->loudness(), 0.5f, 1e-5f);
    EXPECT_NEAR(fake_->master, before + AudioSystem::kReleasePerSecond * 0.02f, 1e-3f);
    h_->StepSeconds(2);
    EXPECT_FLOAT_EQ(fake_->master, AudioSystem::kMasterGain);

    // The switch off counts no beds.
    Audio::SetEnabled(false);
    EXPECT_FLOAT_EQ(audio_->loudness(), 0.0f);
}

// The pause screen: the beds and every sound started before the pause hold
// where they are and go on from there (none restarted); a tap on the screen
// itself plays; stopped time still holds world sounds past the pause; the
// switch turned on during the pause starts the beds held.
TEST_F(MusicBedTest, APauseHoldsTheBedsAndTheSoundsStartedBeforeIt) {
    Engine& engine = h_->engine();
    Audio::PlayMusic("pulse");
    Audio::PlayAmbience("ring");
    Audio::Play("beep", Vec3(0, 0, 5));  // voice 0: a world sound
    Audio::PlayUI("beep");               // voice 1: an interface sound
    h_->Step();
    const int bedStarts = fake_->bedStarts;

    engine.SetGamePaused(true);
    Audio::PlayUI("beep");  // voice 2: the pause button's tap, in the same frame
    h_->Step();
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{true, true}));
    EXPECT_TRUE(fake_->voice(0).paused);
    EXPECT_TRUE(fake_->voice(1).paused);
    EXPECT_FALSE(fake_->voice(2).paused);
    Audio::PlayUI("beep");  // voice 3: a tap later in the pause
    h_->Step(30);
    EXPECT_FALSE(fake_->voice(3).paused);
    EXPECT_TRUE(fake_->voice(0).paused);
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{true, true}));

    // Time stopped while paused: the interface sound goes on at the end of
    // the pause, the world sound waits for time.
    Time::SetTimeScale(0);
    engine.SetGamePaused(false);
    h_->Step();
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{false, false}));
    EXPECT_FALSE(fake_->voice(1).paused);
    EXPECT_TRUE(fake_->voice(0).paused);
    Time::SetTimeScale(1);
    h_->Step();
    EXPECT_FALSE(fake_->voice(0).paused);
    EXPECT_EQ(fake_->bedStarts, bedStarts);  // went on, not started again
    for (int v = 0; v < 4; ++v) EXPECT_EQ(fake_->voice(v).starts, 1) << v;
    EXPECT_EQ(fake_->voice(0).pitch, 1.0f);

    // Sound off and on again on the pause screen: the beds start held and
    // are heard when the game goes on.
    engine.SetGamePaused(true);
    h_->Step();
    Audio::SetEnabled(false);
    Audio::SetEnabled(true);
    EXPECT_EQ(fake_->bedBuffer[0], Buffer("pulse"));
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{true, true}));
    engine.SetGamePaused(false);
    h_->Step();
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{false, false}));
    EXPECT_TRUE(log_->Lines(LogLevel::Error).empty());
}

// Leaving a paused fight: the sounds the pause held are stopped (their voices
// free again, no longer counted in the mix) while the tap started on the
// pause screen and the beds go on; once the pause ends nothing stopped comes
// back.
TEST_F(MusicBedTest, StoppingTheGameSoundsLeavesThePauseScreensTapsAndTheBeds) {
    Engine& engine = h_->engine();
    Audio::PlayMusic("pulse");
    Audio::PlayAmbience("ring");
    Audio::Play("beep", Vec3(0, 0, 5));  // voice 0: a world sound
    Audio::PlayUI("beep");               // voice 1: an interface sound
    Time::SetTimeScale(0);
    Audio::Play("beep", Vec3(0, 0, 5));  // voice 2: held by stopped time too
    Time::SetTimeScale(1);
    h_->Step();
    engine.SetGamePaused(true);
    Audio::PlayUI("beep");  // voice 3: the quit button's tap
    h_->Step();
    const float loudBefore = audio_->loudness();

    Audio::StopGameSounds();
    for (int v = 0; v < 3; ++v) EXPECT_FALSE(fake_->voice(v).playing) << v;
    EXPECT_TRUE(fake_->voice(3).playing);
    EXPECT_EQ(audio_->voices().busyCount(), 1);
    EXPECT_LT(audio_->loudness(), loudBefore);
    EXPECT_EQ(fake_->bedBuffer[0], Buffer("pulse"));
    EXPECT_EQ(fake_->bedBuffer[1], Buffer("ring"));

    engine.SetGamePaused(false);
    h_->Step(3);
    for (int v = 0; v < 3; ++v) EXPECT_FALSE(fake_->voice(v).playing) << v;
    EXPECT_FALSE(fake_->voice(3).paused);
    EXPECT_EQ(fake_->bedPaused, (std::array<bool, 2>{false, false}));
    // The freed voices serve the next sounds.
    Audio::PlayUI("beep");
    EXPECT_LT(fake_->lastVoice, 3);
    EXPECT_TRUE(log_->Lines(LogLevel::Error).empty());
}
