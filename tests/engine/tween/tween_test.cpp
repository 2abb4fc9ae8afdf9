// tests/engine/tween/tween_test.cpp
// Tweens and sequences on the fixed-step harness (1/60 s frames, or whole
// frames of 0.1 or 0.25 s of game time): game-time timing and exact
// landing, shortest-path rotation, delays and chaining, sequences and their
// kill, destroyed targets, failing callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/testing/harness.h"
#include "engine/tween/tween.h"

using namespace rs;

namespace {

// The turn about the y axis in degrees, read back from the rotation.
float Yaw(const Transform& t) { return t.eulerAngles().y; }

}  // namespace

// At half time scale a 1/60 s frame adds 1/120 s of game time, so a tween of one second needs 120
// frames.
TEST(Tween, OneSecondTakesTwoRealSecondsAtHalfTimeScaleAndLandsExactly) {
    Harness h;
    Transform& t = h.Create("Box").transform();
    Time::SetTimeScale(0.5f);
    // 7.1 has no exact float form. The exact comparison at the end asks for this very value, not
    // for a sum that comes close to it.
    const Vec3 to{1.25f, -3.5f, 7.1f};
    int completions = 0;
    Tween tw = Tween::Move(t, to, 1).OnComplete([&] { ++completions; });
    EXPECT_TRUE(tw.IsActive());

    h.StepSeconds(1.0f);  // half way in game time
    EXPECT_TRUE(tw.IsActive());
    EXPECT_GT(t.position().z, 0.1f);
    EXPECT_LT(t.position().z, to.z);

    h.Step(59);  // one frame short of 2 s of real time
    EXPECT_TRUE(tw.IsActive());
    EXPECT_EQ(completions, 0);
    // After 119 of 120 frames the default curve gives 1 - (1/120)², about 0.99993, which leaves z
    // some 0.0005 short of 7.1. That is why the landing is compared exactly.
    EXPECT_NE(t.position(), to);

    h.Step();  // 2 s of real time
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.position(), to);  // exactly, not nearly

    // A further second shows that the completion does not run twice and the position is not
    // written again with another value.
    h.StepSeconds(1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.position(), to);
}

TEST(Tween, DefaultEaseIsQuadraticOut) {
    Harness h(0.25f);
    h.WholeFrames();
    float v = 0;
    Tween::Float([&] { return v; }, [&](float x) { v = x; }, 8, 1).SetEase(Ease::Linear);
    float w = 0;
    Tween::Float([&] { return w; }, [&](float x) { w = x; }, 8, 1);
    h.Step(2);
    EXPECT_FLOAT_EQ(v, 4);
    EXPECT_FLOAT_EQ(w, 6);  // OutQuad(0.5) = 0.75
    h.Step(2);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(w, 8);
}

TEST(Tween, RotationTakesTheShortestPath) {
    struct Case {
        const char* name;
        bool local;
        bool quaternion;
    };
    const Case cases[] = {
        {"world, Euler", false, false},
        {"world, quaternion", false, true},
        {"local, Euler", true, false},
        {"local, quaternion", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        GameObject& parent = h.Create("Parent");
        Transform& t = h.Create("Turret", &parent.transform()).transform();
        // From 350 to 10 degrees is 20 degrees through 0, but 340 the other way. Plain
        // interpolation of the numbers would take the long way.
        t.SetLocalEulerAngles({0, 350, 0});
        const Quat start = t.rotation();
        Vec3 euler{0, 10, 0};
        Quat q = Euler(euler);
        // The parent is not rotated, so world and local rotations agree and the four cases can
        // share the same expected angles.
        Tween tw = c.local ? (c.quaternion ? Tween::LocalRotate(t, q, 1) : Tween::LocalRotate(t, euler, 1))
                           : (c.quaternion ? Tween::Rotate(t, q, 1) : Tween::Rotate(t, euler, 1));
        tw.SetEase(Ease::Linear);
        float widest = 0;
        for (int i = 0; i < 60; ++i) {
            h.Step();
            // The end angle alone cannot tell the two ways apart, as both finish 20 degrees from
            // the start. On the long way the angle would grow far beyond 20 in between.
            widest = std::max(widest, Angle(start, t.rotation()));
            // i counts from 0, so this is the 30th frame, 0.5 s into the tween.
            if (i == 29) {
                EXPECT_NEAR(Angle(start, t.rotation()), 10, 0.05f);  // half way: yaw 0
            }
        }
        EXPECT_FALSE(tw.IsActive());
        EXPECT_NEAR(widest, 20, 0.05f);
        EXPECT_NEAR(Angle(start, t.rotation()), 20, 0.05f);
        EXPECT_NEAR(Yaw(t), 10, 0.01f);
    }
}

TEST(Tween, LocalMoveAndScaleWorkInTheParentsSpace) {
    Harness h(0.1f);
    h.WholeFrames();
    GameObject& parent = h.Create("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    Transform& t = h.Create("Child", &parent.transform()).transform();
    Tween::LocalMove(t, {1, 0, 0}, 0.5f);
    Tween::Scale(t, 3, 0.5f);
    h.Step(5);
    EXPECT_EQ(t.localPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(t.localScale(), Vec3(3, 3, 3));
    EXPECT_NEAR(t.position().x, 12, 1e-5f);
}

TEST(Tween, DelayWaitsAndTheStartValueIsReadWhenTheTweenStarts) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Box").transform();
    Tween tw = Tween::Move(t, {0, 0, 10}, 1).SetDelay(0.5f).SetEase(Ease::Linear);
    h.Step(3);
    EXPECT_EQ(t.position(), Vec3(0, 0, 0));
    t.SetPosition({0, 0, 5});  // moved by someone else during the delay
    h.Step(2);                 // 0.5 s: the tween starts from here
    EXPECT_EQ(t.position(), Vec3(0, 0, 5));
    h.Step(5);
    EXPECT_NEAR(t.position().z, 7.5f, 1e-4f);
    h.Step(5);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(t.position(), Vec3(0, 0, 10));
}

TEST(Tween, CompletionMayStartTheNextTween) {
    // A recoil: tilt, and when that ends, back upright from wherever it is.
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Enemy").transform();
    t.SetEulerAngles({0, 90, 0});
    std::vector<std::string> log;
    Tween::Rotate(t, Vec3{-3, 90, 0}, 0.2f).OnComplete([&] {
        log.push_back("tilted");
        Tween::Rotate(t, Vec3{0, Yaw(t), 0}, 0.4f).OnComplete([&] { log.push_back("upright"); });
    });
    h.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"tilted"}));
    EXPECT_NEAR(Angle(t.rotation(), Euler(-3, 90, 0)), 0, 0.01f);
    h.Step(3);  // the second tween first moves in the frame after it was made
    EXPECT_EQ(log.size(), 1u);
    h.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"tilted", "upright"}));
    EXPECT_NEAR(Angle(t.rotation(), Euler(0, 90, 0)), 0, 0.01f);
}

TEST(Tween, KillStopsWhereItIsAndKillCompleteLands) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& a = h.Create("A").transform();
    Transform& b = h.Create("B").transform();
    int doneA = 0, doneB = 0;
    Tween ta = Tween::Move(a, {0, 0, 10}, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    Tween tb = Tween::Move(b, {0, 0, 10}, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
    h.Step(3);
    ta.Kill();
    tb.Kill(true);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_NEAR(a.position().z, 3, 1e-4f);
    EXPECT_EQ(b.position(), Vec3(0, 0, 10));
    h.Step(10);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
    EXPECT_NEAR(a.position().z, 3, 1e-4f);
    ta.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(doneA, 0);
    EXPECT_FALSE(Tween().IsActive());
}

TEST(Tween, DestroyedTargetEndsQuietly) {
    Harness h(0.1f);
    h.WholeFrames();
    GameObject& box = h.Create("Box");
    GameObject& owner = h.Create("Owner");
    int done = 0;
    float v = 0;
    Tween move = Tween::Move(box.transform(), {0, 0, 10}, 1).OnComplete([&] { ++done; });
    Tween linked = Tween::Float([&] { return v; }, [&](float x) { v = x; }, 1, 1)
                       .SetLink(owner)
                       .OnComplete([&] { ++done; });
    h.Step(3);
    h.scene().Destroy(box);  // gone at the end of the next frame
    h.scene().Destroy(owner);
    h.Step();
    float held = v;
    h.Step(20);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(linked.IsActive());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(v, held);
    EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty());
    EXPECT_TRUE(h.log().Lines(LogLevel::Warning).empty());
    move.Kill(true);  // no callback for a tween that has ended quietly
    EXPECT_EQ(done, 0);
}

TEST(Tween, FailingCallbackLogsOneErrorAndTheOthersGoOn) {
    Harness h(0.1f);
    h.WholeFrames();
    GameObject& box = h.Create("Box");
    GameObject& gone = h.Create("Gone");
    Ref<Transform> missing = &gone.transform();
    h.scene().DestroyImmediate(gone);
    int others = 0;
    Tween::Move(box.transform(), {1, 0, 0}, 0.3f).OnComplete([&] { missing->SetPosition({}); });
    Tween::Move(box.transform(), {1, 0, 0}, 0.3f).OnComplete([&] { ++others; });
    h.Step(3);
    EXPECT_EQ(others, 1);
    auto errors = h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("tween completion failed in ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("'Box'"), std::string::npos) << errors[0];
}

TEST(Tween, FailingSetterEndsTheTweenWithOneError) {
    Harness h(0.1f);
    h.WholeFrames();
    GameObject& gone = h.Create("Gone");
    Ref<Transform> missing = &gone.transform();
    h.scene().DestroyImmediate(gone);
    int done = 0;
    Tween tw = Tween::Float([] { return 0.0f; }, [&](float x) { missing->SetPosition({x, 0, 0}); }, 1, 1)
                   .OnComplete([&] { ++done; });
    h.Step(20);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}

TEST(Tween, ColourTweens) {
    Harness h(0.1f);
    h.WholeFrames();
    Color c{1, 0, 0, 0};
    auto get = [&] { return c; };
    auto set = [&](const Color& x) { c = x; };
    Tween::Fade(get, set, 0.5f, 0.2f);
    h.Step(2);
    EXPECT_EQ(c, Color(1, 0, 0, 0.5f));
    Tween::Tint(get, set, Color(0, 1, 0, 1), 0.2f);
    h.Step(2);
    EXPECT_EQ(c, Color(0, 1, 0, 1));
}

TEST(Tween, TweensMadeDuringAFrameFirstMoveInTheNext) {
    struct Starter : Component {
        Transform* target = nullptr;
        Tween made;
        void Update() override {
            if (!made.IsActive() && target->position().z == 0) made = Tween::Move(*target, {0, 0, 1}, 0.2f);
        }
    };
    Harness h(0.1f);
    h.WholeFrames();
    Transform& box = h.Create("Box").transform();
    auto& starter = h.Create("Starter").AddComponent<Starter>();
    starter.target = &box;
    h.Step();  // made in Update: not moved yet
    EXPECT_EQ(box.position().z, 0);
    h.Step();
    EXPECT_GT(box.position().z, 0);
    h.Step();
    EXPECT_EQ(box.position().z, 1);
}

TEST(Tween, KillAllAndShutdownEndEverythingQuietly) {
    int done = 0;
    {
        Harness h(0.1f);
        h.WholeFrames();
        Transform& t = h.Create("Box").transform();
        Tween::Move(t, {1, 0, 0}, 1).OnComplete([&] { ++done; });
        Sequence s = Sequence::Create();
        s.Append(Tween::Move(t, {2, 0, 0}, 1)).OnComplete([&] { ++done; });
        auto& sys = h.engine().System<TweenSystem>();
        EXPECT_EQ(sys.activeCount(), 3);
        sys.KillAll();
        EXPECT_EQ(sys.activeCount(), 0);
        EXPECT_FALSE(s.IsActive());
        Tween::Move(t, {3, 0, 0}, 1).OnComplete([&] { ++done; });
        h.Step();
    }  // the engine goes away with a tween running
    EXPECT_EQ(done, 0);
}

// ---- Sequences ----

TEST(Sequence, RunsItsTimelineInOrder) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Walker").transform();
    Transform& flag = h.Create("Flag").transform();
    std::vector<std::string> log;
    auto mark = [&](const char* what) { return [&log, what] { log.push_back(what); }; };
    Sequence s = Sequence::Create();
    s.Append(Tween::Move(t, {0, 0, 4}, 0.4f).SetEase(Ease::Linear).OnComplete(mark("first leg")))
        .Join(Tween::Scale(flag, 2, 0.2f).OnComplete(mark("flag up")))
        .AppendCallback(mark("halfway"))
        .AppendInterval(0.3f)
        .Append(Tween::Move(t, {4, 0, 4}, 0.4f).SetEase(Ease::Linear).OnComplete(mark("second leg")))
        .OnComplete(mark("walk done"));
    EXPECT_FLOAT_EQ(s.duration(), 1.1f);

    h.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"flag up"}));
    h.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"flag up", "first leg", "halfway"}));
    EXPECT_EQ(t.position(), Vec3(0, 0, 4));
    h.Step(3);  // the interval
    EXPECT_EQ(t.position(), Vec3(0, 0, 4));
    h.Step(2);  // the second leg starts from the end of the first
    EXPECT_NEAR(t.position().x, 2, 1e-4f);
    EXPECT_NEAR(t.position().z, 4, 1e-4f);
    h.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"flag up", "first leg", "halfway", "second leg", "walk done"}));
    EXPECT_EQ(t.position(), Vec3(4, 0, 4));
    EXPECT_FALSE(s.IsActive());
}

// A Join starts with the step added last. Only after a second Append does
// that differ from the sequence's start. 0.25 s frames land on each end.
TEST(Sequence, JoinStartsWithTheLastAppendedStep) {
    struct Case {
        const char* name;
        std::vector<float> appends;  // durations; a negative one is an interval
        int joinedDoneFrame;         // frame in which a joined 0.25 s scale ends
    };
    const Case cases[] = {
        {"after one append", {0.5f}, 1},
        {"after a second append", {0.5f, 0.5f}, 3},
        {"after an interval and an append", {0.5f, -0.5f, 0.5f}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(0.25f);
        h.WholeFrames();
        Sequence s = Sequence::Create();
        int i = 0;
        for (float d : c.appends) {
            if (d < 0) s.AppendInterval(-d);
            else s.Append(Tween::Scale(h.Create("Leg" + std::to_string(i++)).transform(), 2, d));
        }
        int doneFrame = -1;
        s.Join(Tween::Scale(h.Create("Joined").transform(), 2, 0.25f).OnComplete([&] {
            doneFrame = static_cast<int>(Time::frameCount());
        }));
        h.Step(8);
        EXPECT_EQ(doneFrame, c.joinedDoneFrame);
    }
}

TEST(Sequence, KillSkipsTheRestAndTheCompletion) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Walker").transform();
    std::vector<std::string> log;
    Tween second = Tween::Move(t, {0, 0, 20}, 1).OnComplete([&] { log.push_back("second"); });
    Sequence s = Sequence::Create();
    s.Append(Tween::Move(t, {0, 0, 10}, 0.5f).OnComplete([&] { log.push_back("first"); }))
        .AppendCallback([&] { log.push_back("callback"); })
        .Append(second)
        .OnComplete([&] { log.push_back("complete"); });
    h.Step(7);  // into the second tween
    EXPECT_TRUE(second.IsActive());
    s.Kill();
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(second.IsActive());
    Vec3 held = t.position();
    EXPECT_GT(held.z, 10);
    EXPECT_LT(held.z, 20);
    h.Step(20);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "callback"}));
    EXPECT_EQ(t.position(), held);
}

TEST(Sequence, KillFromInsideItsOwnCallbackStopsAtOnce) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Walker").transform();
    std::vector<std::string> log;
    Sequence s = Sequence::Create();
    s.AppendCallback([&] {
         log.push_back("stop");
         s.Kill();
     })
        .AppendCallback([&] { log.push_back("after"); })
        .Append(Tween::Move(t, {1, 0, 0}, 0.1f))
        .OnComplete([&] { log.push_back("complete"); });
    h.Step(5);
    EXPECT_EQ(log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(t.position(), Vec3(0, 0, 0));
}

TEST(Sequence, KillCompleteRunsTheRestInOrder) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Walker").transform();
    std::vector<std::string> log;
    Sequence s = Sequence::Create();
    s.Append(Tween::Move(t, {0, 0, 1}, 1).OnComplete([&] { log.push_back("first"); }))
        .AppendCallback([&] { log.push_back("callback"); })
        .Append(Tween::Move(t, {5, 0, 1}, 1).OnComplete([&] { log.push_back("second"); }))
        .OnComplete([&] { log.push_back("complete"); });
    h.Step(2);
    s.Kill(true);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "callback", "second", "complete"}));
    EXPECT_EQ(t.position(), Vec3(5, 0, 1));
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, DestroyedTargetEndsTheSequenceQuietly) {
    Harness h(0.1f);
    h.WholeFrames();
    GameObject& walker = h.Create("Walker");
    int calls = 0;
    Sequence s = Sequence::Create();
    s.Append(Tween::Move(walker.transform(), {0, 0, 1}, 0.5f))
        .AppendCallback([&] { ++calls; })
        .OnComplete([&] { ++calls; });
    h.Step(2);
    h.scene().Destroy(walker);
    h.Step(10);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(h.log().Lines().empty());
}

TEST(Sequence, CompletionMayStartTheNextSequence) {
    // A walk that never ends on its own: each leg's completion starts the next.
    struct Walker : Component {
        std::vector<Vec3> targets{{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
        size_t next = 0;
        int legs = 0;
        Sequence walk;
        void Step() {
            walk = Sequence::Create();
            Vec3 to = targets[next];
            next = (next + 1) % targets.size();
            walk.Append(Tween::Move(transform(), to, 0.2f).SetEase(Ease::InOutSine).OnComplete([this] {
                ++legs;
                Step();
            }));
        }
    };
    Harness h(0.1f);
    h.WholeFrames();
    auto& w = h.Create("Walker").AddComponent<Walker>();
    w.Step();
    h.Step(2);
    EXPECT_EQ(w.legs, 1);
    EXPECT_EQ(w.transform().position(), Vec3(0, 0, 1));
    h.Step(30);
    EXPECT_GT(w.legs, 5);
    EXPECT_TRUE(w.walk.IsActive());
    w.walk.Kill();
    int legs = w.legs;
    h.Step(10);
    EXPECT_EQ(w.legs, legs);
    EXPECT_EQ(h.engine().System<TweenSystem>().activeCount(), 0);
}

TEST(Sequence, DelayAndMisuse) {
    Harness h(0.1f);
    h.WholeFrames();
    Transform& t = h.Create("Box").transform();
    Sequence s = Sequence::Create();
    Tween leg = Tween::Move(t, {1, 0, 0}, 0.2f);
    s.Append(leg).SetDelay(0.3f);
    Sequence other = Sequence::Create();
    other.Append(leg);  // already taken
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(other.duration(), 0);
    h.Step(3);
    EXPECT_EQ(t.position(), Vec3(0, 0, 0));
    s.AppendInterval(1);  // already running
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 2u);
    h.Step(2);
    EXPECT_EQ(t.position(), Vec3(1, 0, 0));
    EXPECT_FALSE(s.IsActive());
}
