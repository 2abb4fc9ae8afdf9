// tests/engine/physics/query_test.cpp
// Ray casts, line casts and sphere overlaps against small scenes of known
// geometry: what is hit (collider, object, point, normal, distance), layer
// masks, the trigger policy, and colliders that leave the world or move.
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "engine/core/scene.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Queries = PhysicsTest;

// One shape in front of a ray: where the ray must meet it.
struct RayCase {
    // Also becomes the test's name once every character that is not a letter or digit turns into
    // '_', so names must still differ after that.
    const char* name;
    // Runs inside the test body, because the harness it builds into exists only then. It returns
    // the collider that the ray is expected to hit.
    std::function<Collider&(PhysicsTest&)> build;
    // The direction need not have unit length; the expected distance is in world units either way.
    Vec3 origin, direction;
    Vec3 point, normal;
    float distance;
};

// PhysicsTest keeps its builders protected, and the lambdas in the table are not members of the
// fixture, so they get at the builders by casting to this class.
class RayCases : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
public:
    // The fixture's builders, reachable from the table.
    using PhysicsTest::Ball;
    using PhysicsTest::Box;
    using PhysicsTest::Spawn;
};

// No step runs between building the shape and casting, so the query itself has to see a collider
// created a moment ago. The builders add no Rigidbody, which is why the hit reports the collider's
// own transform and an empty rigidbody.
TEST_P(RayCases, HitsTheShapeWhereItIs) {
    const RayCase& c = GetParam();
    Collider& target = c.build(*this);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit, 100)) << c.name;
    EXPECT_EQ(hit.collider.get(), &target);
    EXPECT_EQ(hit.transform.get(), &target.transform());
    EXPECT_FALSE(hit.rigidbody);
    ExpectNear(hit.point, c.point, 2e-3f, c.name);
    ExpectNear(hit.normal, c.normal, 2e-3f, c.name);
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
}

// The cast is valid only while the running fixture is a RayCases, so tests on the plain Queries
// fixture must spawn their meshes themselves. A convex mesh is built from its points alone and may
// pass an empty triangle list.
MeshCollider& Mesh(PhysicsTest& t, const Vec3& pos, bool convex, std::vector<Vec3> points,
                   std::vector<int> tris) {
    auto& f = static_cast<RayCases&>(t);
    MeshCollider& m = f.Spawn("Mesh", pos).AddComponent<MeshCollider>();
    m.SetConvex(convex);
    m.SetPoints(std::move(points));
    m.SetTriangles(std::move(tris));
    return m;
}

std::vector<Vec3> CubeCorners() {
    std::vector<Vec3> p;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so the eight values give each corner
    // once: i = 5 (binary 101) gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    return p;
}

// A 2 x 2 square in the object's XY plane, facing -Z.
std::vector<Vec3> Square() { return {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}; }
// Two triangles share the diagonal from corner 0 to corner 2. The winding sets the facing: for 0,
// 1, 2 the edges (0, 2, 0) and (2, 2, 0) have the cross product (0, 0, -4), so the front looks
// toward -Z. Reversing the order would turn the square away from the rays that expect to hit it.
std::vector<int> SquareTriangles() { return {0, 1, 2, 0, 2, 3}; }

INSTANTIATE_TEST_SUITE_P(
    Shapes, RayCases,
    ::testing::Values(
        RayCase{"box",
                [](PhysicsTest& t) -> Collider& {
                    return static_cast<RayCases&>(t).Box("Box", {0, 0, 5}, Vec3(2));
                },
                {0, 0, 0},
                {0, 0, 1},
                {0, 0, 4},
                {0, 0, -1},
                4},
        RayCase{"box off centre, unnormalised direction",
                [](PhysicsTest& t) -> Collider& {
                    // The box spans x -0.5 to 1.5 and y -0.75 to 1.25, so the ray still meets its
                    // front face at z = 4. The direction has length 3; a distance counted in
                    // multiples of it would come out as 4/3 instead of 4.
                    return static_cast<RayCases&>(t).Box("Box", {0.5f, 0.25f, 5}, Vec3(2));
                },
                {0, 0, 0},
                {0, 0, 3},
                {0, 0, 4},
                {0, 0, -1},
                4},
        RayCase{"box turned 90 degrees about Y",
                [](PhysicsTest& t) -> Collider& {
                    BoxCollider& b = static_cast<RayCases&>(t).Box("Box", {0, 0, 5}, {4, 1, 1});
                    // The turn lays the 4 m side along Z, so the near face is at 5 - 2 = 3. An
                    // ignored rotation would give 4.5.
                    b.transform().SetRotation(Euler(0, 90, 0));
                    return b;
                },
                {0, 0, 0},
                {0, 0, 1},
                {0, 0, 3},
                {0, 0, -1},
                3},
        RayCase{"box scaled by its object",
                [](PhysicsTest& t) -> Collider& {
                    BoxCollider& b = static_cast<RayCases&>(t).Box("Box", {0, 0, 5});
                    // The default unit box doubles to a half size of 1, which puts the near face
                    // at 5 - 1 = 4.
                    b.transform().SetLocalScale(Vec3(2));
                    return b;
                },
                {0, 0, 0},
                {0, 0, 1},
                {0, 0, 4},
                {0, 0, -1},
                4},
        RayCase{"box with a centre offset",
                [](PhysicsTest& t) -> Collider& {
                    BoxCollider& b = static_cast<RayCases&>(t).Box("Box", {0, 0, 5});
                    // The shape's centre moves to z = 4 while the object stays at 5, so the face
                    // is at 4 - 0.5 = 3.5.
                    b.SetCenter({0, 0, -1});
                    return b;
                },
                {0, 0, 0},
                {0, 0, 1},
                {0, 0, 3.5f},
                {0, 0, -1},
                3.5f},
        RayCase{"sphere",
                [](PhysicsTest& t) -> Collider& {
                    return static_cast<RayCases&>(t).Ball("Ball", {3, 0, 0}, 1);
                },
                {0, 0, 0},
                {1, 0, 0},
                {2, 0, 0},
                {-1, 0, 0},
                2},
        RayCase{"sphere from above",
                [](PhysicsTest& t) -> Collider& {
                    return static_cast<RayCases&>(t).Ball("Ball", {0, 0, 0}, 0.5f);
                },
                {0, 10, 0},
                {0, -1, 0},
                {0, 0.5f, 0},
                {0, 1, 0},
                9.5f},
        RayCase{
            "capsule side",
            [](PhysicsTest& t) -> Collider& {
                CapsuleCollider& c =
                    static_cast<RayCases&>(t).Spawn("Capsule", {0, 0, -4}).AddComponent<CapsuleCollider>();
                c.SetRadius(0.5f);
                // The height includes both round ends: 3 m with radius 0.5 leaves a straight part
                // from y = -1 to 1. The ray at y = 0.8 therefore meets the straight side, where
                // the normal is level, at z = -4 + 0.5 = -3.5.
                c.SetHeight(3);
                return c;
            },
            {0, 0.8f, 0},
            {0, 0, -1},
            {0, 0.8f, -3.5f},
            {0, 0, 1},
            3.5f},
        RayCase{"capsule end along X",
                [](PhysicsTest& t) -> Collider& {
                    CapsuleCollider& c =
                        static_cast<RayCases&>(t).Spawn("Capsule", {5, 0, 0}).AddComponent<CapsuleCollider>();
                    c.SetRadius(0.5f);
                    c.SetHeight(3);
                    // Direction 0 lays the capsule along X, so its tip is half the height from the
                    // centre, at 5 - 1.5 = 3.5.
                    c.SetDirection(0);
                    return c;
                },
                {0, 0, 0},
                {1, 0, 0},
                {3.5f, 0, 0},
                {-1, 0, 0},
                3.5f},
        RayCase{"convex mesh",
                [](PhysicsTest& t) -> Collider& {
                    return Mesh(t, {0, 0, 5}, true, CubeCorners(), {});
                },
                {0.1f, 0.2f, 0},
                {0, 0, 1},
                {0.1f, 0.2f, 4.5f},
                {0, 0, -1},
                4.5f},
        RayCase{"triangle mesh",
                [](PhysicsTest& t) -> Collider& {
                    // At (0.3, -0.4) the ray passes below the shared diagonal and so meets the
                    // second triangle, 0, 2, 3.
                    return Mesh(t, {0, 0, 5}, false, Square(), SquareTriangles());
                },
                {0.3f, -0.4f, 0},
                {0, 0, 1},
                {0.3f, -0.4f, 5},
                {0, 0, -1},
                5}),
    [](const ::testing::TestParamInfo<RayCase>& i) {
        std::string n = i.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names. The cast to
        // unsigned char is needed because isalnum is undefined for negative char values.
        std::replace_if(
            n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

TEST_F(Queries, RayMissesWhatIsOutOfReachBehindOrAround) {
    // The box fills z 4 to 6 and y -1 to 1, so reaches of 3.9 and 4.1 fall on either side of its
    // near face, and a ray at y = 1.5 clears its top by 0.5.
    Box("Box", {0, 0, 5}, Vec3(2));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.9f));  // too short
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.1f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));    // behind
    EXPECT_FALSE(Physics::Raycast({0, 1.5f, 0}, {0, 0, 1}));  // passes above
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));     // no direction
    EXPECT_FALSE(Physics::Raycast({0, 0, 5}, {0, 0, 1}));     // starts inside
    EXPECT_TRUE(Physics::Raycast({0, 0, -1000}, {0, 0, 1}));  // unbounded, from far away
}

TEST_F(Queries, TriangleMeshIsNotHitFromBehind) {
    MeshCollider& m = Spawn("Mesh", {0, 0, 5}).AddComponent<MeshCollider>();
    m.SetPoints(Square());
    m.SetTriangles(SquareTriangles());
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    // The square faces -Z, so a ray travelling toward -Z from z = 10 meets only its back.
    EXPECT_FALSE(Physics::Raycast({0, 0, 10}, {0, 0, -1}));
}

// The nearest box is created neither first nor last, so picking a hit by creation order would
// fail. Its near face is at 3 - 0.5 = 2.5.
TEST_F(Queries, ClosestOfSeveralAlongTheRayWins) {
    Box("Far", {0, 0, 9});
    BoxCollider& near = Box("Near", {0, 0, 3});
    Box("Mid", {0, 0, 6});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), &near);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
}

TEST_F(Queries, LinecastStopsAtItsEnd) {
    BoxCollider& box = Box("Box", {0, 0, 5}, Vec3(2));
    RaycastHit hit;
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 3.9f}, hit));
    ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 4.5f}, hit));
    EXPECT_EQ(hit.collider.get(), &box);
    ExpectNear(hit.point, {0, 0, 4}, 1e-3f);
    ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
    // The distance is in world units from the start, not a fraction of the segment, which would be
    // 4 / 4.5 = 0.89.
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
    // Backwards along the same segment the far face is met first.
    ASSERT_TRUE(Physics::Linecast({0, 0, 10}, {0, 0, 0}, hit));
    ExpectNear(hit.point, {0, 0, 6}, 1e-3f);
    ExpectNear(hit.normal, {0, 0, 1}, 1e-3f);
    // A segment whose ends coincide has no direction and hits nothing.
    EXPECT_FALSE(Physics::Linecast({0, 0, 1}, {0, 0, 1}, hit));
}

// The object hit is the body's object when the collider belongs to a body,
// else the collider's own.
TEST_F(Queries, HitObjectIsTheBodyOfTheCollider) {
    GameObject& car = Spawn("Car", {0, 0, 10});
    Rigidbody& body = car.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    // Local (2, 0, 0) under the car puts the wheel at (2, 0, 10). The hub's object sits at the
    // same place two levels below the car, and its centre offset lifts the sphere to (2, 3, 10),
    // so finding its body means going up past the wheel, which has none.
    BoxCollider& wheel = Box("Wheel", {2, 0, 0}, Vec3(1), &car.transform());
    GameObject& deep = Spawn("Deep", {0, 0, 0}, &wheel.transform());
    SphereCollider& hub = deep.AddComponent<SphereCollider>();
    hub.SetCenter({0, 3, 0});
    BoxCollider& wall = Box("Wall", {0, 0, 20}, {10, 10, 1});

    struct Row {
        Vec3 origin;
        Collider* collider;
        Transform* object;
        Rigidbody* body;
    } rows[] = {
        {{2, 0, 0}, &wheel, &car.transform(), &body},
        {{2, 3, 0}, &hub, &car.transform(), &body},
        {{-2, 0, 0}, &wall, &wall.transform(), nullptr},
    };
    for (const Row& r : rows) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(r.origin, {0, 0, 1}, hit));
        EXPECT_EQ(hit.collider.get(), r.collider);
        EXPECT_EQ(hit.transform.get(), r.object);
        EXPECT_EQ(hit.rigidbody.get(), r.body);
        EXPECT_EQ(r.collider->attachedRigidbody(), r.body);
    }
}

// The three boxes stand on one ray with near faces at 2.5, 4.5 and 6.5, so each row expects the
// nearest box whose layer bit is set in the mask. For example, ~(1 << 8) clears only bit 8 and
// still admits layer 2, so the first box wins.
TEST_F(Queries, LayerMaskLeavesOutItsLayersAndLayerTwoByDefault) {
    BoxCollider& ignored = Box("IgnoreRaycast", {0, 0, 3});
    ignored.gameObject().SetLayer(2);
    BoxCollider& eight = Box("LayerEight", {0, 0, 5});
    eight.gameObject().SetLayer(8);
    BoxCollider& plain = Box("Default", {0, 0, 7});

    struct Row {
        const char* name;
        int mask;
        Collider* expected;
    } rows[] = {
        {"default mask skips layer 2", Physics::DefaultRaycastLayers, &eight},
        {"all layers", Physics::AllLayers, &ignored},
        {"every layer but 8", ~(1 << 8), &ignored},
        {"every layer but 2 and 8", ~((1 << 8) | (1 << 2)), &plain},
        {"only layer 0", 1 << 0, &plain},
        {"no layer", 0, nullptr},
    };
    for (const Row& r : rows) {
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, r.mask);
        EXPECT_EQ(got, r.expected != nullptr) << r.name;
        // With mask 0 the expected collider is null, so a query that finds nothing must also leave
        // a fresh hit without a collider.
        EXPECT_EQ(hit.collider.get(), r.expected) << r.name;
        RaycastHit line;
        Physics::Linecast({0, 0, 0}, {0, 0, 20}, line, r.mask);
        EXPECT_EQ(line.collider.get(), r.expected) << r.name << " (line cast)";
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), &eight) << "the mask left out defaults to every layer but 2";
    // A layer changed at run time counts at the next query.
    eight.gameObject().SetLayer(2);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), &plain);
}

// The rows run in order on the same trigger, each changing its layer with no step before the
// queries. The last row returns it to layer 0, which shows that a collider once masked out can be
// found again.
TEST_F(Queries, ATriggersLayerChangedAtRunTimeCountsAtTheNextQuery) {
    BoxCollider& zone = Box("Zone", {0, 0, 3});
    zone.SetIsTrigger(true);
    BoxCollider& wall = Box("Wall", {0, 0, 6});
    GameObject& g = zone.gameObject();
    struct Row {
        int layer;
        int mask;
        Collider* expected;
    } rows[] = {
        {0, Physics::DefaultRaycastLayers, &zone},
        {Layers::kIgnoreRaycast, Physics::DefaultRaycastLayers, &wall},
        {Layers::kIgnoreRaycast, Physics::AllLayers, &zone},
        {5, ~(1 << 5), &wall},
        {5, 1 << 5, &zone},
        {0, Physics::DefaultRaycastLayers, &zone},
    };
    for (const Row& r : rows) {
        g.SetLayer(r.layer);
        RaycastHit hit;
        Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, r.mask);
        EXPECT_EQ(hit.collider.get(), r.expected) << "layer " << r.layer << " mask " << r.mask;
        bool overlapped = false;
        // The small sphere lies wholly inside the zone, which fills z 2.5 to 3.5, and stays clear
        // of the wall. Whether the zone is reported therefore depends on the mask alone.
        for (const Ref<Collider>& c : Physics::OverlapSphere({0, 0, 3}, 0.2f, r.mask)) overlapped |= c.get() == &zone;
        EXPECT_EQ(overlapped, r.expected == &zone) << "layer " << r.layer << " mask " << r.mask;
    }
}

TEST_F(Queries, AnUnboundedRayReachesATriggerBeyondAllScenery) {
    // This solid box tops out at y = -4.5, below the ray. The trigger lies far past it, so a ray
    // cut off at the extent of the solid colliders would miss; its near face is at 800 - 2 = 798.
    Box("Near", {0, -5, 10});
    BoxCollider& far = Box("FarZone", {0, 0, 800}, Vec3(4));
    far.SetIsTrigger(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), &far);
    EXPECT_NEAR(hit.distance, 798, 1e-2f);
}

// UseGlobal follows the global flag, while Collide and Ignore override it in either state. The
// rows set the flag against the explicit choice, so a query that consulted the wrong one would
// return the other box.
TEST_F(Queries, TriggerPolicyGlobalAndPerQuery) {
    BoxCollider& trigger = Box("Trigger", {0, 0, 3});
    trigger.SetIsTrigger(true);
    BoxCollider& solid = Box("Solid", {0, 0, 6});
    struct Row {
        bool global;
        QueryTriggerInteraction q;
        Collider* expected;
    } rows[] = {
        {true, QueryTriggerInteraction::UseGlobal, &trigger},
        {false, QueryTriggerInteraction::UseGlobal, &solid},
        {false, QueryTriggerInteraction::Collide, &trigger},
        {true, QueryTriggerInteraction::Ignore, &solid},
    };
    for (const Row& r : rows) {
        Physics::SetQueriesHitTriggers(r.global);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, Physics::AllLayers, r.q));
        EXPECT_EQ(hit.collider.get(), r.expected) << "global " << r.global << " query " << int(r.q);
        RaycastHit line;
        ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 10}, line, Physics::AllLayers, r.q));
        EXPECT_EQ(line.collider.get(), r.expected);
        // The sphere reaches from z = 2.5 to 6.5 and so meets both boxes; only the policy decides
        // whether the trigger is listed.
        auto found = Physics::OverlapSphere({0, 0, 4.5f}, 2, Physics::AllLayers, r.q);
        bool sawTrigger =
            std::any_of(found.begin(), found.end(), [&](auto& c) { return c.get() == &trigger; });
        EXPECT_EQ(sawTrigger, r.expected == &trigger);
    }
}

TEST_F(Queries, OverlapSphereFindsExactlyWhatItMeets) {
    // Sphere of radius 1 at the origin.
    BoxCollider& overlapping = Box("Overlapping", {1.4f, 0, 0});       // face at 0.9
    Box("JustApart", {-1.51f, 0, 0});                                  // face at -1.01
    Box("Apart", {0, 1.6f, 0});                                        // face at 1.1
    SphereCollider& touching = Ball("Touching", {0, 0, 1.45f}, 0.5f);  // 0.95 from the centre
    Ball("Missing", {0, 0, -1.6f}, 0.5f);                              // 1.1 away
    BoxCollider& around = Box("Around", {0, 0, 0}, Vec3(10));          // the sphere lies inside it
    // Box corner at (0.6, 0.6, 0.6): 1.04 from the centre, though the box's bounds reach in.
    Box("Corner", {1.1f, 1.1f, 1.1f});
    GameObject& body = Spawn("Body", {0, -3, 0});
    body.AddComponent<Rigidbody>().SetIsKinematic(true);
    BoxCollider& part = Box("Part", {0, 2.3f, 0}, Vec3(1), &body.transform());  // top at -0.2
    Box("FarPart", {0, -2, 0}, Vec3(1), &body.transform());
    BoxCollider& off = Box("Disabled", {0, 0, 0.2f});
    off.SetEnabled(false);

    std::set<std::string> names;
    for (const Ref<Collider>& c : Physics::OverlapSphere({0, 0, 0}, 1)) {
        ASSERT_TRUE(c);
        EXPECT_TRUE(names.insert(c->gameObject().name()).second)
            << "listed twice: " << c->gameObject().name();
    }
    EXPECT_EQ(names, (std::set<std::string>{"Overlapping", "Touching", "Around", "Part"}));

    // Layer mask.
    around.gameObject().SetLayer(5);
    names.clear();
    for (auto& c : Physics::OverlapSphere({0, 0, 0}, 1, ~(1 << 5))) names.insert(c->gameObject().name());
    EXPECT_EQ(names, (std::set<std::string>{"Overlapping", "Touching", "Part"}));

    // Into a caller's buffer: never more than it holds.
    Collider* buffer[8] = {};
    int n = Physics::OverlapSphereNonAlloc({0, 0, 0}, 1, buffer);
    EXPECT_EQ(n, 4);
    std::set<Collider*> got(buffer, buffer + n);
    EXPECT_EQ(got, (std::set<Collider*>{&overlapping, &touching, &around, &part}));
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 1, std::span<Collider*>(buffer, 2)), 2);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 1, std::span<Collider*>()), 0);

    // Into a list the caller keeps: what was in it goes, the same colliders
    // as the returned list (mask included), and its room is reused.
    std::vector<Ref<Collider>> kept{Ref<Collider>(&off)};
    kept.reserve(8);
    Physics::OverlapSphere({0, 0, 0}, 1, kept, ~(1 << 5));
    std::set<Collider*> listed;
    for (const Ref<Collider>& c : kept) listed.insert(c.get());
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(listed, (std::set<Collider*>{&overlapping, &touching, &part}));
    const Ref<Collider>* room = kept.data();
    Physics::OverlapSphere({0, 0, 0}, 1, kept);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.data(), room) << "the blast's list is refilled where it stands";
    Physics::OverlapSphere({0, 0, 9}, 0.1f, kept);
    EXPECT_TRUE(kept.empty());
}

TEST_F(Queries, CollidersLeavingTheWorldAreGoneAtOnce) {
    GameObject& holder = Spawn("Holder", {0, 0, 0});
    BoxCollider& box = Box("Box", {0, 0, 5}, Vec3(1), &holder.transform());
    auto hits = [] { return Physics::Raycast({0, 0, 0}, {0, 0, 1}); };
    ASSERT_TRUE(hits());

    box.SetEnabled(false);
    EXPECT_FALSE(hits()) << "disabled";
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 1).empty());
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    box.SetEnabled(true);
    EXPECT_TRUE(hits()) << "enabled again";

    box.gameObject().SetActive(false);
    EXPECT_FALSE(hits()) << "object inactive";
    box.gameObject().SetActive(true);
    holder.SetActive(false);
    EXPECT_FALSE(hits()) << "parent inactive";
    holder.SetActive(true);
    EXPECT_TRUE(hits());

    // Destroyed: gone in the same frame, before the destruction happens.
    h.scene().Destroy(holder);
    EXPECT_FALSE(hits()) << "parent being destroyed";
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 1).empty());
    // The step lets the pending destruction take place. The box was the only collider in the
    // world, so the system's count must then be zero.
    h.Step();
    EXPECT_FALSE(hits());
    EXPECT_EQ(h.engine().System<PhysicsSystem>().colliderCount(), 0);
}

// The dying mark is kept on each collider: set for the whole subtree when
// the destroy is asked for, given to a collider enabled inside a dying tree,
// and taken off one moved out of it.
TEST_F(Queries, TheDyingMarkFollowsTheTreeAColliderIsIn) {
    GameObject& dying = Spawn("Dying", {0, 0, 0});
    GameObject& keeper = Spawn("Keeper", {0, 0, 0});
    BoxCollider& leaving = Box("Leaving", {0, 0, 5}, Vec3(1), &dying.transform());
    BoxCollider& late = Box("Late", {0, 0, 3}, Vec3(1), &dying.transform());
    late.SetEnabled(false);
    h.scene().Destroy(dying);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "the whole tree is dying";
    late.SetEnabled(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "enabled inside the dying tree";
    leaving.transform().SetParent(&keeper.transform());
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "moved out of the dying tree";
    EXPECT_EQ(hit.collider.get(), &leaving);
    h.Step();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "it outlives the tree it left";
    EXPECT_EQ(hit.collider.get(), &leaving);
}

// A body's solid colliders on different layers: the mask takes or leaves
// each one, also after a layer changes at run time.
TEST_F(Queries, ABodysCollidersAnswerTheMaskEachByItsOwnLayer) {
    GameObject& body = Spawn("Body", {0, 0, 0});
    body.AddComponent<Rigidbody>().SetIsKinematic(true);
    BoxCollider& near = Box("Near", {0, 0, 3}, Vec3(1), &body.transform());
    BoxCollider& far = Box("Far", {0, 0, 6}, Vec3(1), &body.transform());
    near.gameObject().SetLayer(8);
    struct Row {
        const char* name;
        int mask;
        Collider* expected;
    } rows[] = {
        {"every layer", Physics::AllLayers, &near},
        {"all but 8", ~(1 << 8), &far},
        {"only 8", 1 << 8, &near},
        {"only 5", 1 << 5, nullptr},
    };
    for (const Row& r : rows) {
        RaycastHit hit;
        Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, r.mask);
        EXPECT_EQ(hit.collider.get(), r.expected) << r.name;
    }
    far.gameObject().SetLayer(5);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 1 << 5));
    EXPECT_EQ(hit.collider.get(), &far) << "a child's new layer counts at the next query";
}

TEST_F(Queries, MovedCollidersAreFoundAtTheirNewPlaceByTheNextQuery) {
    BoxCollider& scenery = Box("Scenery", {0, 0, 5});
    GameObject& mover = Spawn("Mover", {10, 0, 5});
    Rigidbody& kinematic = mover.AddComponent<Rigidbody>();
    kinematic.SetIsKinematic(true);
    BoxCollider& moverBox = mover.AddComponent<BoxCollider>();
    GameObject& parent = Spawn("Parent", {20, 0, 0});
    BoxCollider& child = Box("Child", {0, 0, 5}, Vec3(1), &parent.transform());

    // Moves add up: each row starts from where the previous one left the scene, so the order
    // matters. When the scenery returns to z = 2, the child is still at z = 4 on the same ray, and
    // the scenery wins because it is nearer.
    struct Row {
        const char* name;
        std::function<void()> move;
        Collider* expected;
    } rows[] = {
        {"scenery moved away",
         [&] {
             scenery.transform().SetPosition({0, 10, 5});
         },
         nullptr},
        {"kinematic body moved in",
         [&] {
             mover.transform().SetPosition({0, 0, 5});
         },
         &moverBox},
        {"kinematic body turned away",
         [&] {
             // The offset of 3 along X is turned by 90 degrees about Z to lie along Y, which
             // carries the unit box clear of the ray although its object stays at (0, 0, 5).
             // Applying the offset without the rotation would also miss, so this row checks only
             // that the old place is empty.
             moverBox.SetCenter({3, 0, 0});
             mover.transform().SetRotation(Euler(0, 0, 90));
         },
         nullptr},
        {"parent of scenery moved in",
         [&] {
             // The child keeps its local (0, 0, 5), so moving the parent to z = -1 brings it to
             // (0, 0, 4), on the ray.
             parent.transform().SetPosition({0, 0, -1});
         },
         &child},
        {"scenery moved back in front",
         [&] {
             scenery.transform().SetPosition({0, 0, 2});
         },
         &scenery},
    };
    for (const Row& r : rows) {
        r.move();
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit);
        EXPECT_EQ(got, r.expected != nullptr) << r.name;
        EXPECT_EQ(hit.collider.get(), r.expected) << r.name;
    }
    // A dynamic body is found where the simulation has carried it.
    GameObject& ball = Spawn("Falling", {0, 3, 20});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<Rigidbody>().SetDrag(0);
    h.Step(25);  // 0.5 s
    // Each step adds g * step to the speed, then moves by speed * step.
    float y = ball.transform().position().y;
    // Speed grows before each move, so step k falls k * g * step², and the 25 steps sum to 25 * 26
    // / 2 = 325 such parts: 9.81 * 0.0004 * 325 = 1.275, leaving y near 1.725. The continuous
    // formula, g * t² / 2, gives a fall of 1.226 and would miss the tolerance.
    EXPECT_NEAR(y, 3 - 9.81f * kStep * kStep * (25 * 26 / 2), 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 20}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
}

TEST_F(Queries, ShapeChangesCountAtTheNextQuery) {
    BoxCollider& box = Box("Box", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    box.SetSize(Vec3(3));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    // Scale multiplies the size already set: 3 * 2 = 6, a half size of 3, so the near face is at 5
    // - 3 = 2.
    box.transform().SetLocalScale(Vec3(2));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2, 1e-3f);
    Bounds b = box.bounds();
    ExpectNear(b.center, {0, 0, 5}, 1e-3f);
    // The extents are half sizes. They get a wider tolerance than the centre, so the bounds may be
    // slightly larger than the shape.
    ExpectNear(b.extents, Vec3(3), 0.05f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

TEST_F(Queries, ReparentingMovesAColliderIntoAndOutOfABody) {
    BoxCollider& loose = Box("Loose", {0, 0, 5});
    GameObject& carrier = Spawn("Carrier", {10, 0, 0});
    Rigidbody& body = carrier.AddComponent<Rigidbody>();
    body.SetIsKinematic(true);
    RaycastHit hit;
    // Reparenting keeps the world position, so the box stays at (0, 0, 5) with a local offset of
    // (-10, 0, 5) from the carrier. That is why raising the carrier to y = 5 takes the box to (0,
    // 5, 5), and why it stays there when released.
    loose.transform().SetParent(&carrier.transform());
    EXPECT_EQ(loose.attachedRigidbody(), &body);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform.get(), &carrier.transform());
    // Carried along when the body moves.
    carrier.transform().SetPosition({10, 5, 0});
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, 0, 1}, hit));
    loose.transform().SetParent(nullptr);
    EXPECT_EQ(loose.attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform.get(), &loose.transform());
}

// A V-shaped valley (two slopes meeting at y = 0) under its hull (top at y = 1).
TEST_F(Queries, AConcaveMeshIsItselfUnlessItsBodyMoves) {
    MeshCollider& valley = Spawn("Valley", {0, 0, 0}).AddComponent<MeshCollider>();
    valley.SetPoints({{-1, 1, -1}, {-1, 1, 1}, {0, 0, -1}, {0, 0, 1}, {1, 1, -1}, {1, 1, 1}});
    // The triangles are wound so that both slopes face up, toward the ray. The surface height is
    // |x|, so the ray at x = 0.25 meets it at 0.25, while the hull closes the valley with a flat
    // top at y = 1.
    valley.SetTriangles({0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4});
    auto surface = [] {
        RaycastHit hit;
        // A miss returns -100, far from each expected height, so it fails the comparison instead
        // of passing for a surface.
        return Physics::Raycast({0.25f, 5, 0}, {0, -1, 0}, hit) ? hit.point.y : -100.0f;
    };
    EXPECT_NEAR(surface(), 0.25f, 1e-3f) << "scenery: the triangles";
    Rigidbody& body = BodyOn(valley);
    EXPECT_NEAR(surface(), 1.0f, 0.02f) << "in a moving body: the hull";
    body.SetIsKinematic(true);
    EXPECT_NEAR(surface(), 0.25f, 1e-3f) << "in a kinematic body: the triangles again";
    // The body is still kinematic here, so the hull now comes from the convex setting alone.
    valley.SetConvex(true);
    EXPECT_NEAR(surface(), 1.0f, 0.02f) << "convex: the hull";
}

TEST_F(Queries, MeshCollidersTakeTheObjectsMeshWhenThereIsOne) {
    struct Restore {
        // The provider is static and would outlive this test. Clearing it in a destructor also
        // covers the early return that a failed ASSERT makes.
        ~Restore() { MeshCollider::SetMeshProvider(nullptr); }
    } restore;
    MeshCollider::SetMeshProvider(
        [](const GameObject& go, std::vector<Vec3>& points, std::vector<uint32_t>&) {
            // Returning false says the object has no mesh; the collider then has only its own
            // points, and here none are set.
            if (go.name() != "WithMesh") return false;
            // The bits of i pick signs as in CubeCorners, but at ±1, so the cube is 2 m wide and
            // its near face is at 5 - 1 = 4. The index list stays empty because a convex shape
            // needs only the points.
            for (int i = 0; i < 8; ++i) points.emplace_back(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            return true;
        });
    MeshCollider& withMesh = Spawn("WithMesh", {0, 0, 5}).AddComponent<MeshCollider>();
    withMesh.SetConvex(true);
    MeshCollider& without = Spawn("Without", {0, 5, 5}).AddComponent<MeshCollider>();
    without.SetConvex(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider.get(), &withMesh);
    EXPECT_NEAR(hit.distance, 4, 1e-2f);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 1})) << "no mesh and no points: nothing to hit";
}

}  // namespace
}  // namespace physics_test
