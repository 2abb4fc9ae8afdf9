// tests/engine/audio/voice_pool_test.cpp
// The voice pool: free voices first, then the oldest busy voice is stolen;
// a sound with its own limit steals its own oldest voice. Each row: the
// acquisitions and releases, then the voice each acquisition got.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/voice_pool.h"

using namespace rs;

namespace {
struct Step {
    char op;    // 'a' acquire, 'r' release
    int sound;  // acquire: the sound; release: the voice
    int limit;  // acquire: the sound's own limit
    int voice;  // acquire: the voice expected
    bool stolen;
};
struct PoolCase {
    const char* name;
    int voices;
    std::vector<Step> steps;
};
}  // namespace

TEST(VoicePool, LimitAndOldestFirstStealing) {
    const PoolCase cases[] = {
        {"free voices in order", 3, {{'a', 1, 0, 0, false}, {'a', 2, 0, 1, false}, {'a', 3, 0, 2, false}}},
        {"full: the oldest is stolen, then the next oldest",
         2,
         {{'a', 1, 0, 0, false}, {'a', 2, 0, 1, false}, {'a', 3, 0, 0, true}, {'a', 4, 0, 1, true},
          {'a', 5, 0, 0, true}}},
        {"a released voice is used before stealing",
         2,
         {{'a', 1, 0, 0, false}, {'a', 2, 0, 1, false}, {'r', 0, 0, 0, false}, {'a', 3, 0, 0, false},
          {'a', 4, 0, 1, true}}},
        {"a sound at its own limit steals its own oldest, not another's",
         4,
         {{'a', 7, 2, 0, false}, {'a', 1, 0, 1, false}, {'a', 7, 2, 2, false}, {'a', 7, 2, 0, true},
          {'a', 7, 2, 2, true}, {'a', 1, 0, 3, false}}},
        {"one voice", 1, {{'a', 1, 0, 0, false}, {'a', 1, 0, 0, true}, {'r', 0, 0, 0, false}, {'a', 2, 0, 0, false}}},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        VoicePool pool(c.voices);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.op == 'r') {
                pool.Release(s.sound);
                EXPECT_FALSE(pool.busy(s.sound));
                continue;
            }
            VoicePool::Grant g = pool.Acquire(s.sound, s.limit);
            EXPECT_EQ(g.voice, s.voice);
            EXPECT_EQ(g.stolen, s.stolen);
            EXPECT_EQ(pool.sound(g.voice), s.sound);
            EXPECT_LE(pool.busyCount(), c.voices);
        }
    }
}

TEST(VoicePool, CountsAndEmptyPool) {
    VoicePool pool(3);
    pool.Acquire(5, 0);
    pool.Acquire(5, 0);
    pool.Acquire(6, 0);
    EXPECT_EQ(pool.busyCount(), 3);
    EXPECT_EQ(pool.CountOf(5), 2);
    pool.Release(0);
    pool.Release(0);  // twice: no effect
    EXPECT_EQ(pool.busyCount(), 2);
    pool.ReleaseAll();
    EXPECT_EQ(pool.busyCount(), 0);

    VoicePool none;
    EXPECT_EQ(none.Acquire(1).voice, -1);
    EXPECT_EQ(none.busyCount(), 0);
}
