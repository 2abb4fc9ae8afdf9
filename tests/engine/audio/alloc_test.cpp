// tests/engine/audio/alloc_test.cpp
// Playing allocates nothing: with every voice busy (so each play steals),
// plays by field and by name, and the per-frame step of the sound module,
// make no heap allocation once the sounds are loaded. Every allocation of
// this test executable is counted (engine/core/testing/alloc_counter.h).
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/audio_system.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "tests/engine/audio/fake_backend.h"

using namespace rs;

TEST(AudioAllocation, PlayingAndFramesAllocateNothing) {
    Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/audio");
    PlayerPrefs::OpenInMemory();
    Harness h(0.02f);
    AudioSystem& audio = h.engine().System<AudioSystem>();
    audio.UseBackend(std::make_unique<testing_audio::FakeBackend>(8));
    Sound beep("beep");
    Audio::Play(beep, Vec3(0, 0, 0));  // loads and caches the id
    Audio::PlayUI("twice");
    h.Step();

    const long before = rs::AllocationCount();
    for (int i = 0; i < 1000; ++i) {
        Audio::Play(beep, Vec3(static_cast<float>(i), 0, 0));
        Audio::Play("beep", Vec3(0, 0, static_cast<float>(i)), 0.5f);
        Audio::PlayUI("twice");
        if (i % 100 == 0) {
            Time::SetTimeScale(i % 200 == 0 ? 0.5f : 1.0f);
            h.Step();
        }
    }
    const long during = rs::AllocationCount() - before;
    Content::SetRoot("");
    EXPECT_EQ(during, 0);
    EXPECT_EQ(audio.plays(), 3002);
    EXPECT_GT(audio.steals(), 2900);
    EXPECT_EQ(audio.voices().busyCount(), 8);
}
