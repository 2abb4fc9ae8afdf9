// tests/engine/core/field_table_test.cpp
// The field table: registered types describe their fields with defaults
// and editor attributes, bases share their fields, smallest values raise
// what files give, and bound calls invoke registered operations.
#include <gtest/gtest.h>

#include "engine/core/reflect_json.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
// The values skip 1, so a value cannot serve as its position in the list of names.
enum class Mode { Slow = 0, Fast = 2 };
struct Base : Component {
    int count = 3;
    std::string label = "x";
};
// Only mode is registered as a field of this type; hit and got are plain members that the
// operations change so a test can see the calls. Describing the type thus gives count, label and
// mode.
struct Derived : Base {
    Mode mode = Mode::Fast;
    float hit = 0;
    Ref<Transform> got;
    void Hit(float v) { hit += v; }
    void Take(Transform* t) { got = t; }
    void Ping() { hit += 100; }
    void Toggle(bool on) { hit += on ? 1000 : -1000; }
    void Named(const std::string& n) { label = n; }
};
}  // namespace

namespace {
// A shooter's editor values: grouped under headings, one with a help text,
// one the editor never offers, two with a smallest value.
struct Burst : Component {
    float MaxHealth = 0;
    int burstSize = 1;
    float rate = 0.5f;
    bool Dead = false;
    // This pair of accessors backs the burstSize property, so loading that field goes through the
    // setter instead of writing the member directly.
    int BurstSize() const { return burstSize; }
    void SetBurstSize(int v) { burstSize = v; }
};
// Reads fields from JSON with no objects, templates or assets around.
struct NoContext : LoadContext {
    GameObject* ResolveObject(const std::string&) override { return nullptr; }
    GameObject* LoadTemplate(const std::string&) override { return nullptr; }
    std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
};
}  // namespace

RS_COMPONENT(Burst, "TestBurst") {
    // Attributes apply to the field or property named just before them, so "Stats" belongs to
    // MaxHealth and "Weapon" to burstSize. Moving an attribute in the chain moves it to another
    // field.
    t.field("MaxHealth", &Burst::MaxHealth)
        .header("Stats")
        .property<int>(
            "burstSize", [](const Burst& b) { return b.BurstSize(); },
            [](Burst& b, int v) { b.SetBurstSize(v); })
        .header("Weapon")
        .min(1)
        .tooltip("Shots per burst")
        .field("rate", &Burst::rate)
        .min(0.1)
        .field("Dead", &Burst::Dead)
        .hidden();
}

RS_ENUM(Mode, "TestMode", {"Slow", 0}, {"Fast", 2});
RS_COMPONENT(Base, "TestBase") { t.field("count", &Base::count).field("label", &Base::label); }
RS_COMPONENT(Derived, "TestDerived") {
    // Inheriting first puts the base's count and label ahead of mode, which is why the tests find
    // mode at index 2.
    t.inherit("TestBase").field("mode", &Derived::mode).operation("Hit", &Derived::Hit).operation("Take", &Derived::Take)
        .operation("Ping", &Derived::Ping).operation("Toggle", &Derived::Toggle).operation("Named", &Derived::Named);
}

TEST(FieldTable, DescribesFieldsWithDefaultsAndBases) {
    const TypeInfo* t = TypeRegistry::Get().Find("TestDerived");
    ASSERT_NE(t, nullptr);
    Json d = t->Describe();
    ASSERT_EQ(d["fields"].size(), 3u);
    EXPECT_EQ(d["fields"][0]["name"], "count");
    EXPECT_EQ(d["fields"][0]["default"], 3);
    EXPECT_EQ(d["fields"][2]["default"], "Fast");
    EXPECT_EQ(d["fields"][2]["type"]["enum"], "TestMode");
    EXPECT_EQ(d["operations"][0]["arg"], "float");
    // Take accepts a Transform pointer, yet its argument is described as "object", because the
    // caller supplies a game object.
    EXPECT_EQ(d["operations"][1]["arg"], "object");
    EXPECT_EQ(TypeKey<Derived>::info, t);
}

TEST(FieldTable, BoundCallsInvokeOperationsWithTheirArgument) {
    Harness h;
    GameObject& g = h.Create("Target");
    auto& d = g.AddComponent<Derived>();
    GameObject& pack = h.Create("Pack");
    BoundCalls calls;
    // The calls add up in hit: 2.5 from Hit, 100 from Ping and 1000 from Toggle(true) give 1102.5.
    // Named and Take leave it alone and are checked through label and got.
    calls.Add(g, "Hit", 2.5f);
    calls.Add(g, "Take", Ref<GameObject>(&pack));
    calls.Add(g, "Ping");
    calls.Add(g, "Toggle", true);
    calls.Add(g, "Named", std::string("hello"));
    calls.Invoke();
    EXPECT_FLOAT_EQ(d.hit, 1102.5f);
    EXPECT_EQ(d.label, "hello");
    // The call was bound to the pack's game object, and the operation received that object's
    // transform.
    EXPECT_EQ(d.got.get(), &pack.transform());
    BoundCalls bad;
    // Adding a call to an unknown operation is accepted; the error comes when the calls are
    // invoked.
    bad.Add(g, "Nope");
    EXPECT_THROW(bad.Invoke(), std::runtime_error);
}

TEST(FieldTable, EditorAttributesAreDescribedAndMinRaisesFileValues) {
    const TypeInfo* t = TypeRegistry::Get().Find("TestBurst");
    ASSERT_NE(t, nullptr);
    Json d = t->Describe();
    ASSERT_EQ(d["fields"].size(), 4u);
    const Json& health = d["fields"][0];
    const Json& size = d["fields"][1];
    EXPECT_EQ(health["header"], "Stats");
    EXPECT_FALSE(health.contains("hidden"));
    EXPECT_FALSE(health.contains("min"));
    EXPECT_EQ(size["header"], "Weapon");
    EXPECT_EQ(size["tooltip"], "Shots per burst");
    EXPECT_EQ(size["min"], 1.0);
    EXPECT_EQ(size["default"], 1);
    EXPECT_EQ(d["fields"][3]["hidden"], true);

    // A file value below the smallest is raised to it; others are kept.
    // Hidden fields still read and write like any other.
    Harness h;
    Burst& b = h.Create("Shooter").AddComponent<Burst>();
    NoContext ctx;
    struct Row {
        const char* field;
        Json value;
    } rows[] = {{"burstSize", 0}, {"rate", 0.0}, {"MaxHealth", -5.0}, {"Dead", true}};
    // The loader takes an untyped pointer, which has to be made from the Object base, not from
    // Burst directly. burstSize goes from 0 to 1 and rate from 0 to 0.1, while MaxHealth has no
    // smallest value and keeps -5.
    for (const Row& r : rows) t->FindField(r.field)->load(detail::ToVoid<Object>(&b), r.value, ctx);
    EXPECT_EQ(b.burstSize, 1);
    EXPECT_FLOAT_EQ(b.rate, 0.1f);
    EXPECT_FLOAT_EQ(b.MaxHealth, -5);
    EXPECT_TRUE(b.Dead);
    t->FindField("burstSize")->load(detail::ToVoid<Object>(&b), 4, ctx);
    EXPECT_EQ(b.burstSize, 4);
}

TEST(FieldTable, MisplacedAttributesAreProgrammingErrors) {
    // A local TypeInfo keeps this deliberately wrong description apart from the TestBurst entry
    // the other test looks up.
    TypeInfo info;
    info.name = "Misplaced";
    TypeBuilder<Burst> t(info);
    // No field has been added yet, so the heading has nothing to attach to.
    EXPECT_THROW(t.header("Stats"), std::logic_error);
    t.field("Dead", &Burst::Dead);
    // Here a field does precede the attribute, but it is a boolean, and a smallest value is
    // refused for it.
    EXPECT_THROW(t.min(1), std::logic_error);
}
