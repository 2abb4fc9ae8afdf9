// tests/engine/fx/particle_system_test.cpp
// Particle effects on the fixed-step harness: a burst lives as long as its
// particles, child effects keep the parent alive, the stop action destroys
// or deactivates the object once nothing lives, looping and stopping,
// spawning a template copy, motion in local and world space, and the
// particle array that is never reallocated.
#include "engine/fx/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

using namespace rs;

namespace {

constexpr float kDt = 0.02f;

ParticleSystem& Burst(GameObject& go, int count, float lifetime) {
    auto& ps = go.AddComponent<ParticleSystem>();
    // Emission settings must be in place before the first step emits.
    ps.burstCount = count;
    ps.startLifetime = lifetime;
    ps.duration = 0.1f;
    return ps;
}

// Destroys its object the first frame its effect is no longer alive (the
// game's clean-up component for effects works this way).
struct DestroyWhenDead : Component {
    Ref<ParticleSystem> effect;
    long* destroyedOnFrame = nullptr;  // outlives the component
    void Update() override {
        if (effect && !effect->IsAlive()) {
            *destroyedOnFrame = Time::frameCount();
            Engine::Get().scene().Destroy(gameObject());
        }
    }
};

}  // namespace

TEST(ParticleSystem, ABurstIsAliveUntilItsLastParticleDiesThenDestroysItself) {
    Harness h(kDt);
    GameObject& go = h.Create("Puff");
    ParticleSystem& ps = Burst(go, 12, 0.5f);
    ps.stopAction = ParticleStopAction::Destroy;
    Ref<GameObject> obj(&go);
    Ref<ParticleSystem> effect(&ps);

    EXPECT_TRUE(ps.IsAlive());  // playOnAwake: emitting before the first step
    h.Step();
    EXPECT_EQ(ps.particleCount(), 12);
    int frames = 1;
    while (effect && effect->particleCount() > 0) {
        EXPECT_TRUE(effect->IsAlive());
        EXPECT_TRUE(obj);
        h.Step();
        ++frames;
        ASSERT_LT(frames, 100);
    }
    // The last particle died in the frame just stepped, at 0.5 s of life,
    // and the object went at the end of that same frame.
    EXPECT_NEAR(frames * kDt, 0.5f, kDt + 1e-4f);
    EXPECT_FALSE(obj);
}

TEST(ParticleSystem, StopActionsOnceNothingLives) {
    struct Row {
        const char* name;
        ParticleStopAction action;
        bool exists, active;
    };
    const Row rows[] = {
        {"none keeps the object", ParticleStopAction::None, true, true},
        {"disable deactivates it", ParticleStopAction::Disable, true, false},
        {"destroy removes it", ParticleStopAction::Destroy, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h(kDt);
        GameObject& go = h.Create("Flash");
        ParticleSystem& ps = Burst(go, 3, 0.2f);
        ps.stopAction = row.action;
        Ref<GameObject> obj(&go);
        h.StepSeconds(0.5f);
        ASSERT_EQ(bool(obj), row.exists);
        if (obj) {
            EXPECT_EQ(obj->activeSelf(), row.active);
            EXPECT_FALSE(ps.IsAlive());
            EXPECT_TRUE(ps.isStopped());
        }
    }
}

TEST(ParticleSystem, ChildEffectsKeepTheParentAlive) {
    Harness h(kDt);
    GameObject& root = h.Create("Explosion");
    ParticleSystem& flash = Burst(root, 4, 0.1f);
    flash.stopAction = ParticleStopAction::Destroy;
    GameObject& smokeGo = h.Create("Smoke", &root.transform());
    ParticleSystem& smoke = Burst(smokeGo, 4, 0.6f);
    Ref<GameObject> obj(&root);

    h.StepSeconds(0.3f);
    EXPECT_FALSE(flash.IsAlive(false));
    EXPECT_TRUE(flash.IsAlive(true));
    EXPECT_TRUE(obj);
    EXPECT_GT(smoke.particleCount(), 0);
    h.StepSeconds(0.4f);
    EXPECT_FALSE(obj);  // the smoke has died, and the whole effect with it
}

TEST(ParticleSystem, CleanUpComponentSeesTheDeathTheFrameAfter) {
    Harness h(kDt);
    GameObject& go = h.Create("Ripples");
    ParticleSystem& ps = Burst(go, 2, 0.1f);
    long destroyedOnFrame = -1;
    auto& cleaner = go.AddComponent<DestroyWhenDead>();
    cleaner.effect = &ps;
    cleaner.destroyedOnFrame = &destroyedOnFrame;
    Ref<GameObject> obj(&go);
    long lastDeathFrame = -1;
    while (obj) {
        h.Step();
        if (obj && ps.particleCount() == 0 && lastDeathFrame < 0) lastDeathFrame = Time::frameCount();
        ASSERT_LT(Time::frameCount(), 100);
    }
    EXPECT_GT(lastDeathFrame, 0);
    EXPECT_EQ(destroyedOnFrame, lastDeathFrame + 1);
}

TEST(ParticleSystem, LoopingLivesUntilStoppedAndStopLetsParticlesLiveOut) {
    Harness h(kDt);
    GameObject& go = h.Create("Fire");
    ParticleSystem& ps = Burst(go, 5, 0.3f);
    ps.looping = true;
    ps.duration = 0.2f;
    h.StepSeconds(2);
    EXPECT_TRUE(ps.IsAlive());
    EXPECT_TRUE(ps.isEmitting());
    ps.Stop();
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.IsAlive());  // particles in flight
    h.StepSeconds(0.32f);
    EXPECT_FALSE(ps.IsAlive());

    ps.Play();
    h.Step();
    EXPECT_GT(ps.particleCount(), 0);
    ps.Stop(true, true);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, ASpawnedTemplateCopyPlaysAndFliesForward) {
    Harness h(kDt);
    GameObject& tmpl = h.scene().CreateDetached("MuzzleFlash");
    auto& t = tmpl.AddComponent<ParticleSystem>();
    t.burstCount = 20;
    t.startSpeed = 10;
    t.shapeAngle = 0;  // straight along forward
    t.startLifetime = 1;
    t.simulationSpace = ParticleSimulationSpace::World;
    t.stopAction = ParticleStopAction::Destroy;

    GameObject& copy = h.scene().Instantiate(tmpl, Vec3(1, 2, 3), Euler(0, 90, 0));  // forward is +X
    auto* ps = copy.GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(t.IsAlive());  // templates never wake
    h.Step(10);                 // 0.2 s
    ASSERT_EQ(ps->particleCount(), 20);
    for (const Particle& p : ps->particles()) {
        EXPECT_NEAR(p.position.x, 1 + 10 * 0.2f, 1e-3f);
        EXPECT_NEAR(p.position.y, 2, 1e-4f);
        EXPECT_NEAR(p.position.z, 3, 1e-4f);
    }
}

TEST(ParticleSystem, LocalParticlesMoveWithTheObjectWorldOnesStay) {
    for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
        bool local = space == ParticleSimulationSpace::Local;
        SCOPED_TRACE(local ? "local" : "world");
        Harness h(kDt);
        GameObject& go = h.Create("Sparks");
        ParticleSystem& ps = Burst(go, 1, 5);
        ps.startSpeed = 0;
        ps.simulationSpace = space;
        h.Step();
        go.transform().SetPosition({5, 0, 0});
        h.Step();
        EXPECT_NEAR(ps.particles()[0].position.x, local ? 5 : 0, 1e-4f);
    }
}

TEST(ParticleSystem, GravitySizeAndFadeOverALife) {
    Harness h(kDt);
    GameObject& go = h.Create("Debris");
    ParticleSystem& ps = Burst(go, 1, 1);
    ps.startSpeed = 0;
    ps.gravityModifier = 1;
    ps.startSize = 0.4f;
    ps.endSize = 0.5f;
    ps.startColor = {1, 0.5f, 0, 0.8f};
    h.Step(25);  // half a life
    const Particle& p = ps.particles()[0];
    EXPECT_LT(p.position.y, -0.5f * 9.81f * 0.5f * 0.5f * 0.9f);
    EXPECT_NEAR(p.size, 0.4f * 0.75f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.4f, 1e-3f);
    EXPECT_FLOAT_EQ(p.color.g, 0.5f);
}

TEST(ParticleSystem, RateAndCapWithAnArrayThatIsNeverReallocated) {
    Harness h(kDt);
    GameObject& go = h.Create("Stream");
    ParticleSystem& ps = Burst(go, 0, 10);
    ps.rateOverTime = 50;
    ps.duration = 1;
    ps.maxParticles = 30;
    h.Step();
    const Particle* first = ps.particles().data();
    h.StepSeconds(0.4f);
    EXPECT_NEAR(ps.particleCount(), 21, 1);  // 50 per second for 0.42 s
    h.StepSeconds(1);
    EXPECT_EQ(ps.particleCount(), 30);  // capped
    EXPECT_EQ(ps.particles().data(), first);
}

TEST(ParticleSystem, GameTimeDrivesTheSimulation) {
    Harness h(kDt);
    GameObject& go = h.Create("Slow");
    ParticleSystem& ps = Burst(go, 1, 0.5f);
    Time::SetTimeScale(0.5f);
    h.StepSeconds(0.9f);  // 0.45 s of game time
    EXPECT_TRUE(ps.IsAlive());
    h.StepSeconds(0.2f);
    EXPECT_FALSE(ps.IsAlive());
    Time::SetTimeScale(1);
}

TEST(ParticleSystem, DeactivationClearsAndReactivationPlaysAgain) {
    Harness h(kDt);
    GameObject& go = h.Create("Flash");
    ParticleSystem& ps = Burst(go, 6, 1);
    h.Step();
    go.SetActive(false);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsAlive());
    go.SetActive(true);
    h.Step();
    EXPECT_EQ(ps.particleCount(), 6);
}

// Colour over a life turns startColor into endColor (the fade still
// applies); a stretched effect gives each particle a streak along its
// flight, in world space also for a local effect on a turned object.
TEST(ParticleSystem, ColourOverLifeAndStreaks) {
    Harness h(kDt);
    GameObject& go = h.Create("Tracer");
    go.transform().SetRotation(Euler(0, 90, 0));  // forward is +X
    ParticleSystem& ps = Burst(go, 1, 1);
    ps.startSpeed = 10;
    ps.shapeAngle = 0;
    ps.startColor = {1, 1, 0.5f, 1};
    ps.colorOverLifetime = true;
    ps.endColor = {1, 0, 0, 0.5f};
    ps.stretch = 0.02f;
    h.Step(25);  // half a life
    ASSERT_EQ(ps.particleCount(), 1);
    const Particle& p = ps.particles()[0];
    EXPECT_NEAR(p.color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.b, 0.25f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.75f * 0.5f, 1e-3f);  // halfway to 0.5, then half faded
    Vec3 half = ps.StreakOf(p);
    EXPECT_NEAR(half.x, 10 * 0.02f * 0.5f, 1e-4f);
    EXPECT_NEAR(half.y, 0, 1e-4f);
    EXPECT_NEAR(half.z, 0, 1e-4f);

    ps.stretch = 0;
    EXPECT_EQ(ps.StreakOf(p), Vec3(0, 0, 0));
}

// Pooled spawns: a finished copy ("Disable" stop action) is moved and played
// again instead of copying the template; copies still playing are left alone;
// a destroyed copy drops out of the pool.
TEST(ParticleSystem, PooledSpawnsReuseFinishedCopies) {
    Harness h(kDt);
    FxSystem& fx = Engine::Get().System<FxSystem>();
    GameObject& tmpl = h.scene().CreateDetached("Sparks");
    auto& t = tmpl.AddComponent<ParticleSystem>();
    t.burstCount = 4;
    t.startLifetime = 0.1f;
    t.duration = 0.05f;
    t.stopAction = ParticleStopAction::Disable;

    GameObject& a = fx.SpawnPooled(tmpl, {1, 0, 0}, Quat{});
    GameObject& b = fx.SpawnPooled(tmpl, {2, 0, 0}, Quat{});  // a still plays
    EXPECT_NE(&a, &b);
    EXPECT_EQ(fx.PooledCopies(tmpl), 2u);
    h.Step(10);  // 0.2 s: both finished and turned off
    ASSERT_FALSE(a.activeSelf());
    ASSERT_FALSE(b.activeSelf());

    const size_t objects = h.scene().objectCount();
    GameObject& again = fx.SpawnPooled(tmpl, {5, 6, 7}, Quat{});
    EXPECT_TRUE(&again == &a || &again == &b);
    EXPECT_EQ(h.scene().objectCount(), objects);
    EXPECT_TRUE(again.activeInHierarchy());
    EXPECT_NEAR(again.transform().position().x, 5, 1e-5f);
    h.Step();
    EXPECT_EQ(again.GetComponent<ParticleSystem>()->particleCount(), 4);  // it plays anew

    h.scene().Destroy(again);
    h.Step();
    EXPECT_EQ(fx.PooledCopies(tmpl), 1u);
}

// The trace lines of a test, each as "<frames since spawnFrame> <kind> <path>";
// the sink is taken off when the test ends.
struct SpawnLines {
    long spawnFrame = 0;
    std::vector<std::string> lines;
    void Listen() {
        Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            lines.push_back(std::to_string(Time::frameCount() - spawnFrame) + " " + std::string(kind) + " " +
                            f["path"].get<std::string>());
        });
    }
    ~SpawnLines() { Trace::SetSink({}); }
};

// Counts its callbacks; ends its effect through the fx system the first
// frame nothing of it lives (as the game's clean-up component does).
struct EndWhenDead : Component {
    // Of every copy, since the test last set them to 0.
    static inline int awakes = 0, enables = 0, starts = 0;
    static inline long startFrame = -1;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void Start() override {
        ++starts;
        startFrame = Time::frameCount();
    }
    void Update() override {
        if (!gameObject().GetComponent<ParticleSystem>()->IsAlive(true))
            Engine::Get().System<FxSystem>().EndEffect(gameObject());
    }
};
RS_COMPONENT(EndWhenDead, "TestEndWhenDead") {}

namespace {

// What one spawn of the effect did, frame by frame from its spawn.
struct Play {
    std::vector<std::string> trace;  // "frame kind path", frames counted from the spawn
    std::vector<int> particles;      // root + child particles after each frame, until the end
    long startAfter = -1;            // frames from the spawn to its Start
    GameObject* copy = nullptr;
    bool operator==(const Play& o) const {
        return trace == o.trace && particles == o.particles && startAfter == o.startAfter;
    }
};
}  // namespace

// A copy of a template whose effects end by destruction (the root through
// EndEffect, a child by its "Destroy" stop action) is turned off instead and
// played again: every replay, under a parent or not, runs frame for frame as
// a fresh copy does (Awake, OnEnable and Start again, the same particles, the
// same end) and writes the same spawn and destroy lines; its objects are
// reused, so nothing new is made.
TEST(ParticleSystem, ARecycledCopyPlaysAgainAsAFreshCopyWould) {
    SpawnLines trace;
    long& spawnFrame = trace.spawnFrame;
    std::vector<std::string>& lines = trace.lines;
    Harness h(kDt);
    FxSystem& fx = Engine::Get().System<FxSystem>();
    trace.Listen();
    GameObject& tmpl = h.scene().CreateDetached("Flash");
    Burst(tmpl, 2, 0.06f);
    tmpl.AddComponent<EndWhenDead>();
    GameObject& sparks = h.scene().CreateDetached("Sparks");
    sparks.transform().SetParent(&tmpl.transform(), false);
    Burst(sparks, 3, 0.2f).stopAction = ParticleStopAction::Destroy;
    Transform& gun = h.Create("Gun").transform();

    auto play = [&](bool pooled, Transform* parent) {
        Play p;
        lines.clear();
        spawnFrame = Time::frameCount();
        EndWhenDead::awakes = EndWhenDead::enables = EndWhenDead::starts = 0;
        p.copy = pooled ? &fx.SpawnPooled(tmpl, {1, 2, 3}, Quat{}, parent)
                        : &h.scene().Instantiate(tmpl, Vec3{1, 2, 3}, Quat{}, parent);
        Ref<GameObject> copy(p.copy);
        Ref<ParticleSystem> root(p.copy->GetComponent<ParticleSystem>());
        Ref<ParticleSystem> child(p.copy->transform().GetChild(0)->gameObject().GetComponent<ParticleSystem>());
        EXPECT_EQ(EndWhenDead::awakes, 1);
        EXPECT_EQ(EndWhenDead::enables, 1);
        EXPECT_NEAR(p.copy->transform().position().y, 2, 1e-5f);
        EXPECT_EQ(p.copy->transform().parent(), parent);
        for (int i = 0; i < 40 && copy && copy->activeSelf(); ++i) {
            h.Step();
            if (EndWhenDead::starts == 1 && p.startAfter < 0) p.startAfter = EndWhenDead::startFrame - spawnFrame;
            p.particles.push_back((root ? root->particleCount() : 0) +
                                  (child && child->gameObject().activeSelf() ? child->particleCount() : 0));
        }
        h.Step();  // the end-of-frame destruction of a fresh copy
        p.trace = lines;
        EXPECT_EQ(EndWhenDead::starts, 1);
        return p;
    };

    const Play fresh = play(false, nullptr);
    // The child's 0.2 s and the frame its end shows, then the copy's end.
    EXPECT_EQ(fresh.trace, std::vector<std::string>(
                               {"0 spawn Flash(Clone)", "11 destroy Flash(Clone)/Sparks", "12 destroy Flash(Clone)"}));
    const Play first = play(true, nullptr);
    EXPECT_EQ(first, fresh);
    EXPECT_FALSE(first.copy->activeSelf());
    EXPECT_EQ(fx.PooledCopies(tmpl), 1u);

    const size_t objects = h.scene().objectCount();
    const Play second = play(true, nullptr);
    EXPECT_EQ(second.copy, first.copy);
    EXPECT_EQ(second, fresh);
    const Play under = play(true, &gun);  // replayed under a parent, as the gun's flash is
    EXPECT_EQ(under.copy, first.copy);
    EXPECT_EQ(under.trace, std::vector<std::string>({"0 spawn Gun/Flash(Clone)", "11 destroy Gun/Flash(Clone)/Sparks",
                                                     "12 destroy Gun/Flash(Clone)"}));
    EXPECT_EQ(under.particles, fresh.particles);
    EXPECT_EQ(h.scene().objectCount(), objects);

    // A copy the game took apart is not replayed: it goes, and a new one comes.
    first.copy->transform().GetChild(0)->gameObject().transform().SetParent(nullptr, false);
    GameObject& other = fx.SpawnPooled(tmpl, {0, 0, 0}, Quat{});
    EXPECT_NE(&other, first.copy);
    EXPECT_EQ(other.transform().childCount(), 1);
}

TEST(ParticleSystem, HugeNegativeOrNaNRatesEmitAtMostAFullSystem) {
    for (float rate : {3.4e38f, -3.4e38f, std::nanf(""), 1e9f}) {
        SCOPED_TRACE(rate);
        Harness h(kDt);
        auto& ps = h.Create("Fx").AddComponent<ParticleSystem>();
        ps.rateOverTime = rate;
        ps.burstCount = 0;
        ps.maxParticles = 50;
        ps.startLifetime = 10;
        ps.looping = true;
        ps.duration = 1;
        h.Step(20);
        EXPECT_EQ(ps.particleCount(), rate > 0 ? 50 : 0);
    }
}

// A world-space burst is flown on by its shared age and read when asked
// for; a local one at the origin, unturned, is stepped particle by particle
// the same way. Frame by frame they hold as many particles, in the same
// places, sizes and colours, and die on the same frame: at a steady rate,
// with the time scale changing, with gravity changed mid-flight, read every
// frame or only now and then, and with a second emission joining the burst.
TEST(ParticleSystem, ABurstFlownUnreadMatchesOneSteppedParticleByParticle) {
    struct Row {
        const char* name;
        bool changeTimeScale, changeGravity, readEveryFrame, rateJoins;
    };
    const Row rows[] = {
        {"steady", false, false, false, false},
        {"time scale changing", true, false, false, false},
        {"gravity changed mid-flight", false, true, false, false},
        {"read every frame", true, false, true, false},
        {"a second emission joins", false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h(kDt);
        auto make = [&](ParticleSimulationSpace space) -> ParticleSystem& {
            ParticleSystem& ps = Burst(h.Create("Sparks"), 6, 0.37f);
            ps.simulationSpace = space;
            ps.startSpeed = 4;
            ps.shapeAngle = 0;  // every particle straight ahead: both effects alike
            ps.gravityModifier = 0.6f;
            ps.endSize = 3;
            ps.colorOverLifetime = true;
            ps.endColor = {1, 0.2f, 0, 1};
            ps.rateOverTime = row.rateJoins ? 20 : 0;
            return ps;
        };
        ParticleSystem& world = make(ParticleSimulationSpace::World);
        ParticleSystem& local = make(ParticleSimulationSpace::Local);
        int frame = 0;
        for (; frame < 40 && (frame == 0 || local.particleCount() > 0); ++frame) {
            if (row.changeTimeScale) Time::SetTimeScale(frame % 3 == 0 ? 0.3f : 1.0f);
            if (row.changeGravity && frame == 7) world.gravityModifier = local.gravityModifier = -1;
            h.Step();
            ASSERT_EQ(world.particleCount(), local.particleCount()) << "frame " << frame;
            if (!row.readEveryFrame && frame % 5 != 4) continue;
            for (int i = 0; i < world.particleCount(); ++i) {
                const Particle& a = world.particles()[size_t(i)];
                const Particle& b = local.particles()[size_t(i)];
                EXPECT_NEAR(glm::length(a.position - b.position), 0, 1e-5f) << "frame " << frame;
                EXPECT_NEAR(glm::length(a.velocity - b.velocity), 0, 1e-5f);
                EXPECT_NEAR(a.size, b.size, 1e-6f);
                EXPECT_NEAR(a.color.b + a.color.g + a.color.a, b.color.b + b.color.g + b.color.a, 1e-6f);
                EXPECT_EQ(a.age, b.age);
            }
        }
        Time::SetTimeScale(1);
        EXPECT_EQ(world.particleCount(), 0);
        EXPECT_GT(frame, 5);
        EXPECT_LT(frame, 40);
    }
}

// An effect waiting for its children lives while any child effect does,
// also when the child it saw alive first dies, leaves its tree or is
// destroyed before the others; its stop action runs the frame after the
// last child below it dies.
TEST(ParticleSystem, AParentWaitsForEveryChildWhereverTheyGo) {
    enum class End { DiesFirst, LeavesTheTree, Destroyed };
    for (End end : {End::DiesFirst, End::LeavesTheTree, End::Destroyed}) {
        SCOPED_TRACE(int(end));
        Harness h(kDt);
        GameObject& root = h.Create("Effect");
        ParticleSystem& flash = Burst(root, 1, 0.04f);
        flash.stopAction = ParticleStopAction::Disable;
        // The first child is the one the parent finds alive first.
        const bool firstGoesEarly = end == End::DiesFirst;
        GameObject& firstGo = h.Create("First", &root.transform());
        ParticleSystem& first = Burst(firstGo, 2, firstGoesEarly ? 0.2f : 0.5f);
        ParticleSystem& second = Burst(h.Create("Second", &root.transform()), 2, firstGoesEarly ? 0.5f : 0.2f);
        h.Step(8);  // the flash is out; the parent waits on its children
        ASSERT_FALSE(flash.IsAlive(false));
        ASSERT_TRUE(flash.IsAlive());
        if (end == End::LeavesTheTree) firstGo.transform().SetParent(&h.Create("Elsewhere").transform());
        if (end == End::Destroyed) h.scene().Destroy(firstGo);
        // The second child is the last below the parent to die, either way.
        while (second.particleCount() > 0) {
            ASSERT_TRUE(root.activeSelf());
            h.Step();
        }
        if (end == End::DiesFirst) {
            EXPECT_EQ(first.particleCount(), 0);
        } else if (end == End::LeavesTheTree) {
            EXPECT_GT(first.particleCount(), 0);  // flying on elsewhere
        }
        h.Step();
        EXPECT_FALSE(root.activeSelf());  // the frame after the last child below it died
    }
}

// A pooled copy of a template with no effect of its own (a damage number)
// ends after its delay in the frame a delayed destruction would, writing the
// same lines; an end asked for one play never ends the next play of the same
// copy.
TEST(ParticleSystem, APooledCopyEndsAfterItsDelayUnlessPlayedAgain) {
    SpawnLines trace;
    long& spawnFrame = trace.spawnFrame;
    std::vector<std::string>& lines = trace.lines;
    Harness h(kDt);
    FxSystem& fx = Engine::Get().System<FxSystem>();
    trace.Listen();
    GameObject& tmpl = h.scene().CreateDetached("Number");
    h.scene().CreateDetached("Label").transform().SetParent(&tmpl.transform(), false);

    auto run = [&](bool pooled) {
        lines.clear();
        spawnFrame = Time::frameCount();
        GameObject& copy = pooled ? fx.SpawnPooled(tmpl, {0, 1, 0}, Quat{}) : h.scene().Instantiate(tmpl, Vec3{0, 1, 0}, Quat{});
        if (pooled)
            fx.EndEffect(copy, 0.1f);
        else
            h.scene().Destroy(copy, 0.1f);
        h.Step(8);
        return lines;
    };
    const std::vector<std::string> fresh = run(false);
    EXPECT_EQ(fresh, std::vector<std::string>({"0 spawn Number(Clone)", "5 destroy Number(Clone)"}));
    EXPECT_EQ(run(true), fresh);
    EXPECT_EQ(run(true), fresh);  // the same copy, played again

    GameObject& once = fx.SpawnPooled(tmpl, {0, 0, 0}, Quat{});
    fx.EndEffect(once, 0.1f);
    h.Step(2);
    fx.EndEffect(once);  // ended early, as a praise caption replaced by the next one
    EXPECT_FALSE(once.activeSelf());
    GameObject& again = fx.SpawnPooled(tmpl, {0, 0, 0}, Quat{});
    EXPECT_EQ(&again, &once);
    fx.EndEffect(again, 1.0f);
    h.Step(10);  // past the first play's end
    EXPECT_TRUE(again.activeSelf());
    h.Step(45);
    EXPECT_FALSE(again.activeSelf());
    EXPECT_EQ(fx.PooledCopies(tmpl), 1u);
}

namespace {
// A bounce spark's shape: a flash at the root that turns its object off once
// nothing lives, waiting on a world-space burst of streaks below it.
GameObject& SparkTemplate(Harness& h) {
    GameObject& root = h.scene().CreateDetached("Spark");
    ParticleSystem& flash = Burst(root, 1, 0.05f);
    flash.duration = 0.05f;
    flash.stopAction = ParticleStopAction::Disable;
    GameObject& child = h.scene().CreateObject("Streaks", &root.transform());
    ParticleSystem& streaks = Burst(child, 5, 0.3f);
    streaks.duration = 0.05f;
    streaks.startSpeed = 6;
    streaks.shapeAngle = 0;  // every streak straight ahead: a copy and its twin alike
    streaks.gravityModifier = 0.6f;
    streaks.endSize = 0.4f;
    streaks.colorOverLifetime = true;
    streaks.endColor = {1, 0.4f, 0.1f, 1};
    streaks.simulationSpace = ParticleSimulationSpace::World;
    return root;
}

ParticleSystem& StreaksOf(GameObject& copy) {
    return *copy.transform().GetChild(0)->gameObject().GetComponent<ParticleSystem>();
}
}  // namespace

// Pooled sparks fly on the fx system's burst clock once their emission is
// over (the root resting while it waits on them), a twin made by Instantiate
// is stepped by the effects themselves. Spawned on different frames, with
// the time scale changing and the slot list left with holes, each pair
// holds the same particles frame by frame (read every frame or only now and
// then), dies on the same frame and turns its object off on the same frame;
// a copy turned off by the game while its burst flies leaves at once, and
// finished copies are taken again and play as the twins do.
TEST(ParticleSystem, PooledSparksOnTheBurstClockMatchTheirSteppedTwins) {
    struct Row {
        const char* name;
        bool readEveryFrame, changeTimeScale, turnOneOff;
    };
    const Row rows[] = {
        {"read now and then", false, false, false},
        {"read every frame, time scale changing", true, true, false},
        {"one turned off in flight", false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h(1.0f / 60);
        FxSystem& fx = Engine::Get().System<FxSystem>();
        GameObject& tmpl = SparkTemplate(h);
        struct Pair {
            GameObject* pooled;
            GameObject* twin;
            bool done = false;  // both turned off (the pooled copy may be taken again)
        };
        std::vector<Pair> pairs;
        auto spawn = [&](int i) {
            const Vec3 at{float(i), 1, 0};
            const Quat turn = LookRotation(Vec3(0, 1, 0.3f * float(i % 3)), kUp);
            GameObject& twin = h.scene().Instantiate(tmpl, at, turn);
            GameObject& pooled = fx.SpawnPooled(tmpl, at, turn);
            pairs.push_back({&pooled, &twin, false});
        };
        int spawned = 0;
        for (int frame = 0; frame < 70; ++frame) {
            if (frame < 40 && frame % 4 == 0) spawn(spawned++);
            if (row.changeTimeScale) Time::SetTimeScale(frame % 3 == 0 ? 0.4f : 1.0f);
            if (row.turnOneOff && frame == 12) pairs[1].pooled->SetActive(false), pairs[1].twin->SetActive(false);
            h.Step();
            if (frame == 20) {
                EXPECT_GE(fx.EffectsResting(), 4u);  // a few pooled sparks fly on the clock
            }
            for (size_t i = 0; i < pairs.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "frame " << frame << " pair " << i);
                Pair& p = pairs[i];
                if (p.done) continue;
                ASSERT_EQ(p.pooled->activeSelf(), p.twin->activeSelf());
                if (!p.pooled->activeSelf()) {
                    p.done = true;
                    continue;
                }
                ParticleSystem& a = StreaksOf(*p.pooled);
                ParticleSystem& b = StreaksOf(*p.twin);
                ASSERT_EQ(a.particleCount(), b.particleCount());
                if (!row.readEveryFrame && frame % 7 != 6) continue;
                for (int k = 0; k < a.particleCount(); ++k) {
                    const Particle& x = a.particles()[size_t(k)];
                    const Particle& y = b.particles()[size_t(k)];
                    EXPECT_NEAR(glm::length(x.position - y.position), 0, 1e-4f);
                    EXPECT_NEAR(glm::length(x.velocity - y.velocity), 0, 1e-4f);
                    EXPECT_NEAR(x.size, y.size, 1e-5f);
                    EXPECT_NEAR(x.color.g + x.color.b + x.color.a, y.color.g + y.color.b + y.color.a, 1e-5f);
                    EXPECT_EQ(x.age, y.age);
                }
            }
        }
        Time::SetTimeScale(1);
        for (const Pair& p : pairs) EXPECT_TRUE(p.done);
        // Every copy finished: spawning again takes them back.
        const size_t copies = fx.PooledCopies(tmpl);
        // About 0.4 s of sparks alive at once, one every 4 frames; a copy the
        // game turned off is not taken again.
        EXPECT_LE(copies, row.turnOneOff ? 7u : 6u);
        pairs.clear();
        for (int i = 0; i < 3; ++i) spawn(i);
        EXPECT_EQ(fx.PooledCopies(tmpl), copies);
        int frames = 0;
        while (pairs[0].twin->activeSelf() && frames < 60) {
            h.Step();
            ++frames;
            for (const Pair& p : pairs) {
                ASSERT_EQ(p.pooled->activeSelf(), p.twin->activeSelf()) << "frame " << frames;  // none is taken again here
                if (p.pooled->activeSelf()) {
                    ASSERT_EQ(StreaksOf(*p.pooled).particleCount(), StreaksOf(*p.twin).particleCount());
                }
            }
        }
        EXPECT_GT(frames, 15);
        EXPECT_LT(frames, 60);
    }
}

// A pooled copy's root knows the effects below it from the copy's making and
// waits for them as a copy made by Instantiate searches for them: whichever
// child dies first, one destroyed or turned off no longer keeps it, and an
// effect that joins below later does. The pooled copy turns itself off on
// the frame its twin does. (A child moved out from under a resting pooled
// copy is not seen: a pooled copy keeps its objects.)
TEST(ParticleSystem, APooledCopyWaitsForEveryEffectBelowItAsAFreshCopyDoes) {
    enum class Change { None, FirstDestroyed, FirstTurnedOff, OneJoins };
    const struct {
        const char* name;
        Change change;
    } rows[] = {
        {"the first child dies first", Change::None},
        {"the first child is destroyed", Change::FirstDestroyed},
        {"the first child is turned off", Change::FirstTurnedOff},
        {"an effect joins below later, living longest", Change::OneJoins},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h(kDt);
        FxSystem& fx = Engine::Get().System<FxSystem>();
        GameObject& tmpl = h.scene().CreateDetached("Effect");
        Burst(tmpl, 1, 0.04f).stopAction = ParticleStopAction::Disable;
        Burst(h.scene().CreateObject("First", &tmpl.transform()), 2, 0.5f);
        Burst(h.scene().CreateObject("Second", &tmpl.transform()), 2, 0.3f);
        GameObject* copies[2] = {&fx.SpawnPooled(tmpl, {0, 0, 0}, Quat{}), &h.scene().Instantiate(tmpl)};
        h.Step(8);  // the flashes are out; both wait on their children
        for (GameObject* c : copies) {
            GameObject& first = c->transform().GetChild(0)->gameObject();
            if (row.change == Change::FirstDestroyed) h.scene().Destroy(first);
            if (row.change == Change::FirstTurnedOff) first.SetActive(false);
            if (row.change == Change::OneJoins) Burst(h.Create("Late", &c->transform()), 2, 0.6f);
        }
        int frames = 0;
        while (copies[1]->activeSelf() && frames < 100) {
            ASSERT_TRUE(copies[0]->activeSelf()) << "frame " << frames;
            h.Step();
            ++frames;
        }
        EXPECT_FALSE(copies[0]->activeSelf());
        // Past the second child's life (0.3 s, 15 frames); past the first's
        // (0.5 s) when it stays, past the late one's (0.6 s) when one joins.
        const int shortest = row.change == Change::OneJoins ? 30 : row.change == Change::None ? 17 : 7;
        EXPECT_GE(frames, shortest);
    }
}
