// tests/app/play/autoplay_test.cpp
// The geometry the autoplayer judges with: whether a raised shield (a box)
// stops a shot, whether an enemy's shots come round it (where it stands or
// walks to), when a shot passes closest to the player, and where a
// walking enemy will be; and the choices it makes from them: when the finger
// ducks and presses again, which barrel it sets off, which enemy it aims at.
// One table per question; add a row, not a test.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/autoplay.h"
#include "engine/math/math.h"

namespace {

using rs::Mat4;
using rs::Vec3;

struct BoxCase {
    const char* what;
    Mat4 boxToWorld;
    Vec3 from;
    Vec3 direction;
    bool meets;
};

Mat4 Moved(const Vec3& to, float yawDegrees, float scale) {
    return rs::TRS(to, rs::Euler(0, yawDegrees, 0), Vec3(scale));
}

TEST(AutoplayGeometry, RayMeetsBox) {
    // A box of half sizes (0.5, 0.1, 0.5) around its centre (0, 1, 0): a
    // plate one unit wide and deep, lying flat one unit above its origin.
    const Vec3 centre(0, 1, 0);
    const Vec3 half(0.5f, 0.1f, 0.5f);
    const BoxCase cases[] = {
        {"straight down onto it", Mat4(1.0f), {0, 5, 0}, {0, -1, 0}, true},
        {"away from it", Mat4(1.0f), {0, 5, 0}, {0, 1, 0}, false},
        {"beside it", Mat4(1.0f), {0.6f, 5, 0}, {0, -1, 0}, false},
        {"slanting onto its edge", Mat4(1.0f), {0, 5, 0}, {0.1f, -1, 0}, true},
        {"slanting past its edge", Mat4(1.0f), {0, 5, 0}, {0.2f, -1, 0}, false},
        {"along it, edge on", Mat4(1.0f), {-5, 1, 0}, {1, 0, 0}, true},
        {"along it, above", Mat4(1.0f), {-5, 1.2f, 0}, {1, 0, 0}, false},
        {"starting inside", Mat4(1.0f), {0, 1, 0}, {0, 1, 0}, true},
        {"moved away with its frame", Moved({10, 0, 0}, 0, 1), {0, 5, 0}, {0, -1, 0}, false},
        {"moved, met where it went", Moved({10, 0, 0}, 0, 1), {10.4f, 5, 0}, {0, -1, 0}, true},
        {"scaled twice, met farther out", Moved({0, 0, 0}, 0, 2), {0.9f, 5, 0}, {0, -1, 0}, true},
        {"scaled twice, still missed", Moved({0, 0, 0}, 0, 2), {1.1f, 5, 0}, {0, -1, 0}, false},
        {"turned 45 degrees, met at its corner", Moved({0, 0, 0}, 45, 1), {0.65f, 5, 0}, {0, -1, 0}, true},
    };
    for (const BoxCase& c : cases)
        EXPECT_EQ(rs::app::RayMeetsBox(c.boxToWorld, centre, half, c.from, c.direction), c.meets) << c.what;
}

TEST(AutoplayGeometry, ExposedToShieldWhereItStandsOrWalks) {
    // An upright plate one unit square, 1 unit ahead of the eye at (0, 1.5,
    // 0); the enemies 10 units ahead. At the plate a line to the eye is a
    // tenth as far out as where it started: a gun some 5.3 units or more to
    // the side shoots past it, one within 4.7 into it.
    const Vec3 centre(0, 1.5f, 1);
    const Vec3 half(0.5f, 0.5f, 0.05f);
    const Vec3 eye(0, 1.5f, 0);
    const Vec3 feet(0, 0, 10);
    const Vec3 gun(0, 1.5f, 10);
    const Vec3 gunRight(0.3f, 1.5f, 10);  // held 0.3 to the right of the feet
    struct Case {
        const char* what;
        Vec3 gun;
        std::vector<Vec3> walk;
        bool exposed;
    } cases[] = {
        {"standing in front, no walk", gun, {}, false},
        {"standing out at the side", {8, 1.5f, 10}, {}, true},
        {"walking a little to the side", gun, {{2, 0, 10}}, false},
        {"walking out to the flank", gun, {{8, 0, 10}}, true},
        {"the last of its stops on the flank", gun, {{2, 0, 10}, {-2, 0, 10}, {-7, 0, 10}}, true},
        {"every stop behind the shield", gun, {{2, 0, 10}, {-2, 0, 10}}, false},
        {"the gun's offset carried to the stop: past the edge", gunRight, {{5.1f, 0, 10}}, true},
        {"the gun's offset carried to the stop: inside", gunRight, {{4.4f, 0, 10}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rs::app::ExposedToShield(Mat4(1.0f), centre, half, c.gun, feet, c.walk, eye), c.exposed) << c.what;
}

struct ApproachCase {
    const char* what;
    Vec3 shot, shotStep, target, targetStep;
    bool closing;
    float frames, distance;
};

TEST(AutoplayGeometry, ClosestApproach) {
    const ApproachCase cases[] = {
        {"straight at a still target", {0, 0, -10}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}, true, 20, 0},
        {"a unit beside it", {1, 0, -10}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}, true, 20, 1},
        {"the target coming to meet it", {0, 0, -10}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, -0.5f}, true, 10, 0},
        {"the target stepping aside", {0, 0, -10}, {0, 0, 0.5f}, {0, 0, 0}, {0.1f, 0, 0}, true, 19.230769f, 1.9611614f},
        {"going away", {0, 0, -10}, {0, 0, -0.5f}, {0, 0, 0}, {0, 0, 0}, false, 0, 0},
        {"keeping pace", {0, 0, -10}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0.5f}, false, 0, 0},
    };
    for (const ApproachCase& c : cases) {
        float frames = -1;
        float distance = -1;
        ASSERT_EQ(rs::app::ClosestApproach(c.shot, c.shotStep, c.target, c.targetStep, frames, distance), c.closing)
            << c.what;
        if (!c.closing) continue;
        EXPECT_NEAR(frames, c.frames, 1e-3f) << c.what;
        EXPECT_NEAR(distance, c.distance, 1e-3f) << c.what;
    }
}

TEST(AutoplayGeometry, LeadFollowsTheWalk) {
    // Steady, easing in, easing out to a stop and back: the walk's second
    // order carries the lead past the turn.
    struct Case {
        const char* what;
        Vec3 step, turn;
        float frames;
        Vec3 at;
    } cases[] = {
        {"standing", {0, 0, 0}, {0, 0, 0}, 30, {2, 0, 3}},
        {"walking steadily", {0.1f, 0, 0}, {0, 0, 0}, 10, {3, 0, 3}},
        {"speeding up", {0.1f, 0, 0}, {0.01f, 0, 0}, 10, {3.5f, 0, 3}},
        {"slowing to a stop and back", {0.1f, 0, 0}, {-0.01f, 0, 0}, 20, {2, 0, 3}},
    };
    for (const auto& c : cases) {
        const Vec3 at = rs::app::Lead({2, 0, 3}, c.step, c.turn, c.frames);
        EXPECT_NEAR(glm::length(at - c.at), 0, 1e-4f) << c.what;
    }
}

TEST(AutoplayChoices, DuckAndPressAgain) {
    using rs::app::CoverStep;
    const float never = std::numeric_limits<float>::infinity();
    struct Case {
        bool holding, ducked;
        float incoming;
        CoverStep step;
    } cases[] = {
        // Held: lift for a shot due within 0.5 s.
        {true, false, 0.49f, CoverStep::Lift},
        {true, false, 0.5f, CoverStep::Play},
        {true, false, 0.51f, CoverStep::Play},
        {true, false, never, CoverStep::Play},
        // Up without having ducked: not into a shot due within 0.5 s.
        {false, false, 0.49f, CoverStep::Wait},
        {false, false, 0.5f, CoverStep::Play},
        {false, false, 0.6f, CoverStep::Play},
        // Up after ducking: not until no shot is due within 0.9 s.
        {false, true, 0.5f, CoverStep::Wait},
        {false, true, 0.6f, CoverStep::Wait},
        {false, true, 0.89f, CoverStep::Wait},
        {false, true, 0.9f, CoverStep::Play},
        {false, true, 0.91f, CoverStep::Play},
        {false, true, never, CoverStep::Play},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rs::app::DecideCover(c.holding, c.ducked, c.incoming), c.step)
            << (c.holding ? "holding" : "up") << (c.ducked ? ", ducked, " : ", ") << c.incoming;
}

TEST(AutoplayChoices, WhatABarrelsBlastCatchesAndKills) {
    // A blast of radius 3 and damage 2: caught within 2.25.
    struct Case {
        float distance, health;
        int caught;
        bool kills;
    } cases[] = {
        {2.24f, 5, 1, false}, {2.25f, 5, 1, false}, {2.26f, 5, 0, false},
        {1, 1.9f, 1, true},   {1, 2, 1, true},      {1, 2.1f, 1, false},
        {2.26f, 1, 0, false},  // a kill outside the blast is none
    };
    for (const Case& c : cases) {
        rs::app::BlastCount blast;
        rs::app::CountInBlast(blast, c.distance, c.health, 3, 2);
        EXPECT_EQ(blast.caught, c.caught) << c.distance << " " << c.health;
        EXPECT_EQ(blast.kills, c.kills) << c.distance << " " << c.health;
    }
    // Two enemies add up; one kill stays a kill.
    rs::app::BlastCount two;
    rs::app::CountInBlast(two, 1, 2, 3, 2);
    rs::app::CountInBlast(two, 2, 5, 3, 2);
    EXPECT_EQ(two.caught, 2);
    EXPECT_TRUE(two.kills);
}

TEST(AutoplayChoices, WhichBarrelIsSetOff) {
    struct Case {
        int caught;
        bool kills;
        int bestCaught;
        bool chosen;
    } cases[] = {
        {0, false, 0, false}, {1, false, 0, false}, {1, true, 0, true},  {2, false, 0, true},
        {2, false, 1, true},  {2, false, 2, false}, {3, false, 2, true}, {1, true, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rs::app::BetterBarrel({c.caught, c.kills}, c.bestCaught), c.chosen)
            << c.caught << (c.kills ? " with a kill over " : " over ") << c.bestCaught;
}

TEST(AutoplayChoices, WhichEnemyIsAimedAt) {
    using rs::app::TargetScore;
    struct Case {
        const char* what;
        TargetScore candidate, best;
        bool better;
    } cases[] = {
        {"exposed over covered, though farther", {true, 0, 300}, {false, 0, 10}, true},
        {"covered under exposed, though nearer", {false, 0, 10}, {true, 0, 300}, false},
        {"exposed over covered, though fewer near it", {true, 0, 10}, {false, 3, 10}, true},
        {"more near it, though farther", {false, 2, 300}, {false, 1, 10}, true},
        {"fewer near it, though nearer", {false, 1, 10}, {false, 2, 300}, false},
        {"as many near it and nearer", {true, 1, 99}, {true, 1, 100}, true},
        {"as many near it and as near", {true, 1, 100}, {true, 1, 100}, false},
        {"as many near it and farther", {true, 1, 101}, {true, 1, 100}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(rs::app::BetterTarget(c.candidate, c.best), c.better) << c.what;
}

}  // namespace
