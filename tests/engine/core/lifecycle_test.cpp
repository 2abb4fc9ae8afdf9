// tests/engine/core/lifecycle_test.cpp
// Callback order for spawn, activate, disable and destroy. Each row: the
// actions, then the expected callback log. Add a row, not a test.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "tests/engine/core/recorder.h"

using namespace rs;
using rs::test::CallLog;
using rs::test::Recorder;

RS_COMPONENT(Recorder, "TestRecorder") { t.field("label", &Recorder::label); }
RS_COMPONENT(rs::test::Quiet, "TestQuiet") {}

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

struct Row {
    const char* name;
    std::function<void(Harness&)> act;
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
        {"disabling a component",
         [](Harness& h) {
             GameObject& g = h.Create("G");
             auto& r = g.AddComponent<Recorder>();
             r.SetEnabled(false);
             h.Step();
             r.SetEnabled(true);
             h.Step();
         },
         {"G.Awake", "G.OnEnable", "G.OnDisable", "G.OnEnable", "G.Start"}},
        {"destroy runs at the end of the frame",
         [](Harness& h) {
             GameObject& copy = h.scene().Instantiate(MakeTree(h.scene()));
             h.Step();
             CallLog().clear();
             h.scene().Destroy(copy);
             CallLog().push_back(copy.alive() ? "still alive" : "gone");
             h.Step();
         },
         {"still alive", "Root.OnDisable", "Kid.OnDisable", "Root.OnDestroy", "Kid.OnDestroy"}},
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
    EXPECT_EQ(CallLog().back(), "G.Start");
}

TEST(Lifecycle, DestroyAfterAGameTimeDelay) {
    Harness h(0.1f);
    GameObject& g = h.Create("G");
    Ref<GameObject> ref(&g);
    Time::SetTimeScale(0.5f);
    h.scene().Destroy(g, 1.0f);  // 1 s of game time = 2 s of real time
    h.Step(19);
    EXPECT_TRUE(ref);
    h.Step(1);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, ReferencesReadEmptyAfterDestruction) {
    Harness h;
    GameObject& g = h.Create("G");
    Ref<Recorder> rc(&g.AddComponent<Recorder>());
    Ref<Transform> rt(&g.transform());
    h.scene().Destroy(g);
    EXPECT_TRUE(rc);  // until the end of the frame
    h.Step();
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rt);
    EXPECT_EQ(rc.get(), nullptr);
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
    EXPECT_EQ(CallbackMaskOf<Recorder>(), static_cast<uint32_t>(kCbUpdate));
}

TEST(Lifecycle, LookupsOnObjectChildrenAndParents) {
    Harness h;
    GameObject& root = h.Create("Root");
    GameObject& mid = h.Create("Mid", &root.transform());
    GameObject& leaf = h.Create("Leaf", &mid.transform());
    auto& r = leaf.AddComponent<Recorder>();
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r);
    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &r);
    EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &r);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 1u);
    EXPECT_EQ(h.scene().FindFirstActive<Recorder>(), nullptr);
    mid.SetActive(true);
    EXPECT_EQ(h.scene().FindFirstActive<Recorder>(), &r);
    EXPECT_EQ(h.scene().Find("Leaf"), &leaf);
    EXPECT_EQ(h.scene().Find("Root/Mid/Leaf"), &leaf);
}
