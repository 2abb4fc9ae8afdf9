// tests/engine/core/time_test.cpp
// Frame time, time scale, physics step count, real-time delayed actions and
// the random generator, and the screen size each engine keeps.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/delayed.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"

using namespace rs;

TEST(Time, ScaledAndUnscaledTimeAndCap) {
    Harness h(0.1f);
    Time::SetTimeScale(0.5f);
    h.Step(4);
    EXPECT_NEAR(Time::time(), 0.2f, 1e-5f);
    EXPECT_NEAR(Time::unscaledTime(), 0.4f, 1e-5f);
    EXPECT_NEAR(Time::deltaTime(), 0.05f, 1e-6f);
    EXPECT_EQ(Time::frameCount(), 4);
    Time::SetTimeScale(1);
    h.engine().Step(2.0f);  // a stall: the frame time is capped
    EXPECT_NEAR(Time::deltaTime(), 0.3333333f, 1e-5f);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.4f, 1e-5f);
}

TEST(Time, PhysicsStepsFollowTheScaledTime) {
    struct Counter : Component {
        int steps = 0;
        float dt = 0;
        void FixedUpdate() override {
            ++steps;
            dt = Time::deltaTime();
        }
    };
    Harness h(0.1f);
    auto& c = h.Create("C").AddComponent<Counter>();
    h.Step(10);  // 1 s of game time: 50 steps of 0.02 s
    EXPECT_EQ(c.steps, 50);
    EXPECT_FLOAT_EQ(c.dt, 0.02f);
    Time::SetTimeScale(0.5f);
    h.Step(10);
    EXPECT_EQ(c.steps, 75);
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
