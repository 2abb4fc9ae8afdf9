// tests/engine/core/field_copy_alloc_test.cpp
// Copying an object's fields, as spawning a copy does, allocates nothing for
// values held inline, properties included (they are read and written
// through a copy on the stack); a property value too large for that copy
// goes through the heap and still copies.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/reflect.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
struct Wide {
    std::array<float, 40> v{};
};
struct Shape : Component {
    float radius = 1;
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 c) { center_ = c; }
    std::string Label() const { return label_; }
    void SetLabel(std::string s) { label_ = std::move(s); }
    Vec3 center_{};
    std::string label_;
    Wide profile_;
};
}  // namespace

RS_RECORD(Wide, "TestWide") {}
RS_COMPONENT(Shape, "TestShape") {
    t.field("radius", &Shape::radius)
        .property<Vec3>("center", [](const Shape& s) { return s.Center(); }, [](Shape& s, Vec3 c) { s.SetCenter(c); })
        .property<std::string>(
            "label", [](const Shape& s) { return s.Label(); }, [](Shape& s, std::string l) { s.SetLabel(std::move(l)); })
        .property<Wide>("profile", [](const Shape& s) { return s.profile_; }, [](Shape& s, const Wide& w) { s.profile_ = w; });
}

TEST(FieldCopyAllocation, CopyingMembersAndPropertiesAllocatesNothing) {
    Harness h;
    Shape& a = h.Create("A").AddComponent<Shape>();
    Shape& b = h.Create("B").AddComponent<Shape>();
    a.radius = 2;
    a.SetCenter({1, 2, 3});
    a.SetLabel("short");
    const TypeInfo& type = *a.typeInfo();
    auto copyInline = [&] {
        for (const FieldDesc& f : type.fields())
            if (f.name != "profile") f.copy(detail::ToVoid<Object>(&b), detail::ToVoid<Object>(&a));
    };
    copyInline();  // the table is built here
    EXPECT_EQ(AllocationsIn([&] {
                  for (int i = 0; i < 100; ++i) copyInline();
              }),
              0);
    EXPECT_FLOAT_EQ(b.radius, 2);
    EXPECT_TRUE(b.Center() == Vec3(1, 2, 3));
    EXPECT_EQ(b.Label(), "short");

    a.profile_.v[39] = 7;
    type.FindField("profile")->copy(detail::ToVoid<Object>(&b), detail::ToVoid<Object>(&a));
    EXPECT_FLOAT_EQ(b.profile_.v[39], 7);
}
