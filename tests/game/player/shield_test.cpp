// tests/game/player/shield_test.cpp
// The shield's poses (the relative lowered pose, the pose routines and
// their interruption), its hit effects, and the side weapons' delayed visual.
#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

class ShieldTest : public PlayerWorld {};

void ExpectNear(const Vec3& got, const Vec3& want) {
    EXPECT_LT(rs::Distance(got, want), 1e-4f) << got.x << " " << got.y << " " << got.z;
}

TEST_F(ShieldTest, CreatedInTheFrontCoverPose) {
    ExpectNear(shield().localPosition(), shieldPose().frontPos);
    EXPECT_LT(rs::Angle(shield().localRotation(), rs::Euler(shieldPose().frontRot)), 0.01f);
}

TEST_F(ShieldTest, LoweringTwiceLowersTwice) {
    StartLevel();
    const Vec3 start = shield().localPosition();
    player().EndShooting();
    h.StepSeconds(0.5f);
    ExpectNear(shield().localPosition(), start - shieldPose().Offset);
    player().EndShooting();
    h.StepSeconds(0.5f);
    ExpectNear(shield().localPosition(), start - shieldPose().Offset * 2.0f);
    EXPECT_LT(rs::Angle(shield().localRotation(), rs::Euler(90, shieldPose().RotationY, 0)), 0.01f);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ShieldTest, PoseRoutinesEaseFrameByFrameAndStopWhereTheyAre) {
    ::Shield& pose = shieldPose();
    pose.SetupSheildPos();
    h.Step(2);
    pose.StopAllCoroutines();
    const Vec3 stopped = shield().localPosition();
    h.Step(10);
    EXPECT_EQ(shield().localPosition(), stopped);
    EXPECT_GT(rs::Distance(stopped, pose.shieldoffset), 0.01f);

    // Three quarters of the way left each frame, whatever the frame time.
    pose.SetupSheildPos();
    const float before = rs::Distance(shield().localPosition(), pose.shieldoffset);
    h.Step();
    EXPECT_NEAR(rs::Distance(shield().localPosition(), pose.shieldoffset), before * 0.75f, 1e-4);
    ASSERT_TRUE(h.StepUntil([&] { return pose.runningRoutines() == 0; }, 200));
    ExpectNear(shield().localPosition(), pose.shieldoffset);

    // An inactive shield takes no pose.
    player().Shield->SetActive(false);
    pose.FrontCameraSheildSetup();
    EXPECT_EQ(pose.runningRoutines(), 0);
}

TEST_F(ShieldTest, EveryEnteringColliderSparksAlongTheShieldsUp) {
    rs::GameObject& bullet = h.Create("Bullet");
    bullet.transform().SetPosition({0.3f, 1.2f, 0.8f});
    rs::Collider& c = bullet.AddComponent<rs::BoxCollider>();
    shieldPose().OnTriggerEnter(c);
    shieldPose().OnTriggerEnter(c);
    std::vector<rs::GameObject*> sparks;
    for (rs::GameObject* root : scene().roots())
        if (root->name() == "ShieldSpark(Clone)") sparks.push_back(root);
    ASSERT_EQ(sparks.size(), 2u);
    for (rs::GameObject* s : sparks) {
        ExpectNear(s->transform().position(), bullet.transform().position());
        EXPECT_LT(rs::Angle(s->transform().forward(), shield().up()), 0.01f);
    }
}

TEST_F(ShieldTest, SideWeaponShowsItsVisualAfterTheDelay) {
    struct Row {
        const char* name;
        bool pistol;  // SidePistolDelay takes child 1, SideScarRpgDelay child 0
        float dealy;
        float scale, frame;  // the delay is game time: scaled, and capped per frame
        int framesHidden;
    };
    // The cap is 1/15 s, so a 0.2 s frame counts 1/15 s, or 1/30 s at half speed.
    const Row rows[] = {
        {"pistol, no delay: the next frame", true, 0, 1, kDt, 1},
        {"rifle, no delay: the next frame", false, 0, 1, kDt, 1},
        {"pistol, 0.5 s", true, 0.5f, 1, kDt, 25},
        {"rifle, 0.5 s", false, 0.5f, 1, kDt, 25},
        {"pistol, 0.305 s at half speed", true, 0.305f, 0.5f, kDt, 31},
        {"rifle, 0.305 s at half speed", false, 0.305f, 0.5f, kDt, 31},
        {"pistol, 0.29 s across 0.2 s frames", true, 0.29f, 1, 0.2f, 5},
        {"rifle, 0.29 s at half speed across 0.2 s frames", false, 0.29f, 0.5f, 0.2f, 9},
    };
    ASSERT_FLOAT_EQ(h.engine().time().maximumDeltaTime, 1.0f / 15);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::Time::SetTimeScale(row.scale);
        rs::GameObject& weapon = h.Create(row.name);
        weapon.SetActive(false);
        rs::GameObject& a = h.Create("A", &weapon.transform());
        rs::GameObject& b = h.Create("B", &weapon.transform());
        if (row.pistol)
            weapon.AddComponent<SidePistolDelay>().dealy = row.dealy;
        else
            weapon.AddComponent<SideScarRpgDelay>().dealy = row.dealy;
        rs::GameObject& visual = row.pistol ? b : a;
        rs::GameObject& other = row.pistol ? a : b;
        weapon.SetActive(true);
        EXPECT_FALSE(visual.activeSelf());
        for (int i = 0; i < row.framesHidden - 1; ++i) h.engine().Step(row.frame);
        EXPECT_FALSE(visual.activeSelf());
        h.engine().Step(row.frame);
        EXPECT_TRUE(visual.activeSelf());
        EXPECT_TRUE(other.activeSelf());
    }
    rs::Time::SetTimeScale(1);
    EXPECT_EQ(errors(), 0);
}

}  // namespace
