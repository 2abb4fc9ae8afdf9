// tests/engine/core/time_test.cpp
// Frame time and its cap, time scale, physics steps at a fixed rate,
// real-time delayed actions and the random generator, and the screen size
// each engine keeps.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/delayed.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"

using namespace rs;

// A frame advances real time by its whole length and the game by at most
// 1/15 s (times the time scale): past the cap, game time runs slower than
// real time.
TEST(Time, AFrameAdvancesTheGameByAtMostAFifteenthOfASecond) {
    struct Case {
        const char* name;
        float frame, timeScale;
        int frames;
        double game, real;  // game and real time after them
        float delta;        // each frame's deltaTime
    };
    const Case cases[] = {
        {"1/60 s frames advance the game by all of it", 1.0f / 60, 1, 60, 1.0, 1.0, 1.0f / 60},
        {"1/15 s frames, at the cap", 1.0f / 15, 1, 15, 1.0, 1.0, 1.0f / 15},
        {"1/10 s frames: game time runs at 2/3", 0.1f, 1, 15, 1.0, 1.5, 1.0f / 15},
        {"1/8 s frames at half time scale", 0.125f, 0.5f, 30, 1.0, 3.75, 1.0f / 30},
        {"0.1 s frames at half time scale", 0.1f, 0.5f, 4, 4.0 / 30, 0.4, 1.0f / 30},
        {"a stall of 2 s", 2.0f, 1, 1, 1.0 / 15, 2.0, 1.0f / 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.frame);
        Time::SetTimeScale(c.timeScale);
        h.Step(c.frames);
        const TimeState& t = h.engine().time();
        EXPECT_NEAR(t.time, c.game, 1e-5);
        EXPECT_NEAR(t.realtime, c.real, 1e-5);
        EXPECT_NEAR(t.unscaledTime, c.game / c.timeScale, 1e-5);
        EXPECT_NEAR(Time::deltaTime(), c.delta, 1e-6f);
        EXPECT_NEAR(Time::unscaledDeltaTime(), std::min(c.frame, 1.0f / 15), 1e-6f);
        EXPECT_FLOAT_EQ(t.realDeltaTime, c.frame);
        EXPECT_EQ(Time::frameCount(), c.frames);
    }
}

TEST(Time, EachChangeOfScaleIsTracedOnceAndANegativeScaleIsZero) {
    Harness h;
    std::vector<float> traced;
    Trace::SetSink([&](std::string_view kind, nlohmann::json f) {
        if (kind == "timescale") traced.push_back(f["value"].get<float>());
    });
    for (float scale : {0.5f, 0.5f, 1.0f, -2.0f, 0.0f}) Time::SetTimeScale(scale);
    Trace::SetSink({});
    EXPECT_EQ(traced, (std::vector<float>{0.5f, 1, 0}));
    EXPECT_EQ(Time::timeScale(), 0);
}

// A frame time that is no time (negative, not a number, infinite) advances
// nothing but the frame count.
TEST(Time, AFrameOfNoTimeAdvancesNothing) {
    for (float bad : {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        Harness h;
        h.Step();
        const TimeState before = h.engine().time();
        h.engine().Step(bad);
        const TimeState& t = h.engine().time();
        EXPECT_EQ(t.time, before.time);
        EXPECT_EQ(t.realtime, before.realtime);
        EXPECT_EQ(t.physicsStepCount, before.physicsStepCount);
        EXPECT_EQ(Time::deltaTime(), 0.0f);
        EXPECT_EQ(t.frameCount, before.frameCount + 1);
    }
}

// Physics steps are 0.02 s of game time each, however long the frame: as
// many a frame as the game time asks (at most 4 at time scale 1), each with
// its FixedUpdate, the step's own time, and routines waiting a physics step.
TEST(Time, PhysicsStepsAtAFixedRateWhateverTheFrame) {
    struct Stepper : Component {
        std::vector<int> perFrame;  // physics steps in each frame so far
        int steps = 0;              // FixedUpdate calls
        int waits = 0;              // resumes of a routine waiting a physics step
        bool rightTimes = true;     // every step saw deltaTime 0.02 and its own time
        double last = 0;
        void FixedUpdate() override {
            ++steps;
            rightTimes &= Time::deltaTime() == 0.02f && Time::inFixedTimeStep() && Time::fixedTime() > last;
            last = Time::fixedTime();
        }
        void Update() override { perFrame.push_back(steps - Sum()); }
        int Sum() const {
            int n = 0;
            for (int s : perFrame) n += s;
            return n;
        }
        Routine EveryStep() {
            for (;;) {
                co_await WaitForFixedUpdate{};
                ++waits;
            }
        }
    };
    struct Case {
        const char* name;
        float frame, timeScale;
        std::vector<int> perFrame;
    };
    const Case cases[] = {
        {"1/60 s frames", 1.0f / 60, 1, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
        {"1/20 s frames", 0.05f, 1, {2, 3, 2, 3, 2, 3}},
        {"1/10 s frames: 1/15 s of game time each", 0.1f, 1, {3, 3, 4, 3, 3, 4}},
        {"1/8 s frames at half time scale", 0.125f, 0.5f, {1, 2, 2, 1, 2, 2}},
        {"stalls of 2 s", 2.0f, 1, {3, 3, 4, 3, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.frame);
        Time::SetTimeScale(c.timeScale);
        auto& s = h.Create("S").AddComponent<Stepper>();
        s.StartCoroutine(s.EveryStep());
        h.Step(static_cast<int>(c.perFrame.size()));
        EXPECT_EQ(s.perFrame, c.perFrame);
        EXPECT_EQ(s.waits, s.steps);
        EXPECT_TRUE(s.rightTimes);
        EXPECT_EQ(h.engine().time().physicsStepCount, s.steps);
    }
}

TEST(DelayedActions, OneMillisecondRunsInALaterFrameOnTheMainThread) {
    Harness h;
    auto mainThread = std::this_thread::get_id();
    long ranFrame = -1;
    bool onMain = false;
    h.engine().delayed().Run(0.001, [&] {
        ranFrame = Time::frameCount();
        onMain = std::this_thread::get_id() == mainThread;
    });
    EXPECT_EQ(ranFrame, -1);
    h.Step();
    EXPECT_EQ(ranFrame, 1);
    EXPECT_TRUE(onMain);
}

TEST(DelayedActions, BelowOneMillisecondRunsInsideTheCall) {
    Harness h;
    bool ran = false;
    h.engine().delayed().Run(0.0009, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

// The due frame of a delayed action: real time counts, not game time, and an
// action due exactly on a frame boundary runs in that frame. 0.1 s frames sum
// past 1 s in floating point; 0.25 s frames land on it exactly.
TEST(DelayedActions, CountRealTimeNotGameTime) {
    struct Case {
        const char* name;
        float frame;      // real seconds per frame
        float timeScale;
        int framesBefore;  // stepped before the action is asked for
        double delay;
        int runsAfter;     // frames after the ask in which it runs
    };
    const Case cases[] = {
        {"half time scale, 0.1 s frames", 0.1f, 0.5f, 0, 1.0, 10},
        {"due exactly on a boundary, 0.25 s frames", 0.25f, 1.0f, 0, 1.0, 4},
        {"asked after some frames, due exactly on a boundary", 0.25f, 0.5f, 3, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.frame);
        Time::SetTimeScale(c.timeScale);
        h.Step(c.framesBefore);
        int ran = 0;
        h.engine().delayed().Run(c.delay, [&] { ++ran; });
        h.Step(c.runsAfter - 1);
        EXPECT_EQ(ran, 0);
        h.Step(1);
        EXPECT_EQ(ran, 1);
    }
}

TEST(DelayedActions, AFailingActionIsLoggedAndOthersRun) {
    Harness h;
    int ran = 0;
    h.engine().delayed().Run(0.01, [] { throw std::runtime_error("late failure"); });
    h.engine().delayed().Run(0.01, [&] { ++ran; });
    h.Step(2);
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
    EXPECT_NE(h.log().Lines(LogLevel::Error)[0].find("late failure"), std::string::npos);
}

TEST(DelayedActions, RealClockHandsBackToTheMainThread) {
    Log::SetConsoleEnabled(false);
    Engine engine(false);
    auto mainThread = std::this_thread::get_id();
    bool ran = false, onMain = false;
    engine.delayed().Run(0.005, [&] {
        ran = true;
        onMain = std::this_thread::get_id() == mainThread;
    });
    for (int i = 0; i < 400 && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine.Step(0.005f);
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
    Log::SetConsoleEnabled(true);
}

TEST(Random, RangesAndSeeds) {
    Random::InitState(7);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::Range(0, 3));
    Random::InitState(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 3), a[static_cast<size_t>(i)]);
    bool sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
        sawTop |= v == 2;
        Vec2 p = Random::insideUnitCircle();
        EXPECT_LE(glm::dot(p, p), 1.0f);
    }
    EXPECT_TRUE(sawTop);
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(ScreenSize, KeptPerEngineAndDefaultWithoutOne) {
    Screen::SetSize(100, 100);  // no engine runs: nothing to change
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    Harness outer;
    Screen::SetSize(1080, 1920);
    {
        Harness inner;
        EXPECT_EQ(Screen::width(), 540) << "a new engine starts at the default size";
        EXPECT_EQ(Screen::height(), 960);
        Screen::SetSize(300, 0);  // a size that is not positive is ignored
        EXPECT_EQ(Screen::width(), 300);
        EXPECT_EQ(Screen::height(), 960);
    }
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
}
