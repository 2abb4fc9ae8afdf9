// tests/engine/core/routine_test.cpp
// Timed routines: waits in game and real time (also at time scale 0.5),
// frames, physics steps, nested routines, and the stop rules.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {

struct Waiter : Component {
    std::vector<std::pair<std::string, long>> marks;  // (label, frame)
    int* ticksOutside = nullptr;                       // counts "tick" past the component's end
    void Mark(const char* l) {
        marks.emplace_back(l, Time::frameCount());
        if (ticksOutside && std::string_view(l) == "tick") ++*ticksOutside;
    }

    Routine GameWait(float s) {
        Mark("begin");
        co_await WaitForSeconds{s};
        Mark("game");
    }
    Routine RealWait(float s) {
        co_await WaitForSecondsRealtime{s};
        Mark("real");
    }
    // Set by a test: in the Update of frame startFrame, a game (or real)
    // wait of startWait seconds begins.
    long startFrame = -1;
    float startWait = 0;
    bool startReal = false;
    void Update() override {
        if (Time::frameCount() != startFrame) return;
        Mark("begin");
        StartCoroutine(startReal ? RealWait(startWait) : GameWait(startWait));
    }
    Routine Frames() {
        Mark("f0");
        co_await NextFrame{};
        Mark("f1");
        co_await NextFrame{};
        Mark("f2");
    }
    Routine Child() {
        Mark("child-start");
        co_await NextFrame{};
        Mark("child-end");
    }
    Routine Parent() {
        co_await Child();
        Mark("parent-after");
    }
    Routine Failing() {
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    }
    Routine StopsItself() {
        Mark("before-stop");
        StopAllCoroutines();
        Mark("after-stop");  // runs on to the next wait, like any code
        co_await NextFrame{};
        Mark("never");
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame{};
            Mark("tick");
        }
    }
    Routine Physics() {
        co_await WaitForFixedUpdate{};
        Mark("physics");
    }
    long FrameOf(const std::string& l) const {
        for (auto& [n, f] : marks)
            if (n == l) return f;
        return -1;
    }
    int Count(const std::string& l) const {
        int n = 0;
        for (auto& m : marks) n += m.first == l;
        return n;
    }
};

}  // namespace

TEST(Routines, GameSecondsWaitTwiceAsLongAtHalfTimeScale) {
    // 0.1 s frames advance the game by the 1/15 s cap, at time scale 0.5 by
    // 1/30 s: 1 s of game time takes 30 frames, 1 s of real time 10. Started
    // later, game and real time differ at the start.
    struct Case {
        const char* name;
        int framesBefore;
        long gameDone, realDone;  // frames the waits end on
    } cases[] = {
        {"started at time 0", 0, 30, 10},
        {"started after 10 frames at half scale", 10, 40, 20},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(0.1f);
        auto& w = h.Create("W").AddComponent<Waiter>();
        Time::SetTimeScale(0.5f);
        h.Step(c.framesBefore);
        w.StartCoroutine(w.GameWait(1.0f));
        w.StartCoroutine(w.RealWait(1.0f));
        EXPECT_EQ(w.FrameOf("begin"), c.framesBefore);  // ran at once up to its first wait
        h.Step(static_cast<int>(c.realDone) - c.framesBefore);
        EXPECT_EQ(w.FrameOf("real"), c.realDone);
        EXPECT_EQ(w.FrameOf("game"), -1);
        h.Step(static_cast<int>(c.gameDone - c.realDone));
        EXPECT_EQ(w.FrameOf("game"), c.gameDone);
    }
}

TEST(Routines, AWaitStartedInAFrameEndsInALaterOne) {
    // 0.1 s frames; the wait begins in the Update of frame 3. A wait of 0
    // or of less than a frame ends in the next frame, one of exactly a frame
    // too, one a little longer in the frame after.
    struct Case {
        float wait;
        bool real;
        long done;
    } cases[] = {
        {0, false, 4}, {0, true, 4},         {0.09f, false, 4}, {0.1f, false, 4},
        {0.1f, true, 4}, {0.11f, false, 5}, {0.11f, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wait << (c.real ? " s real" : " s game"));
        Harness h(0.1f);
        h.WholeFrames();  // game waits in whole frames of 0.1 s too
        auto& w = h.Create("W").AddComponent<Waiter>();
        w.startFrame = 3;
        w.startWait = c.wait;
        w.startReal = c.real;
        h.Step(3);
        EXPECT_EQ(w.FrameOf("begin"), 3);
        EXPECT_EQ(w.FrameOf(c.real ? "real" : "game"), -1);
        h.Step(static_cast<int>(c.done) - 3);
        EXPECT_EQ(w.FrameOf(c.real ? "real" : "game"), c.done);
    }
}

TEST(Routines, AFrameLongerThanTheCapCountsWholeInRealTimeAndCappedInGameTime) {
    // Frames of 1 real second with the cap at 0.25 s: a real wait of 0.5 s
    // ends after one frame; a game wait of 0.5 s takes 0.5 / 0.25 frames, and
    // at time scale 0.5 twice as many.
    struct Case {
        float scale;
        long real, game;
    } cases[] = {{1, 1, 2}, {0.5f, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale);
        Harness h(1.0f);
        h.engine().time().maximumDeltaTime = 0.25f;
        Time::SetTimeScale(c.scale);
        auto& w = h.Create("W").AddComponent<Waiter>();
        w.StartCoroutine(w.RealWait(0.5f));
        w.StartCoroutine(w.GameWait(0.5f));
        h.Step(static_cast<int>(c.real) - 1);
        EXPECT_EQ(w.FrameOf("real"), -1);
        h.Step(1);
        EXPECT_EQ(w.FrameOf("real"), c.real);
        h.Step(static_cast<int>(c.game - c.real) - 1);
        EXPECT_EQ(w.FrameOf("game"), -1);
        h.Step(1);
        EXPECT_EQ(w.FrameOf("game"), c.game);
    }
}

TEST(Routines, FrameWaitsAndNesting) {
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    h.Step();
    w.StartCoroutine(w.Frames());
    w.StartCoroutine(w.Parent());
    h.Step(3);
    EXPECT_EQ(w.FrameOf("f0"), 1);
    EXPECT_EQ(w.FrameOf("f1"), 2);
    EXPECT_EQ(w.FrameOf("f2"), 3);
    EXPECT_EQ(w.FrameOf("child-start"), 1);
    EXPECT_EQ(w.FrameOf("child-end"), 2);
    EXPECT_EQ(w.FrameOf("parent-after"), 2);
    EXPECT_EQ(w.runningRoutines(), 0);
}

TEST(Routines, ShotsLandOnTheExpectedFrames) {
    // 0.3 s at 60 frames per second is 18 frames, to the frame.
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    w.StartCoroutine(w.GameWait(0.3f));
    h.Step(17);
    EXPECT_EQ(w.FrameOf("game"), -1);
    h.Step(1);
    EXPECT_EQ(w.FrameOf("game"), 18);
}

TEST(Routines, PhysicsStepWait) {
    Harness h(0.01f);
    auto& w = h.Create("W").AddComponent<Waiter>();
    w.StartCoroutine(w.Physics());
    h.Step(1);
    EXPECT_EQ(w.FrameOf("physics"), -1);  // 0.01 s: no physics step yet
    h.Step(1);
    EXPECT_EQ(w.FrameOf("physics"), 2);
}

TEST(Routines, StopRules) {
    // Two ticks before the action, three frames after it. The ticks are
    // counted outside the component, so a destroyed one is checked too.
    struct Case {
        const char* name;
        void (*act)(Harness&, Waiter&);
        int ticks;
    } cases[] = {
        {"deactivating the object stops", [](Harness&, Waiter& w) { w.gameObject().SetActive(false); }, 2},
        // Destruction comes at the end of the next frame, whose routines still run.
        {"destroying the object stops", [](Harness& h, Waiter& w) { h.scene().Destroy(w.gameObject()); }, 3},
        {"destroying it at once stops", [](Harness& h, Waiter& w) { h.scene().DestroyImmediate(w.gameObject()); },
         2},
        {"StopAllCoroutines stops", [](Harness&, Waiter& w) { w.StopAllCoroutines(); }, 2},
        {"disabling the component does not stop", [](Harness&, Waiter& w) { w.SetEnabled(false); }, 5},
        {"deactivating a parent stops",
         [](Harness& h, Waiter& w) {
             GameObject& p = h.Create("P");
             w.transform().SetParent(&p.transform());
             p.SetActive(false);
         },
         2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto& w = h.Create("W").AddComponent<Waiter>();
        Ref<Waiter> ref(&w);
        int ticks = 0;
        w.ticksOutside = &ticks;
        w.StartCoroutine(w.Forever());
        h.Step(2);
        c.act(h, w);
        h.Step(3);
        EXPECT_EQ(ticks, c.ticks);
        if (ref) {
            EXPECT_EQ(w.runningRoutines(), c.ticks == 5 ? 1 : 0);
        }
    }
}

TEST(Routines, StoppingOneRoutineLeavesTheOther) {
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    Coroutine forever = w.StartCoroutine(w.Forever());
    w.StartCoroutine(w.Frames());
    EXPECT_EQ(w.runningRoutines(), 2);
    w.StopCoroutine(forever);
    EXPECT_EQ(w.runningRoutines(), 1);
    w.StopCoroutine(forever);  // once only
    EXPECT_EQ(w.runningRoutines(), 1);
    h.Step(3);
    EXPECT_EQ(w.Count("tick"), 0);
    EXPECT_EQ(w.FrameOf("f2"), 2);
    EXPECT_EQ(w.runningRoutines(), 0);
}

TEST(Routines, StoppingAllFromInsideOwnRoutineIsSafe) {
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    w.StartCoroutine(w.Forever());
    w.StartCoroutine(w.StopsItself());
    h.Step(3);
    EXPECT_EQ(w.Count("before-stop"), 1);
    EXPECT_EQ(w.Count("after-stop"), 1);
    EXPECT_EQ(w.Count("never"), 0);
    EXPECT_EQ(w.Count("tick"), 0);
    EXPECT_EQ(w.runningRoutines(), 0);
}

TEST(Routines, AFailingRoutineIsLoggedAndEnds) {
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    w.StartCoroutine(w.Failing());
    w.StartCoroutine(w.Forever());
    h.Step(3);
    auto errors = h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("routine broke"), std::string::npos);
    EXPECT_NE(errors[0].find("'W'"), std::string::npos);
    EXPECT_EQ(w.Count("tick"), 3);
}

TEST(Routines, CannotStartOnAnInactiveObject) {
    Harness h;
    auto& w = h.Create("W").AddComponent<Waiter>();
    w.gameObject().SetActive(false);
    EXPECT_FALSE(w.StartCoroutine(w.Forever()));
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}
