// tests/engine/physics/fields_test.cpp
// The field tables that scene files use: the names of every physics
// component's fields, and values read from JSON reaching the physics.
#include "engine/core/reflect_json.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Fields = PhysicsTest;

// Resolves every reference to null, which is enough for the plain numbers, flags, arrays and
// constraint names loaded here.
class NoRefs : public LoadContext {
public:
    GameObject* ResolveObject(const std::string&) override { return nullptr; }
    GameObject* LoadTemplate(const std::string&) override { return nullptr; }
    std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
};

// Keeps the order of the type's field table. An unknown type gives an empty list, so the caller's
// comparison fails without a null dereference.
std::vector<std::string> FieldNames(const char* type) {
    const TypeInfo* t = TypeRegistry::Get().FindComponent(type);
    if (!t) return {};
    std::vector<std::string> names;
    for (const FieldDesc& f : t->fields()) names.push_back(f.name);
    return names;
}

// Finds the field by name through the component's own type info, as a file would name it. A failed
// ASSERT returns from this helper only, and the calling test carries on.
void Load(Component& c, const char* field, const Json& value) {
    const FieldDesc* f = c.typeInfo()->FindField(field);
    ASSERT_NE(f, nullptr) << field;
    NoRefs ctx;
    // The loader takes an untyped pointer, so the component is converted to Object first; the save
    // call below does the same.
    f->load(detail::ToVoid<Object>(&c), value, ctx);
}

TEST_F(Fields, EveryComponentRegistersItsFields) {
    using Names = std::vector<std::string>;
    // Comparing whole vectors checks the order of the fields as well as their names.
    EXPECT_EQ(FieldNames("Rigidbody"),
              (Names{"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints"}));
    EXPECT_EQ(FieldNames("BoxCollider"), (Names{"isTrigger", "center", "size"}));
    EXPECT_EQ(FieldNames("SphereCollider"), (Names{"isTrigger", "center", "radius"}));
    EXPECT_EQ(FieldNames("CapsuleCollider"), (Names{"isTrigger", "center", "radius", "height", "direction"}));
    EXPECT_EQ(FieldNames("MeshCollider"), (Names{"isTrigger", "convex", "points", "triangles"}));
}

TEST_F(Fields, ValuesFromFilesReachThePhysics) {
    GameObject& go = Spawn("Crate", {0, 0, 5});
    // The component is created by its registered name, so the cast relies on that name matching
    // the type.
    auto& box = static_cast<BoxCollider&>(*go.AddComponentByName("BoxCollider"));
    auto& body = static_cast<Rigidbody&>(*go.AddComponentByName("Rigidbody"));
    Load(box, "size", Json::array({2, 2, 2}));
    Load(box, "center", Json::array({0, 0, -1}));
    Load(body, "mass", 4);
    Load(body, "useGravity", false);
    Load(body, "constraints", Json::array({"FreezePositionX", "FreezeRotation"}));
    EXPECT_EQ(body.constraints(),
              RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The box centre is at z = 5 - 1 = 4 and half its depth is 1, so the near face is at 3. Both
    // size and center must have reached the collider.
    EXPECT_NEAR(hit.distance, 3, 1e-3f);
    body.AddForce({4, 0, 8}, ForceMode::Impulse);
    // The impulse divided by mass 4 gives (1, 0, 2), and the frozen X axis removes the first
    // component. No step runs in between, so the loaded values must act at once.
    ExpectNear(body.velocity(), {0, 0, 2}, 1e-5f);

    Load(body, "isKinematic", true);
    EXPECT_TRUE(body.isKinematic());
    // The field accepts a single name as well as an array, and saving gives the single name back.
    Load(body, "constraints", "FreezeAll");
    EXPECT_EQ(body.constraints(), RigidbodyConstraints::FreezeAll);
    PathSaveContext save;
    EXPECT_EQ(body.typeInfo()->FindField("constraints")->save(detail::ToVoid<Object>(&body), save),
              Json("FreezeAll"));
    Load(box, "isTrigger", true);
    // The ray still crosses the box within its 10 units, so the miss comes from the trigger flag.
    EXPECT_FALSE(
        Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10, Physics::AllLayers, QueryTriggerInteraction::Ignore));
}

}  // namespace
}  // namespace physics_test
