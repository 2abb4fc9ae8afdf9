// tests/engine/math/math_test.cpp
// Rotation conventions: Euler order Z, X, Y; read-back in [0, 360); look
// rotation, shortest-path interpolation, angles and banker's rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/math.h"

using namespace rs;

// Exact equality would fail on rotated vectors, since sines and cosines leave small errors; the
// default tolerance suits unit vectors.
static void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerAxesFollowTheConventions) {
    // Positive yaw turns forward to the right, and in the next line positive pitch tips forward
    // down.
    ExpectVec(Euler(0, 90, 0) * kForward, kRight);
    ExpectVec(Euler(90, 0, 0) * kForward, Vec3(0, -1, 0));
    ExpectVec(Euler(0, 0, 90) * kRight, kUp);
    // Z first, then X, then Y: roll then pitch then yaw.
    Quat q = Euler(30, 40, 50);
    Quat manual = AngleAxis(40, kUp) * AngleAxis(30, kRight) * AngleAxis(50, kForward);
    // A quaternion and its negation are the same rotation, so a dot product of either 1 or -1
    // counts as a match.
    EXPECT_NEAR(std::abs(glm::dot(q, manual)), 1.0f, 1e-5f);
}

TEST(Math, EulerReadBackIsInRange) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, -90, 0}, {0, 270, 0}},   {{-10, 0, 0}, {350, 0, 0}}, {{10, 20, 30}, {10, 20, 30}},
        {{0, 360, 0}, {0, 0, 0}},     {{0, 0, -45}, {0, 0, 315}}, {{45, 200, 10}, {45, 200, 10}},
    };
    for (auto& c : cases) {
        Vec3 e = EulerAngles(Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // An input of 360 must read back close to 0: a tiny negative angle wrapped to 359.99 would
        // pass the range checks but fail here.
        ExpectVec(e, c.out, 1e-2f);
    }
}

TEST(Math, LookRotationAndAngles) {
    ExpectVec(LookRotation(Vec3(1, 0, 0)) * kForward, kRight);
    ExpectVec(LookRotation(Vec3(0, 0, 5)) * kUp, kUp);
    EXPECT_NEAR(Angle(kForward, kRight), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(kForward, -kForward), 180.0f, 1e-3f);
    // The yaws lie on both sides of zero, so the answer is 20, not 340.
    EXPECT_NEAR(Angle(Euler(0, 350, 0), Euler(0, 10, 0)), 20.0f, 1e-3f);
}

TEST(Math, SlerpTakesTheShortestPath) {
    Quat mid = Slerp(Euler(0, 350, 0), Euler(0, 10, 0), 0.5f);
    EXPECT_NEAR(EulerAngles(mid).y, 0.0f, 1e-2f);
    Quat nl = Lerp(Euler(0, 350, 0), Euler(0, 10, 0), 0.5f);
    // Measured as an angle to identity, the result does not depend on which side of the 0/360 seam
    // it falls.
    EXPECT_NEAR(Angle(nl, QuatIdentity()), 0.0f, 1e-2f);
    // t is clamped.
    EXPECT_NEAR(Angle(Slerp(QuatIdentity(), Euler(0, 90, 0), 2.0f), Euler(0, 90, 0)), 0.0f, 1e-2f);
}

TEST(Math, ClampedLerpAndRounding) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 0.25f), 2.5f);
    // Points on the screen or in a noise plane, drifting towards the origin.
    EXPECT_EQ(Lerp(Vec2(4, -2), Vec2(0, 0), 0.25f), Vec2(3, -1.5f));
    EXPECT_EQ(Lerp(Vec2(4, -2), Vec2(0, 0), 3.0f), Vec2(0, 0));
    EXPECT_EQ(Lerp(Vec2(4, -2), Vec2(0, 0), -1.0f), Vec2(4, -2));
    // Ties go to the even neighbour, so 2.5 drops to 2 while 3.5 rises to 4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    EXPECT_EQ(Mathf::RoundToInt(2.6f), 3);
}

TEST(Math, ConversionsToWholeNumbersSaturateAndAdditionsHoldAtTheEnds) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const float nan = std::nanf("");
    struct Row {
        float v;
        int round, floor, ceil;
    } rows[] = {
        {1e30f, kMax, kMax, kMax},
        {-1e30f, kMin, kMin, kMin},
        {std::numeric_limits<float>::infinity(), kMax, kMax, kMax},
        {nan, 0, 0, 0},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},  // the largest float below 2^31
        {-2147483648.0f, kMin, kMin, kMin},
        {-1.5f, -2, -2, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Mathf::RoundToInt(r.v), r.round) << r.v;
        EXPECT_EQ(Mathf::FloorToInt(r.v), r.floor) << r.v;
        EXPECT_EQ(Mathf::CeilToInt(r.v), r.ceil) << r.v;
    }
    EXPECT_EQ(Mathf::SaturatingAdd(kMax, 12), kMax);
    EXPECT_EQ(Mathf::SaturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(Mathf::SaturatingAdd(kMax, kMin), -1);
    EXPECT_EQ(Mathf::SaturatingAdd(40, 2), 42);
}

TEST(Math, PerlinNoiseStaysNearZeroToOne) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 400; ++i) {
        // Gradient noise is constant where both coordinates are whole. These steps meet such a
        // point only when i is a multiple of 100, so nearly every sample can vary.
        float v = Mathf::PerlinNoise(i * 0.37f, i * 0.11f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // A constant function could satisfy both bounds; the required spread rules that out.
    EXPECT_GT(hi - lo, 0.3f);
}
