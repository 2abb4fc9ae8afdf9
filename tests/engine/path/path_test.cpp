// tests/engine/path/path_test.cpp
// The spline path (arc length, evaluation in world space, triggers fired in
// path order) and the follower (speed in units per second of game time,
// each trigger once when passed riding forward with the rider on it, speed 0
// stops, on the trigger that stopped it), on the fixed-step harness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/reflect_json.h"
#include "engine/core/testing/harness.h"
#include "engine/path/path_follower.h"
#include "engine/path/spline_path.h"

using namespace rs;

namespace {

struct TriggerLog : Component {
    std::vector<std::string> marks;
    void Mark(std::string what) { marks.push_back(std::move(what)); }
};

struct RideStopper : Component {
    Ref<PathFollower> follower;
    float stoppedAt = -1;  // the follower's percent and place when it stopped the ride
    Vec3 stoppedPlace{-1, -1, -1};
    void Stop() {
        follower->followSpeed = 0;
        stoppedAt = follower->percent;
        stoppedPlace = follower->transform().position();
    }
};

// Reads where the follower stands when its trigger runs, or moves it.
struct RideReader : Component {
    Ref<PathFollower> follower;
    std::vector<float> seen;
    void Read() { seen.push_back(follower->percent); }
    void Jump() { follower->SetPercent(0.9f); }
};

// A bound operation that raises an event.
struct Relay : Component {
    Event<> raised{"Relay.raised"};
    void Raise() { raised.Invoke(); }
};

using Marks = std::vector<std::string>;

struct Fixture {
    Harness h;
    TriggerLog& log = h.Create("Log").AddComponent<TriggerLog>();
    SplinePath& path = h.Create("Path").AddComponent<SplinePath>();
    PathFollower* follower = nullptr;

    explicit Fixture(std::vector<Vec3> points, float dt = 1.0f / 60) : h(dt) { path.points = std::move(points); }

    void AddTrigger(float position, std::string mark, bool enabled = true) {
        PathTrigger t;
        t.position = position;
        t.enabled = enabled;
        t.calls.Add(log.gameObject(), "Mark", std::move(mark));
        path.triggers.push_back(std::move(t));
    }
    PathFollower& Follow(float speed) {
        follower = &h.Create("Rider").AddComponent<PathFollower>();
        follower->spline = &path;
        follower->followSpeed = speed;
        return *follower;
    }
};

// Points on a quarter circle of radius 10 around the origin, in the XZ plane.
std::vector<Vec3> QuarterCircle() {
    std::vector<Vec3> pts;
    for (int i = 0; i <= 4; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / 4;
        pts.push_back({10 * std::sin(a), 0, 10 * std::cos(a)});
    }
    return pts;
}

}  // namespace

RS_COMPONENT(TriggerLog, "TestTriggerLog") { t.operation("Mark", &TriggerLog::Mark); }
RS_COMPONENT(RideStopper, "TestRideStopper") { t.operation("Stop", &RideStopper::Stop); }
RS_COMPONENT(RideReader, "TestRideReader") { t.operation("Read", &RideReader::Read).operation("Jump", &RideReader::Jump); }
RS_COMPONENT(Relay, "TestRelay") { t.operation("Raise", &Relay::Raise); }

TEST(SplinePath, PercentIsAShareOfTheArcLength) {
    // Unevenly spaced points on a line: the curve is the line itself, and
    // equal steps of percent are equal distances along it.
    Fixture f({{0, 0, 0}, {0, 0, 10}, {0, 0, 60}, {0, 0, 100}});
    EXPECT_NEAR(f.path.length(), 100, 1e-3f);
    for (float p : {0.0f, 0.05f, 0.1f, 0.33f, 0.5f, 0.75f, 1.0f}) {
        PathSample s = f.path.Evaluate(p);
        EXPECT_NEAR(s.position.z, 100 * p, 1e-4f) << "at " << p;
        EXPECT_NEAR(s.position.x, 0, 1e-5f);
        EXPECT_NEAR(glm::length(s.direction - Vec3(0, 0, 1)), 0, 1e-4f);
    }
    EXPECT_EQ(f.path.EvaluatePosition(-1), f.path.EvaluatePosition(0));
    EXPECT_EQ(f.path.EvaluatePosition(2), f.path.EvaluatePosition(1));
}

TEST(SplinePath, SmoothCurveThroughItsPointsInWorldSpace) {
    Fixture f(QuarterCircle());
    EXPECT_NEAR(f.path.length(), 5 * kPi, 0.005f * 5 * kPi);
    // The curve passes through every control point.
    for (const Vec3& p : f.path.points) {
        float nearest = 1e9f;
        for (int i = 0; i <= 2000; ++i) nearest = std::min(nearest, Distance(f.path.EvaluatePosition(i / 2000.0f), p));
        EXPECT_LT(nearest, 0.01f);
    }
    // The direction is the tangent, across the radius; at the open ends the
    // curve heads straight for the next point.
    const auto& pts = f.path.points;
    PathSample mid = f.path.Evaluate(0.5f);
    EXPECT_NEAR(glm::length(mid.position), 10, 0.02f);
    EXPECT_NEAR(std::abs(Dot(mid.direction, Normalized(mid.position))), 0, 0.01f);
    EXPECT_NEAR(Dot(f.path.Evaluate(0).direction, Normalized(pts[1] - pts[0])), 1, 1e-4f);
    EXPECT_NEAR(Dot(f.path.Evaluate(1).direction, Normalized(pts[4] - pts[3])), 1, 1e-4f);

    // Moving, turning and scaling the path's object carries the curve along;
    // lengths are world lengths.
    f.path.transform().SetPosition({5, 1, 0});
    f.path.transform().SetEulerAngles({0, 90, 0});
    f.path.transform().SetLocalScale({2, 2, 2});
    EXPECT_NEAR(f.path.length(), 10 * kPi, 0.005f * 10 * kPi);
    Vec3 start = f.path.EvaluatePosition(0);
    EXPECT_NEAR(Distance(start, Vec3(5 + 20, 1, 0)), 0, 1e-3f);  // local (0,0,10) turned to +X, doubled
    // Editing the points rebuilds the curve.
    f.path.points = {{0, 0, 0}, {0, 0, 3}};
    EXPECT_NEAR(f.path.length(), 6, 1e-3f);
}

TEST(SplinePath, DegeneratePaths) {
    Fixture none({});
    none.path.transform().SetPosition({1, 2, 3});
    EXPECT_EQ(none.path.length(), 0);
    EXPECT_EQ(none.path.EvaluatePosition(0.5f), Vec3(1, 2, 3));
    Fixture one({{0, 0, 4}});
    EXPECT_EQ(one.path.length(), 0);
    EXPECT_EQ(one.path.EvaluatePosition(0.5f), Vec3(0, 0, 4));
    Fixture same({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    EXPECT_NEAR(same.path.length(), 0, 1e-6f);
    EXPECT_EQ(same.path.EvaluatePosition(0.5f), Vec3(1, 0, 0));
    EXPECT_NEAR(glm::length(same.path.Evaluate(0.5f).direction), 1, 1e-5f);
}

TEST(SplinePath, FireTriggersFiresEveryTriggerBetweenInPathOrder) {
    Fixture f({{0, 0, 0}, {0, 0, 10}});
    // Listed out of ride order; ties keep list order; disabled ones never fire.
    f.AddTrigger(0.75f, "pack3");
    f.AddTrigger(0.25f, "pack1");
    f.AddTrigger(1.0f, "win");
    f.AddTrigger(0.5f, "pack2");
    f.AddTrigger(0.0f, "start");
    f.AddTrigger(0.5f, "pack2 stop");
    f.AddTrigger(0.6f, "disabled", false);

    struct Case {
        float from, to;
        Marks expected;
    };
    const Case cases[] = {
        {0, 1, {"start", "pack1", "pack2", "pack2 stop", "pack3", "win"}},
        {0.25f, 0.5f, {"pack1", "pack2", "pack2 stop"}},
        {0.3f, 0.4f, {}},
        {1, 0, {"win", "pack3", "pack2", "pack2 stop", "pack1", "start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        f.log.marks.clear();
        f.path.FireTriggers(c.from, c.to);
        EXPECT_EQ(f.log.marks, c.expected);
    }

    // The bindable operation fires them all.
    f.log.marks.clear();
    BoundCalls dryRun;
    dryRun.Add(f.path.gameObject(), "FireTriggers");
    dryRun.Invoke();
    EXPECT_EQ(f.log.marks, cases[0].expected);
}

TEST(SplinePath, AFailingTriggerLogsOneErrorAndTheOthersStillFire) {
    Fixture f({{0, 0, 0}, {0, 0, 10}});
    GameObject& gone = f.h.Create("Gone");
    gone.AddComponent<TriggerLog>();
    f.AddTrigger(0.2f, "before");
    PathTrigger broken;
    broken.position = 0.5f;
    broken.calls.Add(gone, "Mark", std::string("never"));
    f.path.triggers.push_back(broken);
    f.AddTrigger(0.8f, "after");
    f.h.scene().DestroyImmediate(gone);
    f.path.FireTriggers();
    EXPECT_EQ(f.log.marks, (Marks{"before", "after"}));
    auto errors = f.h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("path trigger failed in SplinePath on 'Path'", 0), 0u) << errors[0];
}

TEST(SplinePath, TriggersThatFireTheirOwnPathStopAtAFixedDepthWithOneError) {
    // Two triggers each firing the path again: unbounded, a stack overflow
    // (and 2^depth calls); bounded, one error line and the frame goes on.
    Fixture f({{0, 0, 0}, {0, 0, 10}});
    f.AddTrigger(0.1f, "first");
    for (float at : {0.4f, 0.6f}) {
        PathTrigger again;
        again.position = at;
        again.calls.Add(f.path.gameObject(), "FireTriggers");
        f.path.triggers.push_back(again);
    }
    f.path.FireTriggers();
    auto errors = f.h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "bound call FireTriggers on 'Path' raised itself more than 32 levels deep; the rest of "
                         "this chain is skipped");
    // Each of the two top-level triggers starts one chain, each stopped at the limit.
    EXPECT_GE(f.log.marks.size(), static_cast<size_t>(BoundCalls::kMaxCallDepth));
    EXPECT_LE(f.log.marks.size(), static_cast<size_t>(2 * BoundCalls::kMaxCallDepth));
    // The next raise starts afresh.
    f.log.marks.clear();
    f.path.triggers.resize(1);
    f.path.FireTriggers();
    EXPECT_EQ(f.log.marks, (Marks{"first"}));
    f.h.Step();
    EXPECT_EQ(f.h.log().Lines(LogLevel::Error).size(), 1u);
}

TEST(SplinePath, AnEventThatFiresItsPathThroughATriggerStopsAtAFixedDepthWithOneError) {
    // The event's listener fires the path, whose trigger raises the event
    // again: bounded whichever of the two starts the chain.
    for (bool fromEvent : {true, false}) {
        SCOPED_TRACE(fromEvent ? "raised first" : "fired first");
        Fixture f({{0, 0, 0}, {0, 0, 10}});
        Relay& relay = f.h.Create("Relay").AddComponent<Relay>();
        int fired = 0;
        relay.raised.Add([&] {
            ++fired;
            f.path.FireTriggers();
        });
        PathTrigger t;
        t.position = 0.5f;
        t.calls.Add(relay.gameObject(), "Raise");
        f.path.triggers.push_back(t);
        if (fromEvent) relay.Raise();
        else f.path.FireTriggers();
        auto errors = f.h.log().Lines(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], fromEvent ? "event Relay.raised raised itself more than 32 levels deep; the rest of this "
                                         "chain is skipped"
                                       : "bound call Raise on 'Relay' raised itself more than 32 levels deep; the "
                                         "rest of this chain is skipped");
        EXPECT_LE(fired, Event<>::kMaxRaiseDepth);
        f.h.Step();
        EXPECT_EQ(f.h.log().Lines(LogLevel::Error).size(), 1u);
    }
}

TEST(PathFollower, CoversSpeedTimesGameTimeAlongTheArc) {
    struct Case {
        float timeScale;
        float speed;
        float realSeconds;
    };
    const Case cases[] = {{1, 3, 2}, {0.5f, 3, 2}, {1, 12, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << " speed " << c.speed);
        Fixture f(QuarterCircle());
        PathFollower& rider = f.Follow(c.speed);
        Time::SetTimeScale(c.timeScale);
        f.h.Step();  // placed at the start, moved one frame
        Vec3 prev = f.path.EvaluatePosition(0);
        float travelled = 0;
        int frames = static_cast<int>(std::lround(c.realSeconds / f.h.dt()));
        for (int i = 1; i < frames; ++i) {
            travelled += Distance(prev, rider.transform().position());
            prev = rider.transform().position();
            f.h.Step();
        }
        travelled += Distance(prev, rider.transform().position());
        float expected = c.speed * c.timeScale * c.realSeconds;
        EXPECT_NEAR(travelled, expected, 0.005f * expected);
        EXPECT_NEAR(rider.percent * f.path.length(), expected, 1e-3f * expected);
        // It faces along the path.
        PathSample here = f.path.Evaluate(rider.percent);
        EXPECT_NEAR(Dot(rider.transform().forward(), here.direction), 1, 1e-4f);
        EXPECT_NEAR(Distance(rider.transform().position(), here.position), 0, 1e-4f);
    }
}

TEST(PathFollower, SpeedZeroStopsAndTheStartTriggerWaitsForTheRide) {
    Fixture f({{0, 0, 0}, {0, 0, 10}});
    f.AddTrigger(0, "start");
    f.AddTrigger(0.5f, "middle");
    PathFollower& rider = f.Follow(0);
    rider.percent = 0.1f;
    f.h.StepSeconds(1);
    EXPECT_NEAR(rider.transform().position().z, 1, 1e-4f);  // placed, not moved
    EXPECT_EQ(rider.percent, 0.1f);
    EXPECT_TRUE(f.log.marks.empty());

    rider.percent = 0;  // a jump back to the start
    f.h.StepSeconds(1);
    EXPECT_EQ(rider.transform().position().z, 0);
    EXPECT_TRUE(f.log.marks.empty());  // held at the start: nothing fires

    rider.followSpeed = 6;  // the ride starts: the trigger at its start fires at once
    f.h.Step();
    EXPECT_EQ(f.log.marks, (Marks{"start"}));
    f.h.StepSeconds(0.5f);
    EXPECT_EQ(f.log.marks, (Marks{"start"}));
    rider.followSpeed = 0;  // stopped short of the middle trigger
    float held = rider.percent;
    f.h.StepSeconds(2);
    EXPECT_EQ(rider.percent, held);
    EXPECT_EQ(f.log.marks, (Marks{"start"}));
}

TEST(PathFollower, FiresEachTriggerOnceWhenPassedRidingForward) {
    Fixture f({{0, 0, 0}, {0, 0, 5}, {3, 0, 10}});
    f.AddTrigger(1, "win");
    f.AddTrigger(0.3f, "pack1");
    f.AddTrigger(0.3f, "pack1 again");
    f.AddTrigger(0.6f, "off", false);
    f.AddTrigger(0.7f, "pack2");
    PathFollower& rider = f.Follow(4);
    f.h.StepSeconds(10);  // far past the end
    EXPECT_EQ(f.log.marks, (Marks{"pack1", "pack1 again", "pack2", "win"}));
    EXPECT_EQ(rider.percent, 1);
    EXPECT_NEAR(Distance(rider.transform().position(), Vec3(3, 0, 10)), 0, 1e-4f);

    // Riding back fires nothing; riding forward again passes the triggers again.
    rider.followSpeed = -100;
    f.h.StepSeconds(1);
    EXPECT_EQ(rider.percent, 0);
    EXPECT_EQ(f.log.marks.size(), 4u);
    rider.followSpeed = 100;
    f.h.StepSeconds(1);
    EXPECT_EQ(f.log.marks, (Marks{"pack1", "pack1 again", "pack2", "win", "pack1", "pack1 again", "pack2", "win"}));
}

TEST(PathFollower, ATriggerThatStopsTheRideHoldsItOnTheTrigger) {
    // As a level's run controller does at a pack: the bound operation sets
    // the speed to 0. The ride halts in the frame that reaches the trigger,
    // on the trigger itself, at any frame time; the trigger beside it (same
    // percent) fires with it, the one further on waits, and the ride goes on
    // from the trigger when the speed comes back.
    struct Case {
        float dt;
        int stopFrame;  // the first frame whose move reaches 5.2 m at 5 m/s
    };
    for (const Case& c : {Case{1.0f / 60, 63}, Case{1.0f / 15, 16}}) {
        SCOPED_TRACE(c.dt);
        Fixture f({{0, 0, 0}, {0, 0, 10}}, c.dt);
        auto& stopper = f.h.Create("Stopper").AddComponent<RideStopper>();
        PathFollower& rider = f.Follow(5);
        stopper.follower = &rider;
        f.AddTrigger(0.52f, "beside");
        PathTrigger stop;
        stop.position = 0.52f;
        stop.calls.Add(stopper.gameObject(), "Stop");
        f.path.triggers.push_back(stop);
        f.AddTrigger(0.8f, "later");

        int frame = 0;
        while (stopper.stoppedAt < 0 && frame < 1000) {
            f.h.Step();
            ++frame;
        }
        EXPECT_EQ(frame, c.stopFrame);
        EXPECT_EQ(stopper.stoppedAt, 0.52f);  // at the trigger while it ran
        EXPECT_NEAR(stopper.stoppedPlace.z, 5.2f, 1e-4f);
        EXPECT_EQ(rider.percent, 0.52f);  // and still there after the frame
        EXPECT_NEAR(rider.transform().position().z, 5.2f, 1e-4f);
        EXPECT_EQ(f.log.marks, (Marks{"beside"}));
        f.h.StepSeconds(1);
        EXPECT_EQ(rider.percent, 0.52f);

        rider.followSpeed = 5;  // the ride goes on from the trigger, which does not fire again
        f.h.Step();
        EXPECT_NEAR(rider.percent * 10, 5.2f + 5 * c.dt, 1e-4f);
        stopper.stoppedAt = -1;
        f.h.StepSeconds(2);
        EXPECT_EQ(stopper.stoppedAt, -1);
        EXPECT_EQ(f.log.marks, (Marks{"beside", "later"}));
    }
}

TEST(PathFollower, TriggersRunWithTheRiderOnThemAndAMoveEndsAtTheFramesPlace) {
    // A trigger that does not stop the ride sees the rider at its own place;
    // the frame's move still ends a whole frame's ride on, as if no trigger
    // had been met. A call that moves the follower (a jump) keeps it where
    // the call put it.
    for (float dt : {1.0f / 60, 1.0f / 15}) {
        SCOPED_TRACE(dt);
        Fixture f({{0, 0, 0}, {0, 0, 10}}, dt);
        PathFollower& rider = f.Follow(6);
        auto& reader = f.h.Create("Reader").AddComponent<RideReader>();
        reader.follower = &rider;
        PathTrigger read;
        read.position = 0.25f;
        read.calls.Add(reader.gameObject(), "Read");
        f.path.triggers.push_back(read);
        int frames = 0;
        while (reader.seen.empty()) {
            f.h.Step();
            ++frames;
        }
        EXPECT_EQ(reader.seen, (std::vector<float>{0.25f}));
        EXPECT_NEAR(rider.percent * 10, 6 * dt * static_cast<float>(frames), 1e-3f);
        EXPECT_NEAR(rider.transform().position().z, rider.percent * 10, 1e-4f);

        // Both in one frame's move at either frame time ((0.50, 0.51] and
        // (0.48, 0.52] of the path).
        PathTrigger jump;
        jump.position = 0.505f;
        jump.calls.Add(reader.gameObject(), "Jump");
        f.path.triggers.push_back(jump);
        f.AddTrigger(0.508f, "passed by the jump");
        f.h.StepUntil([&] { return rider.percent >= 0.9f; }, 1000);
        EXPECT_EQ(rider.percent, 0.9f);
        EXPECT_NEAR(rider.transform().position().z, 9, 1e-4f);
        EXPECT_TRUE(f.log.marks.empty());
    }
}

TEST(PathFollower, LoopWrapsAndMeetsTheTriggersEveryLap) {
    Fixture f(QuarterCircle());
    f.path.closed = true;
    f.AddTrigger(0, "lap");
    f.AddTrigger(0.5f, "half");
    PathFollower& rider = f.Follow(0);
    rider.wrapMode = PathWrapMode::Loop;
    float lap = f.path.length();
    rider.followSpeed = lap / 2;  // a lap every 2 s
    f.h.StepSeconds(5.1f);
    EXPECT_EQ(f.log.marks, (Marks{"lap", "half", "lap", "half", "lap", "half"}));
    EXPECT_NEAR(rider.percent, 0.55f, 0.01f);
}

TEST(PathFollower, FieldsByTheNamesScenesUse) {
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"SplinePath", {"points", "closed", "triggers"}},
        {"PathFollower", {"spline", "followSpeed", "percent", "wrapMode", "faceDirection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* t = TypeRegistry::Get().FindComponent(c.type);
        ASSERT_NE(t, nullptr);
        std::vector<std::string> names;
        for (auto& fd : t->fields()) names.push_back(fd.name);
        EXPECT_EQ(names, c.fields);
    }
    Json follower = TypeRegistry::Get().FindComponent("PathFollower")->Describe();
    EXPECT_EQ(follower["fields"][2]["default"], 0);
    EXPECT_EQ(follower["fields"][3]["default"], "Stop");
    EXPECT_NE(TypeRegistry::Get().FindComponent("SplinePath")->FindOperation("FireTriggers"), nullptr);

    // Triggers as a scene file writes them.
    struct Context : LoadContext {
        Scene* scene;
        GameObject* ResolveObject(const std::string& p) override { return scene->FindByPath(p); }
        GameObject* LoadTemplate(const std::string&) override { return nullptr; }
        std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
    };
    Fixture f({{0, 0, 0}, {0, 0, 10}});
    Context ctx;
    ctx.scene = &f.h.scene();
    Json triggers = Json::parse(R"([
        {"position": 0.5, "calls": [{"target": {"ref": "Log"}, "call": "Mark", "arg": "pack"}]},
        {"position": 0.9, "calls": [{"target": {"ref": "Log"}, "call": "Mark", "arg": "off"}], "enabled": false}
    ])");
    TypeRegistry::Get().FindComponent("SplinePath")->FindField("triggers")->load(
        static_cast<Object*>(&f.path), triggers, ctx);
    ASSERT_EQ(f.path.triggers.size(), 2u);
    f.path.FireTriggers();
    EXPECT_EQ(f.log.marks, (Marks{"pack"}));
}
