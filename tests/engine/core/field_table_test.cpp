// tests/engine/core/field_table_test.cpp
// The field table: registered types describe their fields with defaults,
// bases share their fields, and bound calls invoke registered operations.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
enum class Mode { Slow = 0, Fast = 2 };
struct Base : Component {
    int count = 3;
    std::string label = "x";
};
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

RS_ENUM(Mode, "TestMode", {"Slow", 0}, {"Fast", 2});
RS_COMPONENT(Base, "TestBase") { t.field("count", &Base::count).field("label", &Base::label); }
RS_COMPONENT(Derived, "TestDerived") {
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
    EXPECT_EQ(d["operations"][1]["arg"], "object");
    EXPECT_EQ(TypeKey<Derived>::info, t);
}

TEST(FieldTable, BoundCallsInvokeOperationsWithTheirArgument) {
    Harness h;
    GameObject& g = h.Create("Target");
    auto& d = g.AddComponent<Derived>();
    GameObject& pack = h.Create("Pack");
    BoundCalls calls;
    calls.Add(g, "Hit", 2.5f);
    calls.Add(g, "Take", Ref<GameObject>(&pack));
    calls.Add(g, "Ping");
    calls.Add(g, "Toggle", true);
    calls.Add(g, "Named", std::string("hello"));
    calls.Invoke();
    EXPECT_FLOAT_EQ(d.hit, 1102.5f);
    EXPECT_EQ(d.label, "hello");
    EXPECT_EQ(d.got.get(), &pack.transform());
    BoundCalls bad;
    bad.Add(g, "Nope");
    EXPECT_THROW(bad.Invoke(), std::runtime_error);
}
