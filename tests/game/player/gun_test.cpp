// tests/game/player/gun_test.cpp
// One shot along a camera ray (muzzle, direction, layer 8), the recoil
// shake, and the rest placement of each kind.
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

// Fires the guns of the shared player world directly, with no input involved, and checks what a
// shot leaves behind. A shot puts a projectile under the storage object and turns on the noise of
// the first-person camera, so the tests read the projectile's pose and lifetime, the noise gain
// and the gun's local placement. Tests that look up the projectile need the storage to hold just
// that one, so earlier shots must be gone first.
class GunTest : public PlayerWorld {
protected:
    // At rest the pistol is yawed by 180 degrees, so its forward axis points back at the player;
    // subtracting it moves the point ahead, out to the muzzle.
    Vec3 Muzzle() { return gun().transform().position() - gun().transform().forward() * gun().offset; }
    // A wrong count is recorded but does not stop the test, because gtest's fatal assertions
    // cannot be used in a function that returns a value.
    rs::Transform& OnlyProjectile() {
        EXPECT_EQ(storage().childCount(), 1);
        return *storage().GetChild(0);
    }
};

TEST_F(GunTest, ShotGoesFromTheMuzzleToWhatTheRayHits) {
    struct Row {
        const char* name;
        Vec3 direction;
        bool wallOnLayer8;
        bool hits;  // the target box 20 units ahead
    };
    const Row rows[] = {
        {"a hit: from the muzzle straight at the hit point", {0, 0, 1}, false, true},
        {"a miss: parallel to the camera ray", {0, 1, 0.2f}, false, false},
        {"layer 8 is ignored by the aiming ray", {0, 0, 1}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::GameObject* wall = nullptr;
        if (row.wallOnLayer8) {
            wall = &h.Create("Layer8Wall");
            // The wall stands across the line to the target. If the aiming ray stopped at it, the
            // aim point would lie near z 5 instead of 19.5, and a shot from the off-centre muzzle
            // would turn by far more than the 0.05 degrees allowed below.
            wall->SetLayer(8);
            wall->transform().SetPosition({0, 1.6f, 5});
            wall->transform().SetLocalScale({10, 10, 0.2f});
            wall->AddComponent<rs::BoxCollider>();
            h.Step();
        }
        const rs::Ray ray(rs::Camera::main()->transform().position(), row.direction);
        const Vec3 muzzle = Muzzle();
        gun().Shoot(ray);
        rs::Transform& shot = OnlyProjectile();
        EXPECT_LT(rs::Distance(shot.position(), muzzle), 1e-4f);
        // The target's near face is the plane z = 19.5; dividing by the z part of the direction
        // gives the distance along the ray to it. The miss row does not use this point.
        const Vec3 hitPoint = ray.GetPoint((19.5f - ray.origin.z) / ray.direction.z);
        const Vec3 want = row.hits ? rs::Normalized(hitPoint - muzzle) : ray.direction;
        EXPECT_LT(rs::Angle(shot.forward(), want), 0.05f);
        // Removed at once because the loop steps no frame before the next row, which again expects
        // a single projectile in the storage.
        scene().DestroyImmediate(shot.gameObject());
        if (wall) scene().DestroyImmediate(*wall);
    }
    EXPECT_EQ(errors(), 0);
}

TEST_F(GunTest, ProjectileLivesReflectTimeUnderTheStore) {
    // Straight up, where there is nothing to hit: a pistol bullet ahead would
    // bounce off the target back into the player's own hitbox and end early.
    gun().Shoot(rs::Ray({0, 1.6f, 0}, {0, 1, 0}));
    rs::GameObject& shot = OnlyProjectile().gameObject();
    EXPECT_EQ(shot.name(), "ProjectilePistol(Clone)");
    rs::Ref<rs::GameObject> alive(&shot);
    h.StepSeconds(run().ReflectTime - kDt);
    EXPECT_TRUE(alive);
    h.Step(2);
    // Ended: gone from the store (the copy waits in the projectile pool).
    EXPECT_FALSE(alive && alive->activeInHierarchy());
    EXPECT_EQ(storage().childCount(), 0);
}

TEST_F(GunTest, RecoilShakeLastsItsTimeAfterEachShot) {
    rs::CameraNoise& noise = *player().firsFaceCam->noise();
    // Each kind shakes for a fraction of a second, by default and in the
    // player template (never for good).
    EXPECT_GT(Gun().shakeTime, 0);
    for (rs::Transform* kind : {player().transform().Find("FirstPersonCam/Pistol"),
                                player().transform().Find("FirstPersonCam/Scar"),
                                player().transform().Find("FirstPersonCam/RPG")}) {
        ASSERT_NE(kind, nullptr);
        const float time = kind->gameObject().GetComponent<::Gun>()->shakeTime;
        EXPECT_GT(time, 0) << kind->gameObject().name();
        EXPECT_LT(time, 0.5f) << kind->gameObject().name();
    }

    // A held finger on the touch area: the pistol fires at 0.3 and 0.7 s;
    // the noise is on from each shot for shakeTime of game time, then off
    // until the next, while the ride view stays still.
    StartLevel();
    ArmPack();
    h.StepSeconds(0.5f);
    const float shake = gun().shakeTime;
    ASSERT_EQ(shake, 0.15f);
    rs::Input::QueuePointer(0, true, kCentre);
    const double t0 = now() + kDt;
    std::vector<double> on, off;
    bool shaking = false;
    while (now() < t0 + 1.0) {
        h.Step();
        const bool nowShaking = noise.m_AmplitudeGain > 0;
        if (nowShaking && !shaking) on.push_back(now() - t0);
        if (!nowShaking && shaking) off.push_back(now() - t0);
        shaking = nowShaking;
        if (nowShaking) {
            EXPECT_EQ(noise.m_AmplitudeGain, gun().shakeIntencity);
        }
    }
    ExpectTimes(on, {0.3, 0.7});
    // The timer counts down in the frame steps after the shot's frame: off
    // in the first frame whose step takes it to zero or below.
    ExpectTimes(off, {0.3 + 8 * kDt, 0.7 + 8 * kDt});

    // A shot during a shake restarts it; disabling the gun mid-shake stops
    // it and restores the rest pose.
    const rs::Ray ahead({0, 1.6f, 0}, {0, 0, 1});
    gun().Shoot(ahead);
    h.Step(5);
    gun().Shoot(ahead);
    h.Step(7);
    EXPECT_EQ(noise.m_AmplitudeGain, gun().shakeIntencity);
    h.Step();
    EXPECT_EQ(noise.m_AmplitudeGain, 0);
    gun().Shoot(ahead);
    gun().transform().SetLocalPosition({1, 1, 1});
    gun().gameObject().SetActive(false);
    EXPECT_EQ(noise.m_AmplitudeGain, 0);
    EXPECT_EQ(gun().shakeTimer, 0);
    EXPECT_EQ(gun().transform().localPosition(), gun().startPosPistol);
    EXPECT_LT(rs::Angle(gun().transform().localRotation(), rs::Euler(35, 180, 0)), 0.01f);
    EXPECT_EQ(errors(), 0);
}

TEST_F(GunTest, RecoilShakeCountsGameTime) {
    // The cap is 0.2 s here: a frame of 1 s advances the game by 0.2 s, at
    // half speed by 0.1 s.
    h.engine().time().maximumDeltaTime = 0.2f;
    rs::CameraNoise& noise = *player().firsFaceCam->noise();
    const rs::Ray ahead({0, 1.6f, 0}, {0, 0, 1});
    gun().shakeIntencity = 1.5f;
    struct Case {
        const char* name;
        float scale, frame, shakeTime;
        int framesOn;  // frames after the shot with the noise still on
    } cases[] = {
        {"half speed, 0.02 s frames", 0.5f, kDt, 0.085f, 8},
        {"used up exactly in the fourth frame of 1/64 s", 1, 1.0f / 64, 0.0625f, 3},
        {"a frame longer than the cap", 1, 1.0f, 0.25f, 1},
        {"half speed, frames longer than the cap", 0.5f, 1.0f, 0.25f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs::Time::SetTimeScale(c.scale);
        gun().shakeTime = c.shakeTime;
        gun().Shoot(ahead);
        for (int i = 0; i < c.framesOn; ++i) h.engine().Step(c.frame);
        EXPECT_EQ(noise.m_AmplitudeGain, 1.5f);
        h.engine().Step(c.frame);
        EXPECT_EQ(noise.m_AmplitudeGain, 0);
    }
    rs::Time::SetTimeScale(1);
}

TEST_F(GunTest, EachKindTakesItsRestPlacement) {
    struct Row {
        const char* path;
        Vec3 position;
        float offset;
        Vec3 restRotation;  // rotationAmount
        Vec3 enabledRotation;
    };
    const Row rows[] = {
        {"Pistol", {0.2f, -0.3f, 0.8f}, 0.5f, {35, 180, 0}, {35, 180, 0}},
        {"Scar", {0.282f, -0.788f, 0.742f}, 1.5f, {90, 190, 0}, {90, 190, 0}},
        {"RPG", {0.5f, -0.3f, 0.2f}, 2.5f, {0, 240, 0}, {180, 0, 180}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        rs::GameObject& go = player().transform().Find("FirstPersonCam")->Find(row.path)->gameObject();
        go.SetActive(false);
        go.SetActive(true);
        Gun& g = *go.GetComponent<Gun>();
        EXPECT_EQ(g.transform().localPosition(), row.position);
        EXPECT_EQ(g.startPos, row.position);
        EXPECT_EQ(g.offset, row.offset);
        EXPECT_EQ(g.rotationAmount, row.restRotation);
        EXPECT_LT(rs::Angle(g.transform().localRotation(), rs::Euler(row.enabledRotation)), 0.01f);
        ASSERT_TRUE(g.RpgProjeclile);
        if (g.gunType == GunTypes::RPG) {
            EXPECT_EQ(g.RpgProjeclile->name(), "Rocket");
            EXPECT_EQ(h.log().Lines(rs::LogLevel::Debug).back(), "RPG");
        } else {
            // Every enabling adds one more empty " projectile base" child.
            EXPECT_EQ(g.RpgProjeclile->name(), std::string(row.path) + " projectile base");
            EXPECT_EQ(g.RpgProjeclile->transform().parent(), &g.transform());
        }
    }
    rs::Transform& pistol = *player().transform().Find("FirstPersonCam")->Find("Pistol");
    int bases = 0;
    for (rs::Transform* c : pistol.children()) bases += c->gameObject().name() == "Pistol projectile base";
    EXPECT_EQ(bases, 2);
    EXPECT_EQ(errors(), 0);
}

}  // namespace
