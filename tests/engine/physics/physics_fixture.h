// tests/engine/physics/physics_fixture.h
// A fixed-step harness whose frames are exactly one physics step (0.02 s),
// and builders for the few objects a physics test needs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

using namespace rs;

// At 0.02 s a step, Step(25) advances 0.5 s; the falling-body expectation in the query tests is
// worked out from this value.
constexpr float kStep = 0.02f;

// Records trigger callbacks as "enter Other" / "exit Other".
class TriggerLog : public Component {
public:
    // Entries stay in callback order, so comparing the whole vector checks order and repeats as
    // well as names.
    std::vector<std::string> events;
    void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name()); }
};

class PhysicsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so objects spawned in one test are not
    // carried into another.
    rs::testing::Harness h{kStep};

    // pos is local under a parent and world without one: a child at (2, 0, 0) under an unturned
    // parent at (0, 0, 10) stands at (2, 0, 10).
    GameObject& Spawn(const std::string& name, const Vec3& pos, Transform* parent = nullptr) {
        GameObject& g = h.Create(name, parent);
        if (parent)
            g.transform().SetLocalPosition(pos);
        else
            g.transform().SetPosition(pos);
        return g;
    }
    BoxCollider& Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1),
                     Transform* parent = nullptr) {
        BoxCollider& b = Spawn(name, pos, parent).AddComponent<BoxCollider>();
        b.SetSize(size);
        return b;
    }
    SphereCollider& Ball(const std::string& name, const Vec3& pos, float radius = 0.5f,
                         Transform* parent = nullptr) {
        SphereCollider& s = Spawn(name, pos, parent).AddComponent<SphereCollider>();
        s.SetRadius(radius);
        return s;
    }
    // A body on the collider's object, without gravity unless asked.
    Rigidbody& BodyOn(Component& c, float mass = 1, bool gravity = false) {
        Rigidbody& r = c.gameObject().AddComponent<Rigidbody>();
        r.SetMass(mass);
        r.SetUseGravity(gravity);
        // Without damping, motion can be worked out from gravity, velocity and step alone.
        r.SetDrag(0);
        r.SetAngularDrag(0);
        return r;
    }
};

// tol bounds each component separately, not the length of the difference. Failures are reported at
// these lines, so what has to identify the table row.
inline void ExpectNear(const Vec3& got, const Vec3& want, float tol, const std::string& what = {}) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

}  // namespace physics_test
