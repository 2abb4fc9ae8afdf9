// tests/engine/physics/body_test.cpp
// Rigid bodies: force modes, gravity and write-back, kinematic bodies,
// constraints, the explosion push, drag, compound bodies and their centre
// of mass, nested bodies. Every frame of the harness is one 0.02 s step.
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, ForceModesChangeVelocityAsTheyShould) {
    struct Row {
        const char* name;
        ForceMode mode;
        float mass;
        Vec3 value;
        Vec3 atOnce;     // velocity right after the call
        Vec3 afterStep;  // and after one step
        bool relative = false;  // given in the body's own axes
        Vec3 turn{};            // the body's rotation, Euler degrees
    } rows[] = {
        {"impulse: J / m at once", ForceMode::Impulse, 2, {4, 0, -2}, {2, 0, -1}, {2, 0, -1}},
        {"velocity change: at once, mass ignored",
         ForceMode::VelocityChange,
         2,
         {4, 0, 0},
         {4, 0, 0},
         {4, 0, 0}},
        {"force: F * step / m over one step", ForceMode::Force, 2, {10, 5, 0}, {0, 0, 0}, {0.1f, 0.05f, 0}},
        {"acceleration: a * step, mass ignored",
         ForceMode::Acceleration,
         4,
         {10, 0, 0},
         {0, 0, 0},
         {0.2f, 0, 0}},
        // Turned 90 degrees about Y, the body's forward is the world's right.
        {"relative impulse on a turned body", ForceMode::Impulse, 2, {0, 0, 4}, {2, 0, 0}, {2, 0, 0}, true, {0, 90, 0}},
        {"relative force on a turned body", ForceMode::Force, 2, {0, 0, 10}, {0, 0, 0}, {0.1f, 0, 0}, true, {0, 90, 0}},
    };
    float x = 0;
    for (const Row& r : rows) {
        SphereCollider& ball = Ball(r.name, {x += 5, 0, 0});
        ball.transform().SetRotation(Euler(r.turn));
        Rigidbody& body = BodyOn(ball, r.mass);
        if (r.relative) body.AddRelativeForce(r.value, r.mode);
        else body.AddForce(r.value, r.mode);
        ExpectNear(body.velocity(), r.atOnce, 1e-5f, r.name);
        h.Step();
        ExpectNear(body.velocity(), r.afterStep, 1e-5f, r.name);
        // Forces last one step; the body then coasts.
        h.Step();
        ExpectNear(body.velocity(), r.afterStep, 1e-5f, r.name);
    }
}

TEST_F(Bodies, TorqueModesSpinTheBody) {
    // A unit box of 1 kg: inertia 1/6 kg m^2 about each axis.
    Rigidbody& impulse = BodyOn(Box("Impulse", {0, 0, 0}), 1);
    impulse.AddTorque({0, 1, 0}, ForceMode::Impulse);
    ExpectNear(impulse.angularVelocity(), {0, 6, 0}, 1e-3f);
    Rigidbody& change = BodyOn(Box("Change", {5, 0, 0}), 3);
    change.AddTorque({0, 0, 2}, ForceMode::VelocityChange);
    ExpectNear(change.angularVelocity(), {0, 0, 2}, 1e-3f);
    // Turned 90 degrees about Y, the body's own X axis is the world's -Z.
    BoxCollider& turnedBox = Box("Turned", {15, 0, 0});
    turnedBox.transform().SetRotation(Euler(0, 90, 0));
    Rigidbody& turned = BodyOn(turnedBox, 1);
    turned.AddRelativeTorque({2, 0, 0}, ForceMode::VelocityChange);
    ExpectNear(turned.angularVelocity(), {0, 0, -2}, 1e-3f);
    Rigidbody& force = BodyOn(Box("Force", {10, 0, 0}), 1);
    force.AddRelativeTorque({1, 0, 0});
    h.Step();
    ExpectNear(force.angularVelocity(), {6 * kStep, 0, 0}, 1e-3f);
    h.Step(20);
    EXPECT_NEAR(Angle(force.rotation(), QuatIdentity()), 6 * kStep * 21 * kStep * kRad2Deg, 0.05f);
}

TEST_F(Bodies, GravityMovesDynamicBodiesAndTheirTransforms) {
    GameObject& ball = Spawn("Ball", {0, 10, 0});
    ball.AddComponent<SphereCollider>();
    Rigidbody& body = ball.AddComponent<Rigidbody>();
    body.SetDrag(0);
    h.Step(50);
    // Semi-implicit Euler: speed first, then position.
    ExpectNear(body.velocity(), {0, -9.81f * 50 * kStep, 0}, 1e-3f);
    ExpectNear(ball.transform().position(), {0, 10 - 9.81f * kStep * kStep * (50 * 51 / 2), 0}, 1e-3f);
    EXPECT_NEAR(Angle(ball.transform().rotation(), QuatIdentity()), 0, 1e-3f);

    body.SetUseGravity(false);
    Vec3 v = body.velocity();
    h.Step(5);
    ExpectNear(body.velocity(), v, 1e-4f);
}

TEST_F(Bodies, ABallComesToRestOnTheFloor) {
    Box("Floor", {0, 0, 0}, {10, 1, 10});
    GameObject& ball = Spawn("Ball", {0, 3, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<Rigidbody>();
    h.StepSeconds(3);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->velocity().y, 0, 0.05f);
}

TEST_F(Bodies, KinematicBodyIgnoresForcesAndFollowsItsTransform) {
    BoxCollider& pusher = Box("Pusher", {-1.5f, 0, 0});
    Rigidbody& kinematic = BodyOn(pusher, 1, true);
    kinematic.SetIsKinematic(true);
    Rigidbody& ball = BodyOn(Ball("Ball", {0, 0, 0}), 1);

    kinematic.AddForce({100, 0, 0}, ForceMode::Impulse);
    kinematic.AddForce({100, 0, 0});
    kinematic.AddTorque({0, 100, 0}, ForceMode::Impulse);
    h.Step(5);
    ExpectNear(pusher.transform().position(), {-1.5f, 0, 0}, 1e-6f);
    EXPECT_NEAR(Angle(pusher.transform().rotation(), QuatIdentity()), 0, 1e-4f);
    ExpectNear(ball.velocity(), Vec3(0), 1e-6f);

    // Moved by its transform, it sweeps the ball along.
    for (int i = 0; i < 20; ++i) {
        pusher.transform().SetPosition(pusher.transform().position() + Vec3(0.1f, 0, 0));
        h.Step();
    }
    ExpectNear(pusher.transform().position(), {0.5f, 0, 0}, 1e-4f);
    EXPECT_GT(ball.transform().position().x, 1.0f);
    EXPECT_GT(ball.velocity().x, 0.5f);

    // Made dynamic, it starts at rest and falls.
    kinematic.SetIsKinematic(false);
    ExpectNear(kinematic.velocity(), Vec3(0), 1e-6f);
    h.Step(10);
    EXPECT_LT(pusher.transform().position().y, -0.05f);
    // Made kinematic again, it stays where it is.
    kinematic.SetIsKinematic(true);
    Vec3 p = pusher.transform().position();
    h.Step(10);
    ExpectNear(pusher.transform().position(), p, 1e-6f);
}

TEST_F(Bodies, ConstraintsHold) {
    using RC = RigidbodyConstraints;
    struct Row {
        const char* name;
        RC constraints;
        Vec3 moves;  // 1 where the position may change
        Vec3 spins;  // 1 where the angular velocity may be non-zero
    } rows[] = {
        {"none", RC::None, {1, 1, 1}, {1, 1, 1}},
        {"freeze position x", RC::FreezePositionX, {0, 1, 1}, {1, 1, 1}},
        {"freeze position", RC::FreezePosition, {0, 0, 0}, {1, 1, 1}},
        {"freeze rotation", RC::FreezeRotation, {1, 1, 1}, {0, 0, 0}},
        {"freeze rotation y and position z", RC::FreezeRotationY | RC::FreezePositionZ, {1, 1, 0}, {1, 0, 1}},
        {"freeze all", RC::FreezeAll, {0, 0, 0}, {0, 0, 0}},
    };
    float z = 0;
    for (const Row& r : rows) {
        Rigidbody& body = BodyOn(Box(r.name, {0, 0, z += 10}), 1, true);
        body.SetConstraints(r.constraints);
        Vec3 start = body.position();
        Quat startRot = body.rotation();
        body.AddForce({3, 3, 3}, ForceMode::Impulse);
        body.AddTorque({1, 1, 1}, ForceMode::Impulse);
        h.Step(10);
        Vec3 moved = body.position() - start;
        Vec3 spin = body.angularVelocity();
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(std::abs(moved[a]) > 0.1f, r.moves[a] != 0) << r.name << " moves along axis " << a;
            EXPECT_EQ(std::abs(spin[a]) > 0.1f, r.spins[a] != 0) << r.name << " spins about axis " << a;
            if (r.moves[a] == 0) {
                EXPECT_NEAR(moved[a], 0, 1e-5f) << r.name << " axis " << a;
            }
            if (r.spins[a] == 0) {
                EXPECT_NEAR(spin[a], 0, 1e-5f) << r.name << " axis " << a;
            }
        }
        if (r.spins == Vec3(0)) {
            EXPECT_NEAR(Angle(body.rotation(), startRot), 0, 1e-3f) << r.name;
        }
    }
}

TEST_F(Bodies, FreezingStopsMotionUnderWayAndFreeingLetsItGo) {
    Rigidbody& body = BodyOn(Ball("Ball", {0, 0, 0}), 1);
    body.SetVelocity({2, 0, 1});
    body.SetAngularVelocity({0, 3, 0});
    h.Step();
    body.SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    Vec3 p = body.position();
    h.Step(5);
    EXPECT_NEAR(body.position().x, p.x, 1e-6f);
    EXPECT_NEAR(body.position().z, p.z + 5 * kStep, 1e-4f);
    ExpectNear(body.angularVelocity(), Vec3(0), 1e-6f);
    // Like a fatal hit: every constraint removed, then an impulse.
    body.SetConstraints(RigidbodyConstraints::None);
    body.AddForce({1, 0, 0}, ForceMode::Impulse);
    ExpectNear(body.velocity(), {1, 0, 1}, 1e-5f);
}

TEST_F(Bodies, ExplosionPushesAwayFromTheLoweredCentreWeakerWithDistance) {
    // Balls of radius 0.5 and 1 kg; explosion of strength 10 at the origin.
    struct Row {
        const char* name;
        Vec3 position;
        float radius, upwards;
        ForceMode mode;
        Vec3 velocity;  // after the call (impulse) or after one step (force)
    } rows[] = {
        {"near: 1.5 from the surface", {2, 0, 0}, 5, 0, ForceMode::Impulse, {7, 0, 0}},
        {"farther: weaker", {4, 0, 0}, 5, 0, ForceMode::Impulse, {3, 0, 0}},
        {"other side", {0, 0, -3}, 5, 0, ForceMode::Impulse, {0, 0, -5}},
        {"beyond the radius: nothing", {6, 0, 0}, 5, 0, ForceMode::Impulse, {0, 0, 0}},
        {"lowered centre lifts", {2, 0, 0}, 5, 2, ForceMode::Impulse, Vec3(7, 7, 0) / std::sqrt(2.0f)},
        {"lowered centre under the body pushes it straight up",
         {0, 3, 0},
         5,
         1,
         ForceMode::Impulse,
         {0, 5, 0}},
        {"radius 0: full strength anywhere", {20, 0, 0}, 0, 0, ForceMode::Impulse, {10, 0, 0}},
        {"centre inside the body", {0.2f, 0, 0}, 5, 0, ForceMode::Impulse, {10, 0, 0}},
        {"as a force, over one step", {2, 0, 0}, 5, 0, ForceMode::Force, {7 * kStep, 0, 0}},
    };
    for (const Row& r : rows) {
        Rigidbody& body = BodyOn(Ball(r.name, r.position), 1);
        body.AddExplosionForce(10, {0, 0, 0}, r.radius, r.upwards, r.mode);
        if (r.mode == ForceMode::Force) h.Step();
        ExpectNear(body.velocity(), r.velocity, 1e-3f, r.name);
        body.gameObject().SetActive(false);  // out of the way of the next row
    }
}

TEST_F(Bodies, ExplosionLeavesKinematicBodiesAlone) {
    Rigidbody& body = BodyOn(Ball("Ball", {1, 0, 0}), 1);
    body.SetIsKinematic(true);
    body.AddExplosionForce(100, {0, 0, 0}, 5, 0, ForceMode::Impulse);
    h.Step(3);
    ExpectNear(body.position(), {1, 0, 0}, 1e-6f);
}

TEST_F(Bodies, ExplosionAtTheSurfacePointCanSpinABody) {
    // A long box pushed from a point off its centre line: the push lands on
    // the nearest face point, away from the centre of mass.
    Rigidbody& body = BodyOn(Box("Plank", {0, 0, 3}, {4, 0.2f, 0.2f}), 1);
    body.AddExplosionForce(10, {1.5f, 0, 0}, 10, 0, ForceMode::Impulse);
    EXPECT_GT(glm::length(body.angularVelocity()), 0.1f);
    EXPECT_GT(body.velocity().z, 0);
}

TEST_F(Bodies, DragSlowsEachStep) {
    Rigidbody& body = BodyOn(Ball("Ball", {0, 0, 0}), 1);
    body.SetDrag(1);
    body.AddForce({10, 0, 0}, ForceMode::VelocityChange);
    h.Step();
    EXPECT_NEAR(body.velocity().x, 10 / (1 + kStep), 1e-3f);
    h.Step(49);
    EXPECT_NEAR(body.velocity().x, 10 / std::pow(1 + kStep, 50.0f), 1e-2f);
}

TEST_F(Bodies, ChildCollidersFormOneBodyWithASharedCentreOfMass) {
    GameObject& root = Spawn("Dumbbell", {0, 0, 0});
    Rigidbody& body = root.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    Box("Small", {-1, 0, 0}, Vec3(1), &root.transform());
    Box("Big", {3, 0, 0}, Vec3(2), &root.transform());
    // Mass shares by volume: 1 and 8.
    ExpectNear(body.centerOfMass(), {23.0f / 9.0f, 0, 0}, 1e-4f);
    ExpectNear(body.worldCenterOfMass(), {23.0f / 9.0f, 0, 0}, 1e-4f);

    // Pushed through the centre of mass it does not turn.
    body.AddForceAtPosition({0, 0, 5}, body.worldCenterOfMass(), ForceMode::Impulse);
    EXPECT_NEAR(glm::length(body.angularVelocity()), 0, 1e-4f);
    // Pushed at one end it does.
    body.AddForceAtPosition({0, 0, 5}, {-1, 0, 0}, ForceMode::Impulse);
    EXPECT_GT(body.angularVelocity().y, 0.1f);
    ExpectNear(body.velocity(), {0, 0, 10}, 1e-4f);

    // The children ride along and are hit where the body has gone.
    h.Step(10);
    Vec3 small = root.transform().Find("Small")->position();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(small + Vec3(0, 5, 0), {0, -1, 0}, hit));
    EXPECT_EQ(hit.transform.get(), &root.transform());
    EXPECT_EQ(hit.collider->gameObject().name(), "Small");
    EXPECT_NEAR(hit.point.y, small.y + 0.5f, 0.02f);
}

TEST_F(Bodies, NestedBodiesMoveOnTheirOwn) {
    Rigidbody& parent = BodyOn(Box("Parent", {0, 0, 0}), 1);
    Rigidbody& child = BodyOn(Box("Child", {0, 5, 0}, Vec3(1), &parent.transform()), 1);
    parent.SetVelocity({1, 0, 0});
    child.SetVelocity({0, 0, -1});
    h.Step(10);
    ExpectNear(parent.position(), {10 * kStep, 0, 0}, 1e-4f);
    ExpectNear(child.position(), {0, 5, -10 * kStep}, 1e-4f);
    // A body at rest under a moving one stays put, also once it sleeps.
    child.SetVelocity({0, 0, 0});
    Vec3 p = child.position();
    h.StepSeconds(3);
    EXPECT_TRUE(child.IsSleeping());
    EXPECT_FALSE(parent.IsSleeping());
    ExpectNear(child.position(), p, 1e-4f);
    ExpectNear(parent.position(), {(10 + 150) * kStep, 0, 0}, 1e-3f);
}

TEST_F(Bodies, RemovingTheBodyLeavesItsCollidersAsScenery) {
    GameObject& root = Spawn("Root", {0, 0, 5});
    Rigidbody& body = root.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    BoxCollider& part = Box("Part", {0, 0, 0}, Vec3(1), &root.transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform.get(), &root.transform());
    body.SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform.get(), &part.transform());
    EXPECT_EQ(part.attachedRigidbody(), nullptr);
    body.SetEnabled(true);
    EXPECT_EQ(part.attachedRigidbody(), &body);
}

TEST_F(Bodies, SettingsMadeBeforeWakingAreKept) {
    // Like a template whose values are set before it is spawned.
    GameObject& go = h.scene().CreateDetached("Detached");
    Rigidbody& body = go.AddComponent<Rigidbody>();
    go.AddComponent<SphereCollider>();
    body.SetMass(4);
    body.SetUseGravity(false);
    body.SetVelocity({1, 2, 3});
    h.scene().Attach(go);
    ExpectNear(body.velocity(), {1, 2, 3}, 1e-5f);
    body.AddForce({4, 0, 0}, ForceMode::Impulse);
    ExpectNear(body.velocity(), {2, 2, 3}, 1e-5f);
}

}  // namespace
}  // namespace physics_test
