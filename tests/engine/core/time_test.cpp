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

namespace {
// What the game's clocks drive, each writing the frame it ran in.
struct Clocked : Component {
    std::vector<std::string> log;
    int updates = 0, fixedUpdates = 0, lateUpdates = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
    void Note(const char* what) { log.push_back(std::string(what) + " " + std::to_string(Time::frameCount())); }
    Routine Game() {
        co_await WaitForSeconds{0.5f};
        Note("game 0.5 s");
    }
    Routine Real() {
        co_await WaitForSecondsRealtime{0.5f};
        Note("real 0.5 s");
    }
    Routine Frames() {
        for (int i = 0; i < 20; ++i) co_await NextFrame{};
        Note("20 frames");
    }
};

// A platform module: counts the phases it is called in.
struct PhaseCounter : EngineSystem {
    const char* name() const override { return "phases"; }
    int pre = 0, after = 0, render = 0, end = 0;
    void PreFrame() override { ++pre; }
    void AfterRoutines() override { ++after; }
    void Render() override { ++render; }
    void EndFrame() override { ++end; }
};

// Runs 60 frames of 1/60 s with the routines and a delayed action started
// at frame 0, pausing over frames [from, from + length) when length > 0.
std::vector<std::string> RunWithPause(int from, int length, Harness& h, Clocked*& out) {
    Clocked& c = h.Create("C").AddComponent<Clocked>();
    out = &c;
    c.StartCoroutine(c.Game());
    c.StartCoroutine(c.Real());
    c.StartCoroutine(c.Frames());
    h.engine().delayed().Run(0.25, [&c] { c.Note("delayed 0.25 s"); });
    for (int f = 1; f <= 60 + length; ++f) {
        if (length > 0 && f == from) h.engine().SetGamePaused(true);
        if (length > 0 && f == from + length) h.engine().SetGamePaused(false);
        h.Step();
    }
    return c.log;
}
}  // namespace

// A paused frame holds game time, the real time waits count, physics, the
// per-frame callbacks, routines and delayed actions; input, presses and
// drawing go on. A resume continues to the frame, as if the paused frames
// had not been.
TEST(Time, APauseHoldsTheGameAndResumesItToTheFrame) {
    Harness plain;
    Clocked* c0 = nullptr;
    const std::vector<std::string> unpaused = RunWithPause(0, 0, plain, c0);
    EXPECT_EQ(unpaused,
              (std::vector<std::string>{"delayed 0.25 s 15", "20 frames 20", "game 0.5 s 30", "real 0.5 s 30"}));

    struct Row {
        const char* name;
        int from, length;
        std::vector<std::string> want;
    };
    // Each row: what came due after the pause began comes exactly `length` frames later.
    const std::vector<Row> rows = {
        {"before everything comes due", 5, 12,
         {"delayed 0.25 s 27", "20 frames 32", "game 0.5 s 42", "real 0.5 s 42"}},
        {"between the delayed action and the waits", 18, 100,
         {"delayed 0.25 s 15", "20 frames 120", "game 0.5 s 130", "real 0.5 s 130"}},
        {"one frame, where two waits come due", 30, 1,
         {"delayed 0.25 s 15", "20 frames 20", "game 0.5 s 31", "real 0.5 s 31"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        PhaseCounter& phases = h.engine().AddSystem(std::make_unique<PhaseCounter>());
        std::vector<bool> traced;
        Trace::SetSink([&](std::string_view kind, nlohmann::json f) {
            if (kind == "pause") traced.push_back(f["value"].get<bool>());
        });
        Clocked* c = nullptr;
        EXPECT_EQ(RunWithPause(row.from, row.length, h, c), row.want);
        Trace::SetSink({});
        const TimeState& t = h.engine().time();
        EXPECT_NEAR(t.time, 1.0, 1e-5) << "game time went on for the 60 frames played";
        EXPECT_NEAR(t.playRealtime, 1.0, 1e-5);
        EXPECT_NEAR(t.realtime, (60.0 + row.length) / 60.0, 1e-5) << "real time counts every frame";
        EXPECT_EQ(t.frameCount, 60 + row.length);
        EXPECT_EQ(t.physicsStepCount, 50);
        EXPECT_EQ(c->updates, 60);
        EXPECT_EQ(c->fixedUpdates, 50);
        EXPECT_EQ(c->lateUpdates, 60);
        EXPECT_EQ(phases.pre, 60 + row.length) << "input and presses every frame";
        EXPECT_EQ(phases.render, 60 + row.length) << "drawn every frame";
        EXPECT_EQ(phases.end, 60 + row.length);
        EXPECT_EQ(phases.after, 60) << "no tweens, animation or particles while paused";
        EXPECT_EQ(traced, (std::vector<bool>{true, false}));
    }
}

// Waits and delayed actions started after a pause count from their start:
// the paused frames before it do not shorten or lengthen them. A pause over
// frames 1 to 20, then everything started at frame 30.
TEST(Time, WaitsStartedAfterAPauseCountFromTheirStart) {
    Harness h;
    h.engine().SetGamePaused(true);
    h.Step(20);
    h.engine().SetGamePaused(false);
    h.Step(10);
    ASSERT_EQ(Time::frameCount(), 30);
    Clocked& c = h.Create("C").AddComponent<Clocked>();
    c.StartCoroutine(c.Game());
    c.StartCoroutine(c.Real());
    c.StartCoroutine(c.Frames());
    h.engine().delayed().Run(0.25, [&c] { c.Note("delayed 0.25 s"); });
    h.Step(60);
    EXPECT_EQ(c.log, (std::vector<std::string>{"delayed 0.25 s 45", "20 frames 50", "game 0.5 s 60", "real 0.5 s 60"}));
}

TEST(Time, APausedFrameHasNoGameTimeAndKeepsTheScale) {
    Harness h;
    Time::SetTimeScale(0.5f);
    h.Step();
    h.engine().SetGamePaused(true);
    h.engine().SetGamePaused(true);
    EXPECT_TRUE(Time::paused());
    h.engine().Step(0.25f);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::unscaledDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(h.engine().time().realDeltaTime, 0.25f) << "the frame as measured, for real-time screens";
    EXPECT_EQ(Time::timeScale(), 0.5f);
    h.engine().SetGamePaused(false);
    h.Step();
    EXPECT_NEAR(Time::deltaTime(), 0.5f / 60, 1e-7f);
}
