// tests/engine/audio/audio_system_test.cpp
// The sound module in an engine: sounds loaded by name from a content folder
// of test sounds, plays on a recorded output, the trace line of each play,
// time scale and pitch, the sound switch, the listener on the main camera,
// and the AudioSource component as scene files set it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/camera/camera.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "tests/engine/audio/audio_world.h"
#include "tests/engine/audio/fake_backend.h"

using namespace rs;
using rs::testing_audio::FakeBackend;

namespace {

const std::string kFixtures = std::string(RAILSHOT_TEST_FIXTURES) + "/audio";

class AudioSystemTest : public rs::testing_audio::AudioWorld {
protected:
    AudioSystemTest() : AudioWorld("sound") {}
};

}  // namespace

TEST_F(AudioSystemTest, LoadsOnceAndMakesTheBufferAtLoad) {
    int id = audio_->Load("beep");
    EXPECT_EQ(audio_->Load("beep"), id);
    EXPECT_EQ(audio_->Find("beep"), id);
    EXPECT_EQ(audio_->Find("twice"), -1);
    EXPECT_EQ(fake_->buffers, 1);
    EXPECT_EQ(audio_->sound(id).samples.size(), 4410u);
    EXPECT_FLOAT_EQ(audio_->sound(id).seconds, 0.1f);

    // Missing, refused and bad files: a FieldError or LoadError naming them.
    EXPECT_THROW(audio_->Load("nothing"), FieldError);
    EXPECT_THROW(audio_->Load("../secrets"), FieldError);
    try {
        audio_->Load("broken");
        ADD_FAILURE() << "a bad file was accepted";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: decay: must be from 0 to 10 seconds"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(audio_->Find("broken"), -1);
}

// Without an output (headless runs) loading a sound renders nothing; an
// output opened later, or a reader of the samples, has it rendered then.
TEST_F(AudioSystemTest, WithoutAnOutputASoundIsRenderedOnlyWhenNeeded) {
    audio_->Shutdown();
    const int id = audio_->Load("beep");
    EXPECT_FALSE(audio_->sound(id).rendered);
    EXPECT_TRUE(audio_->sound(id).samples.empty());
    EXPECT_FLOAT_EQ(audio_->sound(id).seconds, 0.1f);
    auto later = std::make_unique<FakeBackend>(4);
    FakeBackend* fake = later.get();
    audio_->UseBackend(std::move(later));
    EXPECT_EQ(fake->buffers, 1);
    EXPECT_EQ(audio_->sound(id).samples.size(), 4410u);

    audio_->Shutdown();
    const int twice = audio_->Load("twice");
    EXPECT_EQ(audio_->Samples(twice).size(), static_cast<size_t>(std::lround(audio_->sound(twice).seconds * 44100)));
    EXPECT_TRUE(audio_->sound(twice).rendered);
}

TEST_F(AudioSystemTest, PlaysAreTracedAndReachTheirVoices) {
    h_->Step(3);
    Audio::Play("beep", Vec3(1, 2, 3));
    Audio::PlayUI("twice", 0.5f);
    ASSERT_EQ(trace_.size(), 2u);
    EXPECT_EQ(trace_[0].frame, 3);
    EXPECT_EQ(trace_[0].fields, (Json{{"name", "beep"}, {"position", {1.0, 2.0, 3.0}}}));
    EXPECT_EQ(trace_[1].fields, (Json{{"name", "twice"}, {"ui", true}}));

    EXPECT_FALSE(fake_->voice(0).start.interface);
    EXPECT_EQ(fake_->voice(0).start.position, Vec3(1, 2, 3));
    EXPECT_TRUE(fake_->voice(1).start.interface);
    EXPECT_FLOAT_EQ(fake_->voice(1).start.gain, 0.5f);
    EXPECT_EQ(audio_->voices().busyCount(), 2);

    // A voice that has played to its end goes back to the pool next frame.
    fake_->Finish(0);
    h_->Step();
    EXPECT_EQ(audio_->voices().busyCount(), 1);

    // A name with no file fails that one play with an error line.
    Audio::Play("nothing", Vec3(0, 0, 0));
    EXPECT_EQ(trace_.size(), 2u);
    EXPECT_EQ(h_->log().Lines(LogLevel::Error).size(), 1u);
}

TEST_F(AudioSystemTest, PreparedFieldsPlayWithoutLoadingAndABadOneFailsOnce) {
    // A field left at its name: Prepare loads it, so its plays load nothing.
    Sound beep("beep");
    Audio::Prepare(beep);
    EXPECT_EQ(audio_->Find("beep"), 0);
    EXPECT_EQ(fake_->buffers, 1);
    Audio::Play(beep, Vec3(0, 0, 0));
    EXPECT_EQ(fake_->startCount, 1);

    // A field naming no file: one error line at Prepare, then its plays are
    // silent and untraced, with no error line per play.
    Sound missing("nothing");
    Audio::Prepare(missing);
    EXPECT_EQ(h_->log().Lines(LogLevel::Error).size(), 1u);
    for (int i = 0; i < 3; ++i) Audio::Play(missing, Vec3(0, 0, 0));
    EXPECT_EQ(h_->log().Lines(LogLevel::Error).size(), 1u);
    EXPECT_EQ(fake_->startCount, 1);
    EXPECT_EQ(trace_.size(), 1u);
}

TEST_F(AudioSystemTest, FullPoolStealsTheOldestAndASoundKeepsToItsLimit) {
    for (int i = 0; i < 4; ++i) Audio::Play("beep", Vec3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(audio_->steals(), 0);
    Audio::Play("beep", Vec3(9, 0, 0));  // all four busy: voice 0 started first
    EXPECT_EQ(audio_->steals(), 1);
    EXPECT_EQ(fake_->lastVoice, 0);
    EXPECT_EQ(fake_->voice(0).start.position, Vec3(9, 0, 0));
    // A finished voice is taken back before anything is stolen.
    fake_->Finish(2);
    Audio::Play("beep", Vec3(8, 0, 0));
    EXPECT_EQ(fake_->lastVoice, 2);
    EXPECT_EQ(audio_->steals(), 1);

    // "twice" holds 2 voices at most: a third play takes its own oldest.
    for (int v = 0; v < 4; ++v) fake_->Finish(v);
    h_->Step();
    Audio::PlayUI("twice");
    Audio::PlayUI("twice");
    Audio::PlayUI("twice");
    int id = audio_->Find("twice");
    EXPECT_EQ(audio_->voices().CountOf(id), 2);
    EXPECT_EQ(audio_->voices().busyCount(), 2);
    EXPECT_EQ(fake_->lastVoice, 0);
}

TEST_F(AudioSystemTest, WorldSoundsFollowTheTimeScaleInterfaceSoundsDoNot) {
    Audio::Play("beep", Vec3(0, 0, 5), 1, 1.5f);
    Audio::PlayUI("beep");
    Time::SetTimeScale(0.5f);
    h_->Step();
    EXPECT_FLOAT_EQ(fake_->voice(0).pitch, 0.75f);
    EXPECT_FLOAT_EQ(fake_->voice(1).pitch, 1.0f);
    // A world sound started in slow motion starts low.
    Audio::Play("beep", Vec3(0, 0, 5));
    EXPECT_FLOAT_EQ(fake_->voice(2).pitch, 0.5f);
    // Stopped time holds world sounds; they go on when time does.
    Time::SetTimeScale(0);
    h_->Step();
    EXPECT_TRUE(fake_->voice(0).paused);
    EXPECT_TRUE(fake_->voice(2).paused);
    EXPECT_FALSE(fake_->voice(1).paused);
    Time::SetTimeScale(1);
    h_->Step();
    EXPECT_FALSE(fake_->voice(0).paused);
    EXPECT_FLOAT_EQ(fake_->voice(0).pitch, 1.5f);
    EXPECT_FLOAT_EQ(fake_->voice(2).pitch, 1.0f);
}

TEST_F(AudioSystemTest, TheSwitchIsStoredAndSilencesEverything) {
    EXPECT_TRUE(Audio::enabled());
    Audio::Play("beep", Vec3(0, 0, 0));
    Audio::SetEnabled(false);
    EXPECT_EQ(PlayerPrefs::GetInt("SoundOn", -1), 0);
    EXPECT_FALSE(fake_->voice(0).playing);  // what played is cut
    Audio::Play("beep", Vec3(0, 0, 0));
    EXPECT_EQ(fake_->startCount, 1);
    EXPECT_EQ(trace_.size(), 2u);  // still traced: the game asked for it
    // A new engine (the next run) starts from the stored switch.
    h_.reset();
    Harness next(0.02f);
    EXPECT_FALSE(next.engine().System<AudioSystem>().enabled());
    Audio::SetEnabled(true);
    EXPECT_EQ(PlayerPrefs::GetInt("SoundOn", -1), 1);
    EXPECT_TRUE(Audio::enabled());
}

TEST_F(AudioSystemTest, TheListenerFollowsTheMainCamera) {
    GameObject& cam = h_->Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    cam.transform().SetPositionAndRotation(Vec3(1, 2, 3), Euler(0, 90, 0));
    h_->Step();
    EXPECT_EQ(fake_->listener, Vec3(1, 2, 3));
    EXPECT_NEAR(fake_->listenerForward.x, 1, 1e-5f);  // looking along +X
    EXPECT_NEAR(fake_->listenerUp.y, 1, 1e-5f);
    cam.transform().SetPosition(Vec3(0, 0, 10));
    h_->Step();
    EXPECT_EQ(fake_->listener, Vec3(0, 0, 10));
}

TEST_F(AudioSystemTest, AudioSourcesFromASceneFilePlayAtTheirTimes) {
    const char* scene = R"({ "format": "railshot-scene/1", "root": { "name": "L", "children": [
      { "name": "Gun", "position": [0, 1, 2], "components": [
          {"type": "AudioSource", "sound": "beep", "volume": 0.7, "pitch": 1.2, "playOnEnable": true, "delay": 0.09} ] },
      { "name": "Button", "components": [
          {"type": "AudioSource", "sound": "twice", "space": "Interface", "delay": 0.19} ] },
      { "name": "Quiet", "components": [ {"type": "AudioSource", "playOnEnable": true} ] } ] } })";
    GameObject& root = BuildTreeDetached(h_->scene(), Json::parse(scene), "inline");
    // Both sounds are loaded with the scene, before anything plays.
    EXPECT_GE(audio_->Find("beep"), 0);
    EXPECT_GE(audio_->Find("twice"), 0);
    h_->scene().Attach(root);
    EXPECT_TRUE(trace_.empty());
    h_->Step(4);
    EXPECT_TRUE(trace_.empty());
    h_->Step();  // 0.09 s of game time is reached in frame 5 (0.1 s)
    ASSERT_EQ(trace_.size(), 1u);
    EXPECT_EQ(trace_[0].frame, 5);
    EXPECT_EQ(trace_[0].fields["name"], "beep");
    EXPECT_FLOAT_EQ(fake_->voice(0).start.gain, 0.7f);
    EXPECT_FLOAT_EQ(fake_->voice(0).start.pitch, 1.2f);
    EXPECT_EQ(fake_->voice(0).start.position, Vec3(0, 1, 2));

    // The interface delay is real time: slow motion does not stretch it.
    Time::SetTimeScale(0.25f);
    auto* button = h_->scene().Find("L/Button")->GetComponent<AudioSource>();
    button->Play();
    h_->Step(9);
    EXPECT_EQ(trace_.size(), 1u);
    h_->Step();
    ASSERT_EQ(trace_.size(), 2u);
    EXPECT_EQ(trace_[1].fields, (Json{{"name", "twice"}, {"ui", true}}));
    EXPECT_TRUE(h_->log().Lines(LogLevel::Error).empty());
}

TEST_F(AudioSystemTest, ASceneNamingABadOrMissingSoundIsRefused) {
    try {
        LoadIntoScene(h_->scene(), kFixtures + "/bad_sound.json");
        ADD_FAILURE() << "the scene loaded";
    } catch (const LoadError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("broken.json: decay: must be from 0 to 10"), std::string::npos) << m;
        EXPECT_NE(m.find("Bad/Gun"), std::string::npos) << m;
        EXPECT_NE(m.find("AudioSource.sound"), std::string::npos) << m;
    }
    const char* missing = R"({ "format": "railshot-scene/1", "root": { "name": "M", "components": [
        {"type": "AudioSource", "sound": "nothing"} ] } })";
    try {
        BuildTreeDetached(h_->scene(), Json::parse(missing), "missing.json");
        ADD_FAILURE() << "the scene loaded";
    } catch (const LoadError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("AudioSource.sound"), std::string::npos) << m;
        EXPECT_NE(m.find("no sound \"nothing\""), std::string::npos) << m;
    }
}

TEST(AudioSystemSilent, WithoutAnOutputPlaysAreOnlyTraced) {
    PlayerPrefs::OpenInMemory();
    Content::SetRoot(kFixtures);
    Harness h;
    int lines = 0;
    Trace::SetSink([&](std::string_view kind, Json) { lines += kind == "sound"; });
    Audio::Play("beep", Vec3(0, 0, 0));
    Audio::PlayUI("beep");
    h.Step();
    Trace::SetSink({});
    Content::SetRoot("");
    EXPECT_EQ(lines, 2);
    EXPECT_FALSE(h.engine().System<AudioSystem>().hasOutput());
    EXPECT_EQ(h.engine().System<AudioSystem>().plays(), 0);
}

// Every sound the game names exists in content/sounds, renders, and is loud
// enough and short enough for its event.
TEST(ContentSounds, EveryGameSoundRendersAsItsEventNeeds) {
    struct Row {
        const char* name;
        double maxSeconds;
    };
    const Row rows[] = {
        {"pistol_shot", 0.2},  {"rifle_shot", 0.12},     {"rocket_launch", 0.6}, {"rocket_blast", 1.2},
        {"barrel_blast", 1.0}, {"shield_ricochet", 0.4}, {"enemy_body_hit", 0.2}, {"enemy_head_hit", 0.5},
        {"enemy_death", 0.6},  {"enemy_shot", 0.2},      {"reload_out", 0.25},   {"reload_in", 0.25},
        {"shield_up", 0.4},    {"shield_down", 0.4},     {"coins_fly", 0.5},     {"coin_land", 0.2},
        {"button_tap", 0.08},  {"win_sting", 1.0},       {"fail_sting", 1.2},    {"slowmo_start", 0.7},
        {"slowmo_end", 0.5},
    };
    Content::SetRoot(RAILSHOT_CONTENT_DIR);
    PlayerPrefs::OpenInMemory();
    Harness h;
    AudioSystem& audio = h.engine().System<AudioSystem>();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int id = audio.Load(r.name);
        const LoadedSound& s = audio.sound(id);
        EXPECT_GT(s.seconds, 0.03f);
        EXPECT_LE(s.seconds, r.maxSeconds);
        int peak = 0;
        for (int16_t v : audio.Samples(id)) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 32767 / 10);
    }
    Content::SetRoot("");
}
