// tests/game/feedback/hit_marker_test.cpp
// What a hit and a blast show at the crosshair and in the view, in the game
// as it is played (tests/game/core/play_world.h), at 1/64 s frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/play_world.h"
#include "engine/core/trace.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/enemy.h"
#include "game/player/player.h"

namespace {

class HitMarkerTest : public ::testing::Test {
protected:
    HitMarkerTest() {
        rs::PlayerPrefs::OpenInMemory();
        world = std::make_unique<PlayWorld>();
        world->Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
        EXPECT_TRUE(world->UntilPack(0));
    }
    rs::Image& image() { return *world->Find("UI/Progress/CrosshairArea/Crosshair/HitMarker")->GetComponent<rs::Image>(); }
    float size() { return image().rectTransform()->sizeDelta().x; }
    Enemy& enemy() { return *world->run().shootingGoals.at(0).Enemies.at(0); }

    std::unique_ptr<PlayWorld> world;
};

TEST_F(HitMarkerTest, AHitFlashesTheMarkForItsRealSecondsAHeadShotRedAndLarger) {
    const float own = size();
    EXPECT_EQ(image().color.a, 0.0f) << "nothing before a hit";
    const long fade = PlayWorld::Frames(0.22);
    struct Row {
        const char* name;
        float timeScale;
        bool head;
        rs::Color colour;
        float grownBy;  // the size just after the hit, times its own
        float frame;     // seconds a frame; the cap is 1/15 s
        long frames;     // until the mark is gone
    };
    const Row rows[] = {
        {"a body hit", 1, false, {1, 1, 1, 1}, 1, PlayWorld::kDt, fade},
        {"a head shot", 1, true, {1, 0.3f, 0.2f, 1}, 1.35f, PlayWorld::kDt, fade},
        {"a body hit in slow motion: the same real seconds", 0.5f, false, {1, 1, 1, 1}, 1, PlayWorld::kDt, fade},
        {"a body hit across 0.2 s frames: 1/15 s each", 1, false, {1, 1, 1, 1}, 1, 0.2f, 4},
        {"a body hit in slow motion across 0.2 s frames", 0.5f, false, {1, 1, 1, 1}, 1, 0.2f, 4},
    };
    ASSERT_FLOAT_EQ(world->harness().engine().time().maximumDeltaTime, 1.0f / 15);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::Time::SetTimeScale(row.timeScale);
        if (row.head)
            enemy().Headshot(0.25f);
        else
            enemy().SetDamage(0.25f);
        EXPECT_EQ(image().color, row.colour);
        EXPECT_NEAR(size(), own * row.grownBy, 1e-3f);
        for (long i = 0; i < row.frames - 1; ++i) world->harness().engine().Step(row.frame);
        EXPECT_GT(image().color.a, 0.0f) << "still showing a frame before its time";
        world->harness().engine().Step(row.frame);
        EXPECT_EQ(image().color.a, 0.0f);
        EXPECT_NEAR(size(), own, 1e-3f) << "back to its own size";
    }
    rs::Time::SetTimeScale(1);
    EXPECT_EQ(world->errors(), 0);
}

// A body hit soon after a head shot (in the first half of its mark) keeps
// the head shot's red mark, shown in full again; later, it shows its own.
TEST_F(HitMarkerTest, ABodyHitSoonAfterAHeadShotKeepsTheHeadShotsMark) {
    const rs::Color red{1, 0.3f, 0.2f, 1}, white{1, 1, 1, 1};
    struct Row {
        const char* name;
        double after;  // seconds from the head shot to the body hit
        rs::Color colour;
    };
    const Row rows[] = {{"0.05 s after", 0.05, red}, {"0.16 s after", 0.16, white}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enemy().Headshot(0.1f);
        world->Step(PlayWorld::Frames(row.after));
        enemy().SetDamage(0.1f);
        EXPECT_EQ(image().color, row.colour);
        world->Step(PlayWorld::Frames(0.5));
        EXPECT_EQ(image().color.a, 0.0f);
    }
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(HitMarkerTest, ABarrelsBlastShakesTheViewHarderThanARocketsAtTheSamePlace) {
    std::vector<float> shakes;  // magnitudes
    rs::Trace::SetSink([&](std::string_view kind, const nlohmann::json& f) {
        if (kind == "shake") shakes.push_back(f.value("magnitude", 0.0f));
    });
    rs::Transform& follow = *world->run().Player->cameraFollowBy;
    const rs::Vec3 rest = follow.localPosition();
    rs::Vec3 ahead = follow.position() + follow.forward() * 8.0f;
    ahead.y = 0;

    rs::GameObject* barrelTemplate = rs::Templates::Load("props/Barrel");
    ASSERT_NE(barrelTemplate, nullptr);
    world->scene().Instantiate(*barrelTemplate, ahead, rs::QuatIdentity()).GetComponent<BarrelExplosion>()->Explode();
    world->Step(2);
    ASSERT_EQ(shakes.size(), 1u) << "the blast 8 m ahead shakes the view";
    ASSERT_NE(world->scene().Find("BarrelBlast(Clone)"), nullptr);
    world->Step(PlayWorld::Frames(0.3));
    EXPECT_NE(follow.localPosition(), rest);
    world->Step(PlayWorld::Frames(0.4));
    EXPECT_EQ(follow.localPosition(), rest) << "the shake ends where it started";

    rs::GameObject* rocketBlast = rs::Templates::Load("projectiles/Explosion");
    ASSERT_NE(rocketBlast, nullptr);
    world->scene().Instantiate(*rocketBlast, ahead, rs::QuatIdentity());
    world->Step(2);
    rs::Trace::SetSink({});
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_GT(shakes[0], 1.4f * shakes[1]);
    EXPECT_EQ(world->errors(), 0);
}

}  // namespace
