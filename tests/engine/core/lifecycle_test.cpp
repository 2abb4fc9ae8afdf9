// tests/engine/core/lifecycle_test.cpp
// Callback order for spawn, activate, disable and destroy. Each row: the
// actions, then the expected callback log. Add a row, not a test.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/lifecycle.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "tests/engine/core/recorder.h"

using namespace rs;
using rs::test::CallLog;
using rs::test::Recorder;
using rs::test::Scripted;

RS_COMPONENT(Recorder, "TestRecorder") { t.field("label", &Recorder::label); }
RS_COMPONENT(rs::test::Quiet, "TestQuiet") {}
RS_COMPONENT(rs::test::Scripted, "TestScripted") { t.field("label", &rs::test::Scripted::label); }

namespace {

// A template-like detached tree: Root(Recorder) with child Kid(Recorder).
GameObject& MakeTree(Scene& s, bool rootActive = true, bool kidActive = true) {
    GameObject& root = s.CreateDetached("Root");
    root.AddComponent<Recorder>().label = "Root";
    root.SetActive(rootActive);
    GameObject& kid = s.CreateDetached("Kid");
    kid.AddComponent<Recorder>().label = "Kid";
    kid.SetActive(kidActive);
    kid.transform().SetParent(&root.transform());
    return root;
}

// Puts a marker among the callback entries, so a row can show on which side of an action a
// callback ran.
void Note(std::string s) { CallLog().push_back(std::move(s)); }

struct Row {
    const char* name;
    std::function<void(Harness&)> act;
    // A row passes when these are the first entries of the log. Entries after them are not
    // compared.
    std::vector<std::string> expected;
};

}  // namespace

TEST(Lifecycle, OrderTable) {
    std::vector<Row> rows = {
        {"spawned active tree wakes before Instantiate returns, parents first",
         [](Harness& h) {
             GameObject& proto = MakeTree(h.scene());
             h.scene().Instantiate(proto);
             CallLog().push_back("returned");
             h.Step();
         },
         {"Root.Awake", "Root.OnEnable", "Kid.Awake", "Kid.OnEnable", "returned", "Root.Start", "Kid.Start"}},
        {"inactive child wakes only when activated",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene(), true, false));
             h.Step();
             CallLog().push_back("activate");
             copy.transform().GetChild(0)->gameObject().SetActive(true);
             h.Step();
         },
         {"Root.Awake", "Root.OnEnable", "Root.Start", "activate", "Kid.Awake", "Kid.OnEnable", "Kid.Start"}},
        {"inactive root spawned, activated later",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene(), false));
             h.Step();
             CallLog().push_back("activate");
             copy.SetActive(true);
             CallLog().push_back("activated");
             h.Step();
         },
         {"activate", "Root.Awake", "Root.OnEnable", "Kid.Awake", "Kid.OnEnable", "activated", "Root.Start",
          "Kid.Start"}},
        {"deactivate and reactivate cascade",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene()));
             h.Step();
             CallLog().clear();
             copy.SetActive(false);
             copy.SetActive(true);
         },
         {"Root.OnDisable", "Kid.OnDisable", "Root.OnEnable", "Kid.OnEnable"}},
        {"a self-contained tree turned off and on: the callbacks SetActive gives, in its order",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene(), false));
             GameObject& kid = copy.transform().GetChild(0)->gameObject();
             Lifecycle::SetActiveSelfContained(copy, true);  // first activation: Awake, then OnEnable
             h.Step();
             Lifecycle::SetActiveSelfContained(copy, false);
             Lifecycle::SetActiveSelfContained(copy, false);  // already off: nothing
             Note(std::string("off, kid ") + (kid.activeInHierarchy() ? "active" : "inactive"));
             kid.GetComponent<Recorder>()->SetEnabled(false);
             Lifecycle::SetActiveSelfContained(copy, true);  // a disabled component stays quiet
             Note(std::string("on, kid ") + (kid.activeInHierarchy() ? "active" : "inactive"));
             kid.SetActive(false);
             Lifecycle::SetActiveSelfContained(copy, false);
             Lifecycle::SetActiveSelfContained(copy, true);  // an inactive child stays asleep
         },
         {"Root.Awake", "Root.OnEnable", "Kid.Awake", "Kid.OnEnable", "Root.Start", "Kid.Start", "Root.OnDisable",
          "Kid.OnDisable", "off, kid inactive", "Root.OnEnable", "on, kid active", "Root.OnDisable",
          "Root.OnEnable"}},
        {"disabling a component: no Start and no Update until enabled again",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             auto& r = g.AddComponent<Recorder>();
             h.Step();
             r.SetEnabled(false);
             h.Step(2);
             Note("updates " + std::to_string(r.updates));
             r.SetEnabled(true);
             h.Step();
             Note("updates " + std::to_string(r.updates));
             GameObject& late = h.Create("L");
             auto& l = late.AddComponent<Recorder>();
             l.SetEnabled(false);
             h.Step();
             l.SetEnabled(true);
             h.Step();
         },
         {"G.Awake", "G.OnEnable", "G.Start", "G.OnDisable", "updates 1", "G.OnEnable", "updates 2", "L.Awake",
          "L.OnEnable", "L.OnDisable", "L.OnEnable", "L.Start"}},
        {"reactivating an object leaves its disabled components disabled",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             auto& r = g.AddComponent<Recorder>();
             h.Step();
             r.SetEnabled(false);
             g.SetActive(false);
             g.SetActive(true);
             h.Step(2);
             Note("updates " + std::to_string(r.updates) + (r.enabled() ? " enabled" : " disabled"));
         },
         {"G.Awake", "G.OnEnable", "G.Start", "G.OnDisable", "updates 1 disabled"}},
        {"a frame: Update, then routines, then LateUpdate",
         [](Harness& h) {
             auto& s = h.Create("S").AddComponent<Scripted>();
             h.Step();
             s.StartCoroutine(s.FrameWaits(2));
             h.Step(2);
         },
         {"S.Awake", "S.OnEnable", "S.Start", "S.Update", "S.LateUpdate", "S.routine@1", "S.Update",
          "S.routine@2", "S.LateUpdate", "S.Update", "S.routine@3", "S.LateUpdate"}},
        {"a routine started in Update or Start waits a whole frame",
         [](Harness& h) {
             auto& s = h.Create("S").AddComponent<Scripted>();
             s.onStart = [](Scripted& c) { c.StartCoroutine(c.FrameWaits(1)); };
             s.onUpdate = [](Scripted& c) {
                 if (Time::frameCount() == 2) c.StartCoroutine(c.FrameWaits(1));
             };
             h.Step(3);
         },
         {"S.Awake", "S.OnEnable", "S.Start", "S.routine@1", "S.Update", "S.LateUpdate", "S.Update",
          "S.routine@2", "S.routine@2", "S.LateUpdate", "S.Update", "S.routine@3", "S.LateUpdate"}},
        {"a component enabled during another's Update starts before its first LateUpdate",
         [](Harness& h) {
             struct Enabler : Component {
                 Ref<Scripted> target;
                 void Update() override {
                     if (target && !target->enabled()) target->SetEnabled(true);
                 }
             };
             auto& a = h.Create("A").AddComponent<Recorder>();
             auto& b = h.Create("B").AddComponent<Scripted>();
             b.SetEnabled(false);
             a.gameObject().AddComponent<Enabler>().target = &b;
             h.Step(2);
         },
         {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "B.OnDisable", "A.Start", "B.OnEnable", "B.Start",
          "B.Update", "B.LateUpdate"}},
        // Changes made from inside callbacks.
        {"spawning from OnEnable: the copy wakes inside the call, starts with the frame",
         [](Harness& h) {
             GameObject* proto = &MakeTree(h.scene());
             auto& s = h.Create("S").AddComponent<Scripted>();
             s.gameObject().SetActive(false);
             s.onEnable = [proto](Scripted& c) { c.gameObject().scene()->Instantiate(*proto); };
             s.gameObject().SetActive(true);
             h.Step();
         },
         {"S.Awake", "S.OnEnable", "S.OnDisable", "S.OnEnable", "Root.Awake", "Root.OnEnable", "Kid.Awake",
          "Kid.OnEnable", "S.Start", "Root.Start", "Kid.Start"}},
        {"destroying a sibling from Update: it finishes the frame, then goes",
         [](Harness& h) {
             auto& a = h.Create("A").AddComponent<Scripted>();
             auto& b = h.Create("B").AddComponent<Scripted>();
             GameObject* target = &b.gameObject();
             a.onUpdate = [target](Scripted& c) {
                 if (Time::frameCount() == 1) c.gameObject().scene()->Destroy(*target);
             };
             h.Step(2);
         },
         {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start", "A.Update", "B.Update",
          "A.LateUpdate", "B.LateUpdate", "B.OnDisable", "B.OnDestroy", "A.Update", "A.LateUpdate"}},
        {"deactivating the parent from a child's OnDisable",
         [](Harness& h) {
             GameObject& p = h.Create("P");
             p.AddComponent<Scripted>();
             auto& c1 = h.Create("C1", &p.transform()).AddComponent<Scripted>();
             h.Create("C2", &p.transform()).AddComponent<Scripted>();
             GameObject* parent = &p;
             c1.onDisable = [parent](Scripted&) { parent->SetActive(false); };
             CallLog().clear();
             c1.gameObject().SetActive(false);
             Note("P " + std::string(p.activeInHierarchy() ? "active" : "inactive"));
             p.SetActive(true);
         },
         {"C1.OnDisable", "P.OnDisable", "C2.OnDisable", "P inactive", "P.OnEnable", "C2.OnEnable"}},
        {"a child reparented out during its parent's activation walk: its siblings still wake",
         [](Harness& h) {
             GameObject& p = h.Create("P");
             p.SetActive(false);
             auto& k1 = h.Create("K1", &p.transform()).AddComponent<Scripted>();
             h.Create("K2", &p.transform()).AddComponent<Scripted>();
             h.Create("K3", &p.transform()).AddComponent<Scripted>();
             k1.onEnable = [](Scripted& c) { c.transform().SetParent(nullptr); };
             p.SetActive(true);
             Note(std::to_string(p.transform().childCount()) + " children");
         },
         {"K1.Awake", "K1.OnEnable", "K2.Awake", "K2.OnEnable", "K3.Awake", "K3.OnEnable", "2 children"}},
        {"a component added from Awake wakes after the one adding it",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             g.SetActive(false);
             auto& a = g.AddComponent<Scripted>();
             a.label = "A";
             a.onAwake = [](Scripted& c) { c.gameObject().AddComponent<Scripted>(); };
             g.SetActive(true);
         },
         {"A.Awake", "G.Awake", "G.OnEnable", "A.OnEnable"}},
        {"destroying one component of a live object: it is disabled, then destroyed; the object goes on",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             auto& a = g.AddComponent<Recorder>();
             a.label = "A";
             g.AddComponent<Recorder>().label = "B";
             h.Step();
             CallLog().clear();
             h.scene().Destroy(a);
             Note("requested");
             h.Step();
             Note(std::string(g.activeInHierarchy() ? "G active, " : "G inactive, ") +
                  std::to_string(g.GetComponents<Recorder>().size()) + " recorder");
             g.SetActive(false);
         },
         {"requested", "A.OnDisable", "A.OnDestroy", "G active, 1 recorder", "B.OnDisable"}},
        {"destroyed twice in a frame, with a delay of 0 too: destroyed once, at the frame's end",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             g.AddComponent<Recorder>();
             h.Step();
             CallLog().clear();
             h.scene().Destroy(g);
             h.scene().Destroy(g);
             h.scene().Destroy(g, 0);
             Note("requested");
             h.Step();
             Note("stepped");
             h.Step();
         },
         {"requested", "G.OnDisable", "G.OnDestroy", "stepped"}},
        {"deactivating a parent whose child is already inactive: nothing for the child, then or on return",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene()));
             GameObject& kid = copy.transform().GetChild(0)->gameObject();
             h.Step();
             CallLog().clear();
             kid.SetActive(false);
             Note("kid off");
             copy.SetActive(false);
             Note("root off");
             copy.SetActive(true);
             Note(std::string("root on, kid ") + (kid.activeInHierarchy() ? "active" : "inactive"));
             kid.SetActive(true);
         },
         {"Kid.OnDisable", "kid off", "Root.OnDisable", "root off", "Root.OnEnable", "root on, kid inactive",
          "Kid.OnEnable"}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        CallLog().clear();
        {
            Harness h;
            row.act(h);
        }
        // Teardown callbacks of the harness are not part of the row.
        std::vector<std::string> got = CallLog();
        EXPECT_TRUE(std::equal(row.expected.begin(), row.expected.end(), got.begin(),
                               [](auto& a, auto& b) { return a == b; }) &&
                    got.size() >= row.expected.size())
            << ::testing::PrintToString(got);
    }
}

TEST(Lifecycle, StartRunsBeforeTheFirstUpdate) {
    Harness h;
    GameObject& g = h.Create("G");
    auto& r = g.AddComponent<Recorder>();
    EXPECT_EQ(r.updates, 0);
    h.Step();
    EXPECT_EQ(r.updates, 1);
    // Recorder counts its updates without logging them, so Start is still the last entry after a
    // full frame. Earlier tests may have left entries in the log, hence the look at the back only.
    EXPECT_EQ(CallLog().back(), "G.Start");
}

TEST(Lifecycle, DestroyAfterAGameTimeDelay) {
    struct Case {
        const char* name;
        float dt, timeScale, delay;
        int frames;  // the frame the object goes in
    } cases[] = {
        // 1 s of game time = 2 s of real time.
        {"half time scale", 0.05f, 0.5f, 1.0f, 40},
        // 0.1 s frames advance the game by the 1/15 s cap, halved: 30 frames.
        {"half time scale, frames past the cap", 0.1f, 0.5f, 1.0f, 30},
        // Fifty 0.02 s frames sum to just below 1 s in floats: still due on frame 50.
        {"due on a frame whose float sum falls short", 0.02f, 1.0f, 1.0f, 50},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.dt);
        GameObject& g = h.Create("G");
        Ref<GameObject> ref(&g);
        Time::SetTimeScale(c.timeScale);
        h.scene().Destroy(g, c.delay);
        h.Step(c.frames - 1);
        EXPECT_TRUE(ref);
        h.Step(1);
        EXPECT_FALSE(ref);
    }
}

TEST(Lifecycle, ReferencesReadEmptyAfterDestruction) {
    Harness h;
    GameObject& g = h.Create("G");
    // Both the added component and the built-in transform are watched, as each must read empty
    // once the object goes.
    Ref<Recorder> rc(&g.AddComponent<Recorder>());
    Ref<Transform> rt(&g.transform());
    h.scene().Destroy(g);
    EXPECT_TRUE(rc);  // until the end of the frame
    h.Step();
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rt);
    EXPECT_EQ(rc.get(), nullptr);
    // Asking for the pointer gives null, while going through the arrow throws.
    EXPECT_THROW(rc->label, MissingReferenceError);
}

TEST(Lifecycle, OneFailingUpdateLeavesTheOthersRunning) {
    Harness h;
    auto& a = h.Create("A").AddComponent<Recorder>();
    auto& b = h.Create("B").AddComponent<Recorder>();
    auto& c = h.Create("C").AddComponent<Recorder>();
    b.failInUpdate = true;
    h.Step(3);
    EXPECT_EQ(a.updates, 3);
    // The failing component is neither disabled nor skipped later: it counts all three frames and
    // logs one error line in each.
    EXPECT_EQ(b.updates, 3);
    EXPECT_EQ(c.updates, 3);
    auto errors = h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Update failed in TestRecorder on 'B': boom");
}

TEST(Lifecycle, MissingReferenceFailsOneCallbackWithAnErrorLine) {
    struct User : Component {
        Ref<Transform> target;
        int reached = 0;
        void Update() override {
            // The target is never set, so the arrow throws here and the counter below stays at 0.
            // The scene catches it and logs it, and the step returns normally.
            target->SetPosition(Vec3(1));
            ++reached;
        }
    };
    Harness h;
    auto& u = h.Create("User").AddComponent<User>();
    h.Step();
    EXPECT_EQ(u.reached, 0);
    ASSERT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
    EXPECT_NE(h.log().Lines(LogLevel::Error)[0].find("missing reference"), std::string::npos);
}

TEST(Lifecycle, ComponentsWithoutPerFrameCallbacksAreNotTracked) {
    EXPECT_EQ(CallbackMaskOf<rs::test::Quiet>(), 0u);
    // Recorder also handles Awake, OnEnable and Start, but the mask holds only what has to be
    // called every frame.
    EXPECT_EQ(CallbackMaskOf<Recorder>(), static_cast<uint32_t>(kCbUpdate));
}

TEST(Lifecycle, LookupsOnObjectChildrenAndParents) {
    Harness h;
    GameObject& root = h.Create("Root");
    GameObject& mid = h.Create("Mid", &root.transform());
    GameObject& leaf = h.Create("Leaf", &mid.transform());
    auto& r = leaf.AddComponent<Recorder>();
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r);
    // The search upwards begins with the object itself, as the one downwards from the root passes
    // through Mid to reach Leaf. Plain GetComponent looks at the one object only.
    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &r);
    EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);
    // Leaf's own flag is untouched, but an inactive ancestor is enough to hide it from lookups
    // that do not ask for inactive objects.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &r);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 1u);
    EXPECT_EQ(h.scene().FindFirstActive<Recorder>(), nullptr);
    mid.SetActive(true);
    EXPECT_EQ(h.scene().FindFirstActive<Recorder>(), &r);
    EXPECT_EQ(h.scene().Find("Leaf"), &leaf);
    // A path names each level from the root down; a bare name finds an object at any depth.
    EXPECT_EQ(h.scene().Find("Root/Mid/Leaf"), &leaf);
}
