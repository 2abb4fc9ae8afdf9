// tests/engine/physics/bad_input_test.cpp
// What code or a scaled-up scene hands the physics world: positions far
// beyond any level, shapes 1e30 wide, infinite or NaN scales and
// velocities. Bullet's trees corrupt the heap on such boxes; the world
// holds every value within its limits, says so once per collider or body
// with the object's path, and keeps simulating and answering queries.
// Non-finite masses and drags are refused at the Rigidbody.
#include <cmath>
#include <limits>

#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using BadInput = PhysicsTest;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

TEST_F(BadInput, HugeAndNonFinitePlacementsAndSizesAreHeldAndReportedOnce) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    struct Row {
        const char* name;
        Vec3 position;
        Vec3 size;
        Vec3 scale;
        bool body;
    } rows[] = {
        {"FarEnemy", {0, 0, -1e30f}, Vec3(1), Vec3(1), true},
        {"WideChair", {3, 1, 0}, {1e30f, 1, 1}, Vec3(1), false},
        {"InfiniteScale", {-3, 1, 0}, Vec3(1), {kInf, 1, 1}, true},
        {"NaNScale", {0, 1, 3}, Vec3(1), {1, kNaN, 1}, false},
        {"NaNPlace", {kNaN, 1, 0}, Vec3(1), Vec3(1), true},
    };
    for (const Row& r : rows) {
        BoxCollider& b = Box(r.name, r.position, r.size);
        b.transform().SetLocalScale(r.scale);
        if (r.body) BodyOn(b, 1, true);
    }
    Ball("Falling", {6, 3, 6});
    BodyOn(*h.scene().Find("Falling")->GetComponent<SphereCollider>(), 1, true);
    h.Step(60);
    // Each object is named once, however many steps hand the world its pose.
    for (const Row& r : rows) {
        int named = 0;
        for (const std::string& line : h.log().Lines(LogLevel::Error))
            if (line.find(std::string("'") + r.name + "'") != std::string::npos) ++named;
        EXPECT_GE(named, 1) << r.name;
        EXPECT_LE(named, 2) << r.name;  // at most its collider and its body
    }
    for (const std::string& line : h.log().Lines(LogLevel::Error))
        EXPECT_NE(line.find("; held at the nearest limit"), std::string::npos) << line;
    // The rest of the world goes on: the ball still lands on the floor.
    EXPECT_NEAR(h.scene().Find("Falling")->transform().position().y, 0.5f, 0.05f);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({6, 10, -6}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor");
}

TEST_F(BadInput, NonFiniteVelocitiesAndForcesNeverReachTheSimulation) {
    Rigidbody& r = BodyOn(Ball("Ball", {0, 0, 0}));
    r.SetVelocity({kNaN, 0, 0});
    r.AddForce({0, kInf, 0}, ForceMode::Impulse);
    r.AddTorque({kNaN, 0, 0}, ForceMode::Force);
    h.Step(5);
    Vec3 p = r.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}

TEST_F(BadInput, NonFiniteMassAndDragAreRefusedAndTheOldValueKept) {
    Rigidbody& r = BodyOn(Ball("Crate", {0, 0, 0}), 2);
    r.SetMass(kNaN);
    r.SetMass(kInf);
    r.SetDrag(kNaN);
    r.SetAngularDrag(-kInf);
    EXPECT_EQ(r.mass(), 2);
    EXPECT_EQ(r.drag(), 0);
    EXPECT_EQ(r.angularDrag(), 0);
    auto errors = h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Rigidbody on 'Crate': mass must be a finite number, got NaN; kept 2");
    EXPECT_EQ(errors[3], "Rigidbody on 'Crate': angular drag must be a finite number, got -Infinity; kept 0");
    // A huge but finite mass is held at the world's limit and simulates.
    r.SetMass(1e30f);
    r.AddForce({0, 10, 0}, ForceMode::Impulse);
    h.Step(2);
    EXPECT_TRUE(std::isfinite(r.transform().position().y));
}

}  // namespace
}  // namespace physics_test
