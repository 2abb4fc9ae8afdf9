// tests/game/player/shield_test.cpp
// The shield's poses (the relative lowered pose, the pose routines and
// their interruption), its hit effects, the window's flash where it is
// struck, and the side weapons' delayed visual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

// Checks poses by starting them on the shield or through the player and comparing its local
// transform after some frames. Pose changes run over time, so the tests step a fixed span or wait
// until no routine is running. The spark test calls the trigger handler directly, and the side
// weapon test builds its own small objects instead of using the player's.
class ShieldTest : public PlayerWorld {};

// One distance covers all three axes, and the small margin absorbs the rounding that easing
// leaves.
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
    // Lowering subtracts Offset from wherever the shield is, so a second call ends at start - 2 *
    // Offset. The rotation is absolute and stays at 90 degrees about x. Each call gets 0.5 s to
    // finish, or the second would start from a point on the way.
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
    // Two frames leave the shield partway. The distance check below confirms this, since a
    // finished pose would also hold still.
    h.Step(2);
    pose.StopAllCoroutines();
    const Vec3 stopped = shield().localPosition();
    h.Step(10);
    EXPECT_EQ(shield().localPosition(), stopped);
    EXPECT_GT(rs::Distance(stopped, pose.shieldoffset), 0.01f);

    // Three quarters of the way left each frame, whatever the frame time.
    pose.SetupSheildPos();
    // The distance is read after the call, so whatever the routine does at once is not counted in
    // the step. From 0.4 away, one frame leaves 0.3 and the next 0.225.
    const float before = rs::Distance(shield().localPosition(), pose.shieldoffset);
    h.Step();
    EXPECT_NEAR(rs::Distance(shield().localPosition(), pose.shieldoffset), before * 0.75f, 1e-4);
    // Shrinking by a quarter each frame never reaches zero, so the routine must end by itself and
    // leave the shield on the target.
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
    // The handler is called directly, so no physics step moves the bullet or adds a contact.
    // Passing the same collider twice must give two sparks, because repeats are not filtered.
    shieldPose().OnTriggerEnter(c);
    shieldPose().OnTriggerEnter(c);
    std::vector<rs::GameObject*> sparks;
    // Sparks are looked for among the scene's roots, so they must not be parented to the shield.
    for (rs::GameObject* root : scene().roots())
        if (root->name() == "ShieldSpark(Clone)") sparks.push_back(root);
    ASSERT_EQ(sparks.size(), 2u);
    for (rs::GameObject* s : sparks) {
        ExpectNear(s->transform().position(), bullet.transform().position());
        EXPECT_LT(rs::Angle(s->transform().forward(), shield().up()), 0.01f);
    }
}

// The strike's flash: on at its colour's alpha where the eye sees the struck
// point on the window's near face, then fading on game time by the square of
// the time left over 0.15 s, then off; frames longer than the cap count
// 1/15 s, a pause holds it, a new strike starts it again.
TEST_F(ShieldTest, AStrikeFlashesTheWindowWhereTheEyeSeesItFadingOnGameTime) {
    StartLevel();
    h.Step(30);  // the shield at rest in front cover
    ::Shield& pose = shieldPose();
    ASSERT_NE(pose.strikeFlash.get(), nullptr);
    rs::MeshRenderer& flash = *pose.strikeFlash;
    rs::Transform& window = *flash.transform().parent();
    const float peak = flash.color.a;
    ASSERT_GT(peak, 0.5f);
    EXPECT_FALSE(flash.enabled()) << "off before any strike";
    EXPECT_EQ(pose.strikeFlashAlpha(), 0.0f);
    const Vec3 eye = shield().parent()->position();
    // A point half a metre past the window's centre, seen from the eye.
    const Vec3 struck = eye + rs::Normalized(window.position() - eye) * (rs::Distance(window.position(), eye) + 0.5f);

    struct Row {
        const char* name;
        float scale, frame;  // time scale, real seconds a frame
        int lit;             // frames after the strike still showing it
    };
    const Row rows[] = {
        {"0.02 s frames", 1, kDt, 7},                    // 0.14 s lit, 0.16 s off
        {"0.02 s frames at 0.4 speed", 0.4f, kDt, 18},  // 0.144 s lit, 0.152 s off
        {"0.2 s frames (1/15 s each)", 1, 0.2f, 2},     // 0.133 s lit, 0.2 s off
        {"0.2 s frames at half speed", 0.5f, 0.2f, 4},  // 0.133 s lit, 0.167 s off
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::Time::SetTimeScale(row.scale);
        const float step = std::min(row.frame, 1.0f / 15) * row.scale;
        pose.OnProjectileEnter(pose, struck);
        EXPECT_TRUE(flash.enabled());
        EXPECT_FLOAT_EQ(pose.strikeFlashAlpha(), peak);
        for (int k = 1; k <= row.lit; ++k) {
            h.engine().Step(row.frame);
            const float left = 1 - static_cast<float>(k) * step / ::Shield::kStrikeFlashSeconds;
            EXPECT_NEAR(pose.strikeFlashAlpha(), peak * left * left, 1e-3f) << "frame " << k;
        }
        h.engine().Step(row.frame);
        EXPECT_EQ(pose.strikeFlashAlpha(), 0.0f);
        EXPECT_FALSE(flash.enabled());
    }
    rs::Time::SetTimeScale(1);

    // On the near face, on the line from the eye through the struck point.
    pose.OnProjectileEnter(pose, struck);
    const Vec3 at = flash.transform().position();
    const Vec3 local = window.InverseTransformPoint(at);
    EXPECT_NEAR(std::abs(local.y), 0.6f, 1e-4f);
    EXPECT_EQ(local.y > 0, window.InverseTransformPoint(eye).y > 0) << "on the face toward the eye";
    EXPECT_LT(rs::Magnitude(rs::Cross(rs::Normalized(at - eye), rs::Normalized(struck - eye))), 1e-3f);
    // A pause holds it; a new strike starts it again.
    h.Step(3);
    const float held = pose.strikeFlashAlpha();
    h.engine().SetGamePaused(true);
    h.Step(20);
    EXPECT_EQ(pose.strikeFlashAlpha(), held);
    h.engine().SetGamePaused(false);
    pose.OnProjectileEnter(pose, struck);
    EXPECT_FLOAT_EQ(pose.strikeFlashAlpha(), peak);
    h.Step(7);
    EXPECT_GT(pose.strikeFlashAlpha(), 0.0f);
    h.Step();
    EXPECT_EQ(pose.strikeFlashAlpha(), 0.0f);

    // A strike past the window's edge flashes within the rim.
    pose.OnProjectileEnter(pose, window.position() + window.right() * 2.0f);
    const Vec3 edge = window.InverseTransformPoint(flash.transform().position());
    EXPECT_NEAR(std::abs(edge.x), 0.38f, 1e-4f);
    EXPECT_LE(std::abs(edge.z), 0.38f + 1e-4f);
    EXPECT_EQ(errors(), 0);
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
