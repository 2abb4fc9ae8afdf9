// tests/engine/physics/alloc_test.cpp
// A steady world steps without allocating: compound bodies come into and
// out of contact with each other and with scenery, and moving trigger
// volumes enter and leave still ones, over and over. Once one full round
// of the motion has run, further rounds allocate nothing. Every allocation
// of this test executable is counted (engine/core/testing/alloc_counter.h;
// Bullet's own through malloc too, except under AddressSanitizer).
#include <cmath>

#include "engine/core/testing/alloc_counter.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

// Counts trigger callbacks without allocating.
class TriggerCount : public Component {
public:
    int enters = 0;
    int exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

constexpr int kRound = 50;  // frames of one round of the motion

// Where round-frame f puts mover i: along x through the middle and back.
Vec3 Path(int i, int f) {
    float t = 6.2831853f * static_cast<float>(f) / kRound;
    return {6.0f * std::sin(t + 0.7f * static_cast<float>(i)), 0.0f, 3.0f * static_cast<float>(i % 3)};
}

class SteadyWorld : public PhysicsTest {
protected:
    std::vector<Rigidbody*> movers;     // dynamic compound bodies placed on a path every frame
    std::vector<Rigidbody*> carriers;   // kinematic bodies carrying trigger spheres
    std::vector<TriggerCount*> counts;  // on the still trigger zones
    int frame = 0;

    void SetUp() override {
        // Scenery: a floor under everything and two pillars in the movers' way.
        Box("Floor", {0, -2, 0}, {40, 1, 40});
        Box("PillarA", {3, 0, 0}, {0.5f, 3, 0.5f});
        Box("PillarB", {-3, 0, 3}, {0.5f, 3, 0.5f});
        for (int i = 0; i < 6; ++i) {
            // A body of two boxes (a compound): dynamic, no gravity.
            GameObject& g = Spawn("Mover" + std::to_string(i), Path(i, 0));
            g.AddComponent<BoxCollider>().SetSize({1, 1, 1});
            Box("Arm", {0.8f, 0, 0}, {0.6f, 0.6f, 0.6f}, &g.transform());
            movers.push_back(&BodyOn(*g.GetComponent<BoxCollider>()));
        }
        for (int i = 0; i < 3; ++i) {
            BoxCollider& zone = Box("Zone" + std::to_string(i), {0, 0, 3.0f * static_cast<float>(i)}, {2, 2, 2});
            zone.SetIsTrigger(true);
            counts.push_back(&zone.gameObject().AddComponent<TriggerCount>());
            SphereCollider& s = Ball("Carrier" + std::to_string(i), Path(i + 3, 0), 0.4f);
            s.SetIsTrigger(true);
            Rigidbody& r = BodyOn(s);
            r.SetIsKinematic(true);
            carriers.push_back(&r);
        }
        h.Step();
    }
    void Frame() {
        ++frame;
        int f = frame % kRound;
        for (size_t i = 0; i < movers.size(); ++i) {
            movers[i]->SetPosition(Path(static_cast<int>(i), f));
            movers[i]->SetVelocity({0, 0, 0});
            movers[i]->SetAngularVelocity({0, 0, 0});
            movers[i]->SetRotation(QuatIdentity());
        }
        for (size_t i = 0; i < carriers.size(); ++i) carriers[i]->SetPosition(Path(static_cast<int>(i) + 3, f));
        h.Step();
    }
};

TEST_F(SteadyWorld, RoundsAfterTheFirstAllocateNothing) {
    for (int i = 0; i < 2 * kRound; ++i) Frame();  // warm up: pair caches, solver arrays, trigger lists
    int entersBefore = counts[0]->enters;
    long allocations = AllocationsIn([&] {
        for (int i = 0; i < 4 * kRound; ++i) Frame();
    });
    EXPECT_EQ(allocations, 0) << (AllocationCountSeesMalloc() ? "with Bullet's" : "operator new only");
    // The motion really goes in and out: every round enters and leaves each zone.
    for (TriggerCount* c : counts) {
        EXPECT_GE(c->enters, 6);
        EXPECT_GE(c->exits, 6);
    }
    EXPECT_GT(counts[0]->enters, entersBefore);
}

}  // namespace
}  // namespace physics_test
