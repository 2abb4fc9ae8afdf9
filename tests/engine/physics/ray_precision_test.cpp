// tests/engine/physics/ray_precision_test.cpp
// Physics::rayTestPrecision: Precise by default and exact on convex shapes;
// Approximate gives Bullet's own sub-simplex results (a shallow graze over a
// box reports the side it passes over, round shapes come out centimetres
// off), for replaying plain Bullet. Each row: one shape, one segment, what
// each precision reports. Add a row, not a test. Last, a box answers alike
// whether it was placed where it stands or moved there.
#include <cctype>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

struct Expected {
    float distance;
    Vec3 normal;
};

struct PrecisionCase {
    const char* name;
    Collider& (*build)(PhysicsTest&);
    Vec3 start, end;
    Expected precise, approximate;
};

class RayPrecision : public PhysicsTest, public ::testing::WithParamInterface<PrecisionCase> {
public:
    using PhysicsTest::Ball;
    using PhysicsTest::Box;
    using PhysicsTest::Spawn;
};

// The flags belong to the engine: a new one starts with the defaults
// whatever the last one was left with.
TEST(RayPrecisionDefault, EveryNewEngineStartsPreciseAndHittingTriggers) {
    {
        rs::Harness h;
        EXPECT_EQ(Physics::rayTestPrecision(), RayTestPrecision::Precise);
        EXPECT_TRUE(Physics::queriesHitTriggers());
        Physics::SetRayTestPrecision(RayTestPrecision::Approximate);
        Physics::SetQueriesHitTriggers(false);
        EXPECT_EQ(Physics::rayTestPrecision(), RayTestPrecision::Approximate);
        EXPECT_FALSE(Physics::queriesHitTriggers());
    }
    rs::Harness fresh;
    EXPECT_EQ(Physics::rayTestPrecision(), RayTestPrecision::Precise);
    EXPECT_TRUE(Physics::queriesHitTriggers());
}

TEST_P(RayPrecision, LinecastAndRaycastFollowTheSetting) {
    const PrecisionCase& c = GetParam();
    Collider& target = c.build(*this);
    Vec3 along = c.end - c.start;
    for (RayTestPrecision p : {RayTestPrecision::Precise, RayTestPrecision::Approximate}) {
        Physics::SetRayTestPrecision(p);
        const Expected& want = p == RayTestPrecision::Precise ? c.precise : c.approximate;
        std::string what =
            std::string(c.name) + (p == RayTestPrecision::Precise ? ", precise" : ", approximate");

        RaycastHit line;
        ASSERT_TRUE(Physics::Linecast(c.start, c.end, line)) << what;
        EXPECT_EQ(line.collider.get(), &target) << what;
        EXPECT_NEAR(line.distance, want.distance, 1e-3f) << what;
        ExpectNear(line.normal, want.normal, 2e-3f, what);

        RaycastHit ray;
        ASSERT_TRUE(Physics::Raycast(c.start, along, ray, glm::length(along))) << what;
        EXPECT_NEAR(ray.distance, want.distance, 1e-3f) << what;
        ExpectNear(ray.normal, want.normal, 2e-3f, what);
    }
}

Collider& UnitBox(PhysicsTest& t) { return static_cast<RayPrecision&>(t).Box("Box", {0, 0, 0}); }
Collider& UnitBall(PhysicsTest& t) { return static_cast<RayPrecision&>(t).Ball("Ball", {0, 0, 0}); }
// Radius 0.5, 2 m from end to end along Y.
Collider& UprightCapsule(PhysicsTest& t) {
    return static_cast<RayPrecision&>(t).Spawn("Capsule", {0, 0, 0}).AddComponent<CapsuleCollider>();
}

const PrecisionCase kCases[] = {
    // Straight at a face both casts agree.
    {"box face on", UnitBox, {0.3f, 0.2f, -5}, {0.3f, 0.2f, 5}, {4.5f, {0, 0, -1}}, {4.5f, {0, 0, -1}}},
    // Dropping 1 cm over 2 m, the segment passes just above the box's -X
    // edge and meets the top face at x = 0. The sub-simplex cast stops at
    // the edge, with a normal out of the side.
    {"box top grazed",
     UnitBox,
     {-1, 0.505f, 0.2f},
     {1, 0.495f, 0.2f},
     {1.0f, {0, 1, 0}},
     {0.5f, {-0.9997f, 0.0231f, 0}}},
    // Off centre: the exact normal is the point hit over the radius.
    {"sphere off centre",
     UnitBall,
     {0.3f, 0.2f, -5},
     {0.3f, 0.2f, 5},
     {4.6536f, {0.6f, 0.4f, -0.6928f}},
     {4.6535f, {0.6082f, 0.4055f, -0.6824f}}},
    {"capsule side",
     UprightCapsule,
     {0.3f, 0.2f, -5},
     {0.3f, 0.2f, 5},
     {4.6f, {0.6f, 0, -0.8f}},
     {4.5952f, {0.5840f, -0.0054f, -0.8117f}}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RayPrecision, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PrecisionCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// The sub-simplex cast answers short segments passing near a box's edge
// only when the broadphase lets them through, so a box's broadphase bounds
// must not depend on its history: one placed in its place and one moved
// there give the same answers, in both precisions.
using BroadphaseBounds = PhysicsTest;

TEST_F(BroadphaseBounds, PlacedAndMovedBoxesAnswerAlike) {
    struct Segment {
        Vec3 start, end;
    };
    const Segment segments[] = {
        {{-0.7f, 0, -0.31f}, {-0.4f, 0, -0.61f}},  // passes 1 cm off the -X-Z edge
        {{-0.7f, 0, -0.3f}, {-0.4f, 0, -0.6f}},    // through the edge
        {{-0.7f, 0.2f, 0}, {-0.4f, 0.2f, 0}},      // into the -X face
    };
    BoxCollider& box = Box("Box", {0, 0, 0});
    struct Answer {
        bool hit;
        float distance;
        Vec3 normal;
    };
    auto answers = [&] {
        std::vector<Answer> out;
        for (RayTestPrecision p : {RayTestPrecision::Precise, RayTestPrecision::Approximate}) {
            Physics::SetRayTestPrecision(p);
            for (const Segment& s : segments) {
                RaycastHit hit;
                bool got = Physics::Linecast(s.start, s.end, hit);
                out.push_back({got, hit.distance, hit.normal});
            }
        }
        Physics::SetRayTestPrecision(RayTestPrecision::Precise);
        return out;
    };
    std::vector<Answer> placed = answers();
    box.transform().SetPosition({10, 0, 0});
    Physics::SyncTransforms();
    box.transform().SetPosition({0, 0, 0});
    std::vector<Answer> moved = answers();
    ASSERT_EQ(placed.size(), moved.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].hit, moved[i].hit) << "answer " << i;
        EXPECT_EQ(placed[i].distance, moved[i].distance) << "answer " << i;
        EXPECT_EQ(placed[i].normal, moved[i].normal) << "answer " << i;
    }
    EXPECT_TRUE(placed[2].hit && placed[5].hit) << "the face is hit in both precisions";
}

}  // namespace
}  // namespace physics_test
