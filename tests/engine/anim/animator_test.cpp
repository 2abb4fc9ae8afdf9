// tests/engine/anim/animator_test.cpp
// The Animator on the fixed-step harness: play, cross-fade (fraction of the
// state or seconds, by name or hash), triggers, clips on layer 0, states
// that end and move on, speed and time scale, enable/replace restarts, and
// the procedural motion of the model.
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"

using namespace rs;

namespace {

AnimatorState State(std::string name, float length, std::vector<std::string> clips, bool loop = true,
                    std::string next = {}) {
    AnimatorState s;
    s.name = std::move(name);
    s.length = length;
    s.clips = std::move(clips);
    s.loop = loop;
    s.next = std::move(next);
    return s;
}

// An enemy-like controller: Idle (2 s), Shoot (0.5 s, back to Idle), Walk,
// a clip-less Hit, and two triggers.
std::shared_ptr<AnimatorController> EnemyController() {
    auto c = std::make_shared<AnimatorController>();
    c->states = {State("Idle", 2, {"Idle"}), State("Shoot", 0.5f, {"Shoot"}, false, "Idle"),
                 State("Walk", 1, {"WalkA", "WalkB"}), State("Hit", 1, {})};
    c->triggers = {{"Reload", "Walk", 0.2f}, {"Cancel", "Idle", 0}};
    c->Prepare();
    return c;
}

struct Fixture {
    Harness h{0.02f};  // 50 frames a second: fractions of a second land on frames
    GameObject* go = nullptr;
    Animator* anim = nullptr;
    explicit Fixture(std::shared_ptr<AnimatorController> c = EnemyController()) {
        go = &h.Create("Enemy");
        anim = &go->AddComponent<Animator>();
        anim->SetRuntimeAnimatorController(std::move(c));
    }
    std::string Current() { return std::string(anim->GetCurrentAnimatorStateInfo(0).name); }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Animator, StartsInTheDefaultStateAndTimeAdvances) {
    Fixture f;
    EXPECT_EQ(f.Current(), "Idle");
    EXPECT_TRUE(f.anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(f.anim->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    EXPECT_FALSE(f.anim->GetCurrentAnimatorStateInfo(0).IsName("Idl"));
    f.h.Step(50);  // one second of a two-second loop
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(f.anim->GetCurrentAnimatorStateInfo(0).length, 2);

    // Speed and the time scale both stretch time.
    f.anim->speed = 2;
    Time::SetTimeScale(0.5f);
    f.h.Step(50);
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-4f);
    Time::SetTimeScale(1);
}

TEST(Animator, PlaySwitchesAtOnce) {
    Fixture f;
    f.anim->Play("Walk");
    EXPECT_EQ(f.Current(), "Walk");
    f.h.Step(25);
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    f.anim->Play("Walk");  // already playing: goes on where it is
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    f.anim->Play("Walk", 0, 0);  // a start time restarts it
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);
    f.anim->Play(Animator::StringToHash("Hit"), 0, 0.25f);
    EXPECT_EQ(f.Current(), "Hit");
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-6f);

    f.anim->Play("Dance");
    EXPECT_EQ(f.Current(), "Hit");
    EXPECT_TRUE(f.h.log().ContainsSubstring("no state \"Dance\""));
}

TEST(Animator, CrossFadeChangesTheStateWhenTheTransitionEnds) {
    struct Row {
        const char* name;
        std::function<void(Animator&)> fade;
        int framesToEnd;  // frames of 0.02 s until the new state is current
    };
    const Row rows[] = {
        // 0.1 of Idle's 2 s = 0.2 s.
        {"fraction by name", [](Animator& a) { a.CrossFade("Walk", 0.1f); }, 10},
        {"fraction by hash", [](Animator& a) { a.CrossFade(Animator::StringToHash("Walk"), 0.1f); }, 10},
        {"seconds", [](Animator& a) { a.CrossFadeInFixedTime("Walk", 0.3f); }, 15},
        {"half done already", [](Animator& a) { a.CrossFade("Walk", 0.1f, 0, 0, 0.5f); }, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.h.Step();
        row.fade(*f.anim);
        EXPECT_TRUE(f.anim->IsInTransition(0));
        EXPECT_EQ(f.Current(), "Idle");
        EXPECT_TRUE(f.anim->GetNextAnimatorStateInfo(0).IsName("Walk"));
        f.h.Step(row.framesToEnd - 1);
        EXPECT_EQ(f.Current(), "Idle");
        f.h.Step();
        EXPECT_EQ(f.Current(), "Walk");
        EXPECT_FALSE(f.anim->IsInTransition(0));
        EXPECT_TRUE(f.anim->GetNextAnimatorStateInfo(0).name.empty());
    }
}

TEST(Animator, CrossFadeOfZeroSecondsAndToTheSameState) {
    Fixture f;
    f.anim->CrossFade("Walk", 0, 0, 0);
    EXPECT_EQ(f.Current(), "Walk");
    EXPECT_FALSE(f.anim->IsInTransition(0));
    f.h.Step(20);
    // To the playing state without an offset: nothing; with one: starts over.
    f.anim->CrossFade("Walk", 0.1f);
    EXPECT_FALSE(f.anim->IsInTransition(0));
    f.anim->CrossFadeInFixedTime("Walk", 0, 0, 0);
    EXPECT_NEAR(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);
    // A fade interrupted by another ends in the last one.
    f.anim->CrossFadeInFixedTime("Idle", 0.2f);
    f.h.Step(5);
    f.anim->CrossFadeInFixedTime("Hit", 0.2f);
    f.h.Step(10);
    EXPECT_EQ(f.Current(), "Hit");
}

TEST(Animator, TriggersLeadToTheirStatesAtTheNextAdvance) {
    Fixture f;
    f.anim->SetTrigger("Reload");
    EXPECT_EQ(f.Current(), "Idle");
    f.h.Step();
    EXPECT_TRUE(f.anim->GetNextAnimatorStateInfo(0).IsName("Walk"));
    f.h.Step(10);
    EXPECT_EQ(f.Current(), "Walk");

    // A zero-second trigger switches within the frame; a reset one never fires;
    // names the controller lacks are ignored.
    f.anim->SetTrigger(Animator::StringToHash("Cancel"));
    f.h.Step();
    EXPECT_EQ(f.Current(), "Idle");
    f.anim->SetTrigger("Reload");
    f.anim->ResetTrigger("Reload");
    f.anim->SetTrigger("NoSuchTrigger");
    f.h.Step(20);
    EXPECT_EQ(f.Current(), "Idle");
    EXPECT_TRUE(f.h.log().Lines(LogLevel::Warning).empty());

    // Two in one frame: taken in the order set, the last one wins.
    f.anim->SetTrigger("Cancel");
    f.anim->SetTrigger("Reload");
    f.h.Step(15);
    EXPECT_EQ(f.Current(), "Walk");
}

TEST(Animator, ClipInfoListsTheClipsOfTheCurrentState) {
    Fixture f;
    const std::pair<const char*, size_t> rows[] = {{"Idle", 1}, {"Walk", 2}, {"Hit", 0}, {"Shoot", 1}};
    for (auto [state, count] : rows) {
        SCOPED_TRACE(state);
        f.anim->Play(state);
        auto clips = f.anim->GetCurrentAnimatorClipInfo(0);
        EXPECT_EQ(clips.size(), count);
        EXPECT_EQ(f.anim->GetCurrentAnimatorClipInfoCount(0), int(count));
    }
    f.anim->Play("Walk");
    EXPECT_EQ(f.anim->GetCurrentAnimatorClipInfo(0)[1].clip, "WalkB");

    // No controller: no state, no clips.
    f.anim->SetRuntimeAnimatorController(nullptr);
    EXPECT_TRUE(f.anim->GetCurrentAnimatorClipInfo(0).empty());
    EXPECT_FALSE(f.anim->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
}

TEST(Animator, AFinishedStateMovesOnToItsNext) {
    Fixture f;
    f.anim->controller->exitTransition = 0;
    f.anim->Play("Shoot");
    f.h.Step(24);  // 0.48 s of 0.5
    EXPECT_EQ(f.Current(), "Shoot");
    f.h.Step(1);
    EXPECT_EQ(f.Current(), "Idle");
}

TEST(Animator, EnablingAndReplacingTheControllerStartOver) {
    Fixture f;
    f.anim->Play("Walk");
    f.anim->SetEnabled(false);
    f.h.Step(10);
    f.anim->SetEnabled(true);
    EXPECT_EQ(f.Current(), "Idle");

    auto other = std::make_shared<AnimatorController>();
    other->states = {State("Helicopter", 3, {"Fly"})};
    f.anim->Play("Walk");
    f.anim->SetRuntimeAnimatorController(other);
    EXPECT_EQ(f.Current(), "Helicopter");
    EXPECT_TRUE(f.anim->HasState(0, Animator::StringToHash("Helicopter")));
    EXPECT_FALSE(f.anim->HasState(0, Animator::StringToHash("Walk")));

    // A disabled animator's time stands still.
    f.anim->SetEnabled(false);
    float before = f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
    f.h.Step(10);
    EXPECT_FLOAT_EQ(f.anim->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
}

TEST(Animator, ParametersAreStoredAndReadBack) {
    Fixture f;
    f.anim->SetBool("Armed", true);
    f.anim->SetFloat("Blend", 0.25f);
    f.anim->SetInteger("Variant", 3);
    EXPECT_TRUE(f.anim->GetBool("Armed"));
    EXPECT_FLOAT_EQ(f.anim->GetFloat("Blend"), 0.25f);
    EXPECT_EQ(f.anim->GetInteger("Variant"), 3);
    EXPECT_FALSE(f.anim->GetBool("Unset"));
}

TEST(Animator, ProceduralMotionMovesTheModelAndComesOff) {
    struct Row {
        const char* name;
        ProceduralMotion motion;
        float amplitude;
        float seconds;  // when to look, in a 1 s state
        bool loop;
        std::function<void(const Transform&)> check;
    };
    const Row rows[] = {
        {"sway rolls", ProceduralMotion::Sway, 10, 0.25f, true,
         [](const Transform& m) { EXPECT_NEAR(m.localEulerAngles().z, 10, 0.05f); }},
        {"bob rises", ProceduralMotion::Bob, 0.2f, 0.5f, true,
         [](const Transform& m) { EXPECT_NEAR(m.localPosition().y, 1 + 0.2f, 1e-4f); }},
        {"recoil kicks back", ProceduralMotion::Recoil, 0.1f, 0.2f, false,
         [](const Transform& m) { EXPECT_NEAR(m.localPosition().z, -0.1f, 1e-4f); }},
        {"fall lies flat", ProceduralMotion::Fall, 1, 1.5f, false,
         [](const Transform& m) { EXPECT_NEAR(Dot(m.forward(), kUp), -1, 1e-3f); }},
        {"pulse grows", ProceduralMotion::ScalePulse, 0.5f, 0.5f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), {1.5f, 1.5f, 1.5f}, 1e-4f);
         }},
        // A panel arriving: from 0.8 of its size, most of the way by half time.
        {"pop in starts small", ProceduralMotion::PopIn, 0.2f, 0.01f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), Vec3(1, 1, 1) * (1 - 0.2f * 0.99f * 0.99f), 1e-4f);
         }},
        {"pop in eases out", ProceduralMotion::PopIn, 0.2f, 0.5f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), {0.95f, 0.95f, 0.95f}, 1e-4f);
         }},
        {"pop in rests at full size", ProceduralMotion::PopIn, 0.2f, 1.5f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), {1, 1, 1}, 1e-4f);
         }},
        // A panel leaving: slow at first, held at 0.8 once the state ends.
        {"pop out eases in", ProceduralMotion::PopOut, 0.2f, 0.5f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), {0.95f, 0.95f, 0.95f}, 1e-4f);
         }},
        {"pop out holds small", ProceduralMotion::PopOut, 0.2f, 1.5f, false,
         [](const Transform& m) {
             ExpectNear(m.localScale(), {0.8f, 0.8f, 0.8f}, 1e-4f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto c = std::make_shared<AnimatorController>();
        c->states = {State("Still", 1, {}), State("Move", 1, {}, row.loop)};
        c->states[1].motion = row.motion;
        c->states[1].amplitude = row.amplitude;
        c->model = "Body";
        Harness h(0.01f);
        GameObject& root = h.Create("Enemy");
        GameObject& body = h.Create("Body", &root.transform());
        body.transform().SetLocalPosition({0, 1, 0});
        Animator& a = root.AddComponent<Animator>();
        a.SetRuntimeAnimatorController(c);
        a.Play("Move");
        h.Step(int(std::lround(row.seconds / 0.01f)));
        row.check(body.transform());
        EXPECT_EQ(root.transform().localPosition(), Vec3(0, 0, 0));  // only the model moves

        // Back to a still state: the model returns to where it was.
        a.Play("Still");
        h.Step();
        ExpectNear(body.transform().localPosition(), {0, 1, 0}, 1e-5f);
        ExpectNear(body.transform().localScale(), {1, 1, 1}, 1e-5f);
        EXPECT_LT(Angle(body.transform().localRotation(), QuatIdentity()), 0.05f);
    }
}

TEST(Animator, MotionAddsToWhatOthersDoAndDisablingTakesItOff) {
    auto c = EnemyController();
    c->states[0].motion = ProceduralMotion::Bob;
    c->states[0].amplitude = 0.5f;
    Fixture f(c);
    f.h.Step(50);  // half of Idle: at the top of the bob
    ExpectNear(f.go->transform().localPosition(), {0, 0.5f, 0}, 1e-4f);
    // Something else moves the object (a walk tween): the bob rides on top.
    f.go->transform().SetLocalPosition(f.go->transform().localPosition() + Vec3(3, 0, 0));
    f.h.Step(50);  // bob back at 0
    ExpectNear(f.go->transform().localPosition(), {3, 0, 0}, 1e-4f);
    f.h.Step(50);
    ExpectNear(f.go->transform().localPosition(), {3, 0.5f, 0}, 1e-4f);
    f.anim->SetEnabled(false);
    ExpectNear(f.go->transform().localPosition(), {3, 0, 0}, 1e-4f);
}

TEST(Animator, CrossFadeBlendsTheMotion) {
    auto c = EnemyController();
    c->states[2].motion = ProceduralMotion::Bob;  // Walk, 1 s
    c->states[2].amplitude = 1;
    Fixture f(c);
    f.anim->CrossFadeInFixedTime("Walk", 1);
    f.h.Step(25);  // Walk at the top of its bob (1), the fade half way: 0.5
    EXPECT_NEAR(f.go->transform().localPosition().y, 0.5f, 1e-3f);
    f.h.Step(25);  // fade done, Walk back at the bottom
    EXPECT_EQ(f.Current(), "Walk");
    EXPECT_NEAR(f.go->transform().localPosition().y, 0, 1e-3f);
}
