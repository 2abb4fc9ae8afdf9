// tests/engine/core/scene_test.cpp
// Transforms (world caching, parenting with and without keeping the world
// placement, detaching children), spawning copies with references remapped
// and with or without keeping the world placement, and objects kept across
// scene clears.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
struct Pointer : Component {
    Ref<Transform> inside;
    Ref<GameObject> outside;
    std::vector<Ref<Transform>> list;
    float value = 0;
};
// A record holding a reference, kept in a list.
struct Hook {
    Ref<Transform> at;
    int weight = 0;
};
// References inside records, bound calls and their arguments, and a value
// reached only through a property.
struct Holder : Component {
    std::vector<Hook> hooks;
    BoundCalls onHit;
    float Scale() const { return scale_; }
    void SetScale(float s) { scale_ = s; }

private:
    float scale_ = 1;
};
}  // namespace

RS_COMPONENT(Pointer, "TestPointer") {
    t.field("inside", &Pointer::inside).field("outside", &Pointer::outside).field("list", &Pointer::list).field("value", &Pointer::value);
}
RS_RECORD(Hook, "TestHook") { t.field("at", &Hook::at).field("weight", &Hook::weight); }
RS_COMPONENT(Holder, "TestHolder") {
    t.field("hooks", &Holder::hooks)
        .field("onHit", &Holder::onHit)
        .property<float>("scale", [](const Holder& h) { return h.Scale(); }, [](Holder& h, float s) { h.SetScale(s); });
}

// The tolerance is absolute and per axis: it absorbs the tiny residue a 90 degree turn leaves
// where a zero is expected. It suits small coordinates only, since neighbouring floats near 2048
// already lie further apart than 1e-4.
static void ExpectVec(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transforms, WorldValuesFollowTheParent) {
    Harness h;
    GameObject& p = h.Create("P");
    GameObject& c = h.Create("C", &p.transform());
    c.transform().SetLocalPosition({0, 0, 1});
    ExpectVec(c.transform().position(), {0, 0, 1});
    // The child's world position was read just before this move, so a cached value that is not
    // refreshed would still give {0, 0, 1} below.
    p.transform().SetPosition({5, 0, 0});
    p.transform().SetRotation(Euler(0, 90, 0));
    ExpectVec(c.transform().position(), {6, 0, 0});  // its forward offset now points +X
    ExpectVec(c.transform().forward(), kRight);
    p.transform().SetLocalScale({2, 2, 2});
    // The parent's scale stretches the child's offset of 1 to 2 along +X, so 5 + 2 = 7.
    ExpectVec(c.transform().position(), {7, 0, 0});
    ExpectVec(c.transform().InverseTransformPoint({7, 0, 0}), {0, 0, 0});
    // A direction is turned but not scaled: the parent's scale of 2 must not lengthen the result.
    ExpectVec(p.transform().TransformDirection(kForward), kRight);
}

// A world rotation set under a turned parent is the child's world rotation,
// whatever the parent's turn. Turns about one axis commute and would hide a
// product taken in the wrong order, so the parent is also tilted about X.
TEST(Transforms, SetRotationUnderATurnedParent) {
    struct Case {
        const char* name;
        Vec3 parent;  // Euler degrees
        Vec3 world;
    };
    const Case cases[] = {
        {"parent and child turned about Y", {0, 90, 0}, {0, 30, 0}},
        {"parent tilted 90 about X, child turned about Y", {90, 0, 0}, {0, 30, 0}},
        {"parent tilted 90 about X, child rolled about Z", {90, 0, 0}, {0, 0, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        GameObject& p = h.Create("P");
        p.transform().SetRotation(Euler(c.parent));
        GameObject& child = h.Create("C", &p.transform());
        Quat q = Euler(c.world);
        child.transform().SetRotation(q);
        ExpectVec(child.transform().forward(), q * kForward);
        // Forward alone cannot show a roll about itself. In the third row the 45 degree turn about
        // Z leaves forward unchanged, and only up reveals it.
        ExpectVec(child.transform().up(), q * kUp);
        // Rebuilds the world rotation as parent times local, in that order. In the first row the
        // local turn must be 30 - 90 = -60 degrees about Y.
        ExpectVec(p.transform().rotation() * child.transform().localRotation() * kForward, q * kForward);
    }
}

TEST(Transforms, ReparentingKeepsWorldOrLocal) {
    Harness h;
    GameObject& a = h.Create("A");
    a.transform().SetPosition({10, 0, 0});
    GameObject& b = h.Create("B");
    b.transform().SetPosition({1, 2, 3});
    // Passing true keeps the world position, so the local x becomes 1 - 10 = -9.
    b.transform().SetParent(&a.transform(), true);
    ExpectVec(b.transform().position(), {1, 2, 3});
    ExpectVec(b.transform().localPosition(), {-9, 2, 3});
    GameObject& c = h.Create("C");
    c.transform().SetPosition({1, 2, 3});
    // Passing false keeps the local values instead, so the world x becomes 10 + 1 = 11.
    c.transform().SetParent(&a.transform(), false);
    ExpectVec(c.transform().position(), {11, 2, 3});
    EXPECT_EQ(a.transform().childCount(), 2);
    EXPECT_EQ(a.transform().GetChild(1), &c.transform());
    // An index equal to the child count yields null rather than an error.
    EXPECT_EQ(a.transform().GetChild(2), nullptr);
    EXPECT_EQ(a.transform().Find("B"), &b.transform());
    // Both B and C leave the root list once they have a parent, which leaves A.
    EXPECT_EQ(h.scene().roots().size(), 1u);
}

TEST(Transforms, LookAt) {
    Harness h;
    GameObject& g = h.Create("G");
    g.transform().SetPosition({0, 0, 0});
    g.transform().LookAt(Vec3(0, 0, -10));
    ExpectVec(g.transform().forward(), {0, 0, -1});
    // The target lies directly behind, so a half turn about X would also face it, but upside down.
    // Checking up rules that out.
    ExpectVec(g.transform().up(), kUp);
}

TEST(Spawning, CopiesFieldsAndRemapsInnerReferences) {
    Harness h;
    GameObject& outside = h.Create("Outside");
    // A detached object is not active in the hierarchy, yet its copy is, as the last two checks
    // show.
    GameObject& proto = h.scene().CreateDetached("Proto");
    GameObject& child = h.scene().CreateDetached("Child");
    child.transform().SetParent(&proto.transform());
    child.transform().SetLocalPosition({0, 1, 0});
    auto& p = proto.AddComponent<Pointer>();
    p.inside = &child.transform();
    p.outside = &outside;
    // One entry points into the copied tree and one out of it, so remapping has to be decided per
    // element.
    p.list = {Ref<Transform>(&child.transform()), Ref<Transform>(&outside.transform())};
    p.value = 4.5f;

    GameObject& copy = h.scene().Instantiate(proto, Vec3(3, 0, 0), Euler(0, 90, 0));
    EXPECT_EQ(copy.name(), "Proto(Clone)");
    auto* cp = copy.GetComponent<Pointer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_FLOAT_EQ(cp->value, 4.5f);
    ASSERT_EQ(copy.transform().childCount(), 1);
    Transform* copyChild = copy.transform().GetChild(0);
    EXPECT_EQ(copyChild->gameObject().name(), "Child");
    EXPECT_EQ(cp->inside.get(), copyChild);
    EXPECT_EQ(cp->outside.get(), &outside);
    EXPECT_EQ(cp->list[0].get(), copyChild);
    EXPECT_EQ(cp->list[1].get(), &outside.transform());
    ExpectVec(copy.transform().position(), {3, 0, 0});
    // The child's offset lies along Y, the axis of the copy's turn, so the 90 degrees do not move
    // it: {3, 0 + 1, 0}.
    ExpectVec(copyChild->position(), {3, 1, 0});
    // The original is untouched.
    EXPECT_EQ(p.inside.get(), &child.transform());
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_FALSE(proto.activeInHierarchy());
}

TEST(Spawning, RemapsReferencesInRecordsAndBoundCallsAndCopiesProperties) {
    Harness h;
    GameObject& outside = h.Create("Outside");
    GameObject& proto = h.scene().CreateDetached("Proto");
    GameObject& child = h.scene().CreateDetached("Child");
    child.transform().SetParent(&proto.transform());
    auto& holder = proto.AddComponent<Holder>();
    holder.hooks = {{Ref<Transform>(&child.transform()), 2}, {Ref<Transform>(&outside.transform()), 3}};
    holder.onHit.Add(child, "Ping", Ref<GameObject>(&child));
    holder.onHit.Add(outside, "Ping", Ref<GameObject>(&outside));
    holder.SetScale(2.5f);

    GameObject& copy = h.scene().Instantiate(proto);
    auto* c = copy.GetComponent<Holder>();
    ASSERT_NE(c, nullptr);
    GameObject& copyChild = copy.transform().GetChild(0)->gameObject();
    ASSERT_EQ(c->hooks.size(), 2u);
    EXPECT_EQ(c->hooks[0].at.get(), &copyChild.transform());
    EXPECT_EQ(c->hooks[0].weight, 2);
    EXPECT_EQ(c->hooks[1].at.get(), &outside.transform());
    ASSERT_EQ(c->onHit.calls.size(), 2u);
    EXPECT_EQ(c->onHit.calls[0].target.get(), &copyChild);
    EXPECT_EQ(std::get<Ref<GameObject>>(c->onHit.calls[0].arg).get(), &copyChild);
    EXPECT_EQ(c->onHit.calls[1].target.get(), &outside);
    EXPECT_EQ(std::get<Ref<GameObject>>(c->onHit.calls[1].arg).get(), &outside);
    EXPECT_FLOAT_EQ(c->Scale(), 2.5f);
    // The original is untouched.
    EXPECT_EQ(holder.hooks[0].at.get(), &child.transform());
    EXPECT_EQ(holder.onHit.calls[0].target.get(), &child);
}

TEST(Spawning, UnderAParentKeepsLocalPlacement) {
    Harness h;
    GameObject& parent = h.Create("Parent");
    parent.transform().SetPosition({0, 10, 0});
    GameObject& proto = h.scene().CreateDetached("Thing");
    proto.transform().SetLocalPosition({1, 0, 0});
    // Without a flag, the original's position is taken as local to the parent: {0 + 1, 10 + 0, 0}.
    GameObject& copy = h.scene().Instantiate(proto, &parent.transform());
    ExpectVec(copy.transform().position(), {1, 10, 0});
    EXPECT_EQ(copy.transform().parent(), &parent.transform());
}

TEST(Spawning, UnderAParentKeepingTheWorldPlacement) {
    // The original sits in the world; the copy lands on it under a turned,
    // scaled parent, or takes the original's values as local ones.
    Harness h;
    GameObject& parent = h.Create("Parent");
    parent.transform().SetPosition({0, 10, 0});
    parent.transform().SetRotation(Euler(0, 90, 0));
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& original = h.Create("Face");
    original.transform().SetPosition({1, 2, 3});
    original.transform().SetRotation(Euler(0, 30, 0));
    original.transform().SetLocalScale({4, 4, 4});
    auto& inside = original.AddComponent<Pointer>();

    // Keeping the world placement means new local values: scale 4 / 2 = 2, turn 30 - 90 = -60
    // degrees about Y, and position {-1.5, -4, 0.5}.
    GameObject& kept = h.scene().Instantiate(original, &parent.transform(), true);
    EXPECT_EQ(kept.transform().parent(), &parent.transform());
    ExpectVec(kept.transform().position(), {1, 2, 3});
    // Compares by angle because a quaternion and its negation describe the same rotation.
    EXPECT_NEAR(Angle(kept.transform().rotation(), Euler(0, 30, 0)), 0, 1e-2f);
    ExpectVec(kept.transform().lossyScale(), {4, 4, 4});

    GameObject& local = h.scene().Instantiate(original, &parent.transform(), false);
    ExpectVec(local.transform().localPosition(), {1, 2, 3});
    ExpectVec(local.transform().localScale(), {4, 4, 4});

    // Given a component, Instantiate copies the object it sits on and returns the matching
    // component of the copy.
    Pointer& copy = h.scene().Instantiate(inside, &parent.transform(), true);
    EXPECT_NE(&copy, &inside);
    ExpectVec(copy.transform().position(), {1, 2, 3});
}

TEST(Transforms, DetachChildrenMakesRootsThatStayInPlace) {
    Harness h;
    GameObject& head = h.Create("Head");
    head.transform().SetPosition({0, 5, 0});
    GameObject& hair = h.Create("Hair", &head.transform());
    hair.transform().SetLocalPosition({0, 1, 0});
    GameObject& face = h.Create("Face", &head.transform());
    head.transform().DetachChildren();
    EXPECT_EQ(head.transform().childCount(), 0);
    EXPECT_EQ(hair.transform().parent(), nullptr);
    ExpectVec(hair.transform().position(), {0, 6, 0});
    ExpectVec(face.transform().position(), {0, 5, 0});
    ASSERT_EQ(h.scene().roots().size(), 3u);
    // Detached children join the roots after Head, in their former child order.
    EXPECT_EQ(h.scene().roots()[1], &hair);
    EXPECT_EQ(h.scene().roots()[2], &face);
    EXPECT_TRUE(hair.activeInHierarchy());
}

TEST(Scene, ClearKeepsPersistentObjects) {
    Harness h;
    GameObject& keep = h.Create("Keep");
    GameObject& kid = h.Create("Kid", &keep.transform());
    h.Create("Go");
    // The call is made on a child, yet its root Keep must survive as well, with Kid still beneath
    // it and not a second root.
    h.scene().DontDestroyOnLoad(kid);
    // Held as a Ref because the object is gone after Clear; the Ref then tests false, where a
    // plain reference would dangle.
    Ref<GameObject> goRef(h.scene().Find("Go"));
    h.scene().Clear();
    EXPECT_FALSE(goRef);
    EXPECT_EQ(h.scene().Find("Keep"), &keep);
    EXPECT_EQ(h.scene().roots().size(), 1u);
}

TEST(Scene, DestroyingAComponentRemovesOnlyIt) {
    Harness h;
    GameObject& g = h.Create("G");
    Ref<Pointer> p(&g.AddComponent<Pointer>());
    h.scene().Destroy(*p);
    // Destroy takes effect during a frame, not at the call, so one step must run before the
    // checks.
    h.Step();
    EXPECT_FALSE(p);
    EXPECT_TRUE(g.alive());
    EXPECT_EQ(g.GetComponent<Pointer>(), nullptr);
}
