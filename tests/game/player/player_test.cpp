// tests/game/player/player_test.cpp
// The player character: its guns at creation, health and hits, death (the
// ragdoll impulse and the rising camera), the look-at glide, the run mode
// and the win view.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "engine/tween/ease.h"
#include "game/core/ui_manager.h"
#include "game/player/damage_vingette.h"
#include "game/player/health_bar.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

// Drives the player through direct calls and reads the outcome from the player, the HUD and the
// screens. Most tests start the level, arm the pack where a shooting phase is needed, act, and
// check at once what the call itself must change; they step frames only for what eases over time.
// The lookups go by path, below the player for template parts and from World for the HUD, so node
// names in the template and the fixture must match them.
class PlayerTest : public PlayerWorld {
protected:
    rs::GameObject& child(const std::string& path) { return player().transform().Find(path)->gameObject(); }
    PlayerDamageTracker& tracker() { return *child("Hitbox").GetComponent<PlayerDamageTracker>(); }
    float vignetteAlpha() { return find("World/Canvas/Vignette").GetComponent<rs::Image>()->color.a; }
    // This is the value the bar is heading for, which changes with the hit itself. The slider's
    // own value follows over later frames.
    float barTarget() { return find("World/Canvas/Health").GetComponent<PlayerHealthBar>()->_fill; }
};

TEST_F(PlayerTest, CreationActivatesOnlyTheGunOfTheLevel) {
    EXPECT_EQ(player().CurrentGun->gunType, GunTypes::Pistol);
    EXPECT_TRUE(child("FirstPersonCam/Pistol").activeSelf());
    EXPECT_FALSE(child("FirstPersonCam/Scar").activeSelf());
    EXPECT_FALSE(child("FirstPersonCam/RPG").activeSelf());
    EXPECT_TRUE(player().started);
    EXPECT_EQ(player().cameraTargetParent.get(), &child("LookAtParent").transform());
    // This is the look-at point's resting offset, to which the glide after a pack returns.
    EXPECT_EQ(player().cameraLookAt->localPosition(), Vec3(0, 0, 0.79f));
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, HealthStaysWithinMaxHealth) {
    StartLevel();
    EXPECT_EQ(player().Health(), 5);
    EXPECT_EQ(healthSlider().value(), 1);
    // The setter caps at the maximum, so 7 is stored as 5, while 2 lies in range and is kept.
    player().Health(7);
    EXPECT_EQ(player().Health(), 5);
    player().Health(2);
    EXPECT_EQ(player().Health(), 2);
}

TEST_F(PlayerTest, HitsCountOnlyInAShootingPhase) {
    StartLevel();
    tracker().setDamage();  // riding between packs
    EXPECT_EQ(player().Health(), 5);
    ArmPack();
    tracker().setDamage();
    EXPECT_EQ(player().Health(), 4);
    // One hit out of five leaves 4 / 5 = 0.8 of the bar.
    EXPECT_EQ(barTarget(), 0.8f);
    EndPack();
    tracker().setDamage();
    EXPECT_EQ(player().Health(), 4);
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, FiveHitsKillAndTheFifthStillShows) {
    StartLevel();
    ArmPack();
    for (int hit = 1; hit <= 4; ++hit) {
        tracker().setDamage();
        // Five frames between hits let the vignette fade, so the check after the loop finds it
        // below its peak of 0.5. The fifth hit is read without a step and must show exactly 0.5.
        h.StepSeconds(0.1f);
    }
    EXPECT_EQ(player().Health(), 1);
    EXPECT_LT(vignetteAlpha(), 0.5f);
    tracker().setDamage();
    EXPECT_EQ(player().Health(), 0);
    EXPECT_EQ(barTarget(), 0);
    EXPECT_EQ(vignetteAlpha(), 0.5f);
    // Everything from here to the touch area check happens inside the killing call, before another
    // frame runs.
    EXPECT_FALSE(player().IsShootable);
    EXPECT_FALSE(player().Shield->activeSelf());
    EXPECT_FALSE(player().CurrentGun->gameObject().activeSelf());
    EXPECT_TRUE(player().Ragdoll->activeSelf());
    EXPECT_EQ(UIManager::Default()->CurState(), UIManager::State::Failed);
    EXPECT_FALSE(find("World/Canvas/Touch").activeSelf());
    tracker().setDamage();  // after death: ignored
    EXPECT_EQ(player().Health(), 0);
    // The bar needs time to ease down to the target it was given at the hit.
    h.StepSeconds(1.2f);
    EXPECT_EQ(healthSlider().value(), 0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, DeathPushesTheRagdollAwayFromTheCameraAndRaisesTheView) {
    StartLevel();
    ArmPack();
    // Both positions are taken before death, because dying moves the view and the expected values
    // are relative to where it was.
    const Vec3 eye = player().firsFaceCam->transform().position();
    const Vec3 follow0 = player().cameraFollowBy->position();
    player().Health(0);
    auto bodies = player().Ragdoll->GetComponentsInChildren<rs::Rigidbody>();
    ASSERT_GE(bodies.size(), 2u);
    const Vec3 away = rs::Normalized(bodies[0]->position() - eye);
    for (rs::Rigidbody* body : bodies) {
        // Every part moves along the first part's direction, J / mass fast.
        EXPECT_LT(rs::Angle(body->velocity(), away), 0.1f);
        // An impulse changes speed by J / mass: 10 on a mass of 2 would give 5 units a second. No
        // frame has run since death, so gravity and joints have not altered the velocities yet.
        EXPECT_NEAR(rs::Distance(body->velocity(), Vec3(0, 0, 0)), tuning().playerDeathRigidbodyForce / body->mass(), 1e-3);
    }
    // The look-at point hangs on the first body with no offset, so the view follows the ragdoll as
    // it falls.
    EXPECT_EQ(player().cameraLookAt->parent(), &bodies[0]->transform());
    EXPECT_EQ(player().cameraLookAt->localPosition(), Vec3(0, 0, 0));

    h.StepSeconds(0.5f);
    // The view rises 5 units in 1 s. Halfway, OutCirc gives sqrt(1 - 0.25), about 0.866, so the
    // rise is about 4.33. It moves nearly 0.06 a frame there, so a tolerance of 0.02 also catches
    // a shift of one frame.
    EXPECT_NEAR(player().cameraFollowBy->position().y, follow0.y + 5 * rs::EaseValue(rs::Ease::OutCirc, 0.5f), 0.02);
    h.StepSeconds(0.6f);
    // After 1.1 s in all the tween is over and the full rise must hold.
    EXPECT_NEAR(player().cameraFollowBy->position().y, follow0.y + 5, 1e-4);
    EXPECT_EQ(UIManager::Default()->CurState(), UIManager::State::Failed);
}

TEST_F(PlayerTest, LookAtGlidesToThePackAndBack) {
    StartLevel();
    ArmPack();
    EXPECT_TRUE(player().moveLookAtTarget);
    EXPECT_EQ(player().cameraLookAt->parent(), &pack());
    // The limit of 500 frames is 10 s. The position below means something only once the glide has
    // ended, hence the assert.
    ASSERT_TRUE(h.StepUntil([&] { return !player().moveLookAtTarget; }, 500));
    const Vec3 p = player().cameraLookAt->localPosition();
    EXPECT_LE(std::abs(p.x), 0.1f);
    EXPECT_LE(std::abs(p.z), 0.1f);
    EXPECT_GT(p.y, 0.1f);  // the height is not tested: it stops short of the target point
    // Ten more frames without any change show that the glide has stopped and is not merely slow.
    h.Step(10);
    EXPECT_EQ(player().cameraLookAt->localPosition(), p);

    EndPack();
    EXPECT_EQ(player().cameraLookAt->parent(), &child("LookAtParent").transform());
    ASSERT_TRUE(h.StepUntil([&] { return !player().moveLookAtTarget; }, 500));
    const Vec3 back = player().cameraLookAt->localPosition();
    EXPECT_LE(std::abs(back.x), 0.1f);
    // The target lies at 0.79 in z and the glide may stop up to 0.1 away from it, so the limit is
    // 0.89.
    EXPECT_LE(std::abs(back.z), 0.79f + 0.1f);
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, LookAtGlideStepsWithGameTime) {
    // Each frame moves the look-at target by 2.5 x the game frame time of
    // the way to the point 2 units above the pack; the cap is 0.2 s here.
    h.engine().time().maximumDeltaTime = 0.2f;
    StartLevel();
    ArmPack();
    struct Case {
        const char* name;
        float scale, frame, k;
    } cases[] = {
        {"a 0.02 s frame", 1, kDt, 0.05f},
        {"a 0.02 s frame at half speed", 0.5f, kDt, 0.025f},
        {"a frame longer than the cap", 1, 1.0f, 0.5f},
        {"a frame longer than the cap at half speed", 0.5f, 1.0f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs::Time::SetTimeScale(c.scale);
        const Vec3 before = player().cameraLookAt->localPosition();
        h.engine().Step(c.frame);
        ASSERT_TRUE(player().moveLookAtTarget);
        const Vec3 want = rs::Lerp(before, Vec3(0, 2, 0), c.k);
        EXPECT_NEAR(rs::Distance(player().cameraLookAt->localPosition(), want), 0, 1e-4f);
    }
    rs::Time::SetTimeScale(1);
}

TEST_F(PlayerTest, RunModeLeavesTheShieldAndDropsCover) {
    StartLevel();
    // The shield is switched off by hand first, so the check below would notice if run mode
    // switched it on.
    player().Shield->SetActive(false);
    player().StartRunShooting(pack());
    EXPECT_FALSE(player().useSheild);
    EXPECT_TRUE(player().IsShootable);
    EXPECT_FALSE(player().Shield->activeSelf());
    // EndShooting also lowers the shield, and an inactive shield takes no pose, so it is made
    // active again first.
    player().Shield->SetActive(true);
    player().EndShooting();
    EXPECT_TRUE(player().useSheild);
    EXPECT_FALSE(player().IsShootable);
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, WinHidesShieldAndGunAndSwitchesTheView) {
    StartLevel();
    // Both cameras are checked because the win view must switch one on and the other off.
    player().OnWin();
    EXPECT_FALSE(player().Shield->activeSelf());
    EXPECT_FALSE(player().CurrentGun->gameObject().activeSelf());
    EXPECT_TRUE(player().thirdFaceCam->gameObject().activeSelf());
    EXPECT_FALSE(player().firsFaceCam->gameObject().activeSelf());
    EXPECT_TRUE(player().Helicopter->activeSelf());
    EXPECT_EQ(errors(), 0);
}

TEST_F(PlayerTest, CoverTurnsTheFirstChild) {
    StartLevel();
    ArmPack();  // the release of the phase start: cover
    rs::Transform& model = *player().transform().GetChild(0);
    EXPECT_LT(rs::Angle(model.localRotation(), rs::Euler(0, 18, 0)), 0.01f);
    Press();
    ASSERT_TRUE(h.StepUntil([&] { return touch().state().reloadStarted; }, 200));  // the magazine is empty
    EXPECT_LT(rs::Angle(model.localRotation(), rs::Euler(0, 18, 0)), 0.01f);
    ASSERT_TRUE(h.StepUntil([&] { return !touch().state().reloadStarted; }, 200));
    EXPECT_LT(rs::Angle(model.localRotation(), rs::Euler(0, 18, 0)), 0.01f);
    h.Step();  // the restart after the reload
    EXPECT_LT(rs::Angle(model.localRotation(), rs::Euler(0, 0, 0)), 0.01f);
    EXPECT_EQ(errors(), 0);
}

}  // namespace
