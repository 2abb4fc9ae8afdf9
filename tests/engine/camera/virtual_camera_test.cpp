// tests/engine/camera/virtual_camera_test.cpp
// Virtual cameras driving the main camera: follow and look-at placement,
// switching by activation (blended, with priority first and the most recent
// activation among equals), the field of view, and the noise channel (gain 0
// is still, gain above 0 shakes, back to 0 is still again).
#include "engine/camera/virtual_camera.h"

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/camera/camera_noise.h"
#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"

using namespace rs;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A main camera and a rig of two virtual cameras, each following its own
// target and looking at one shared point.
struct Rig {
    Harness h;
    Camera* cam = nullptr;
    GameObject* aGo = nullptr;
    GameObject* bGo = nullptr;
    VirtualCamera* a = nullptr;
    VirtualCamera* b = nullptr;
    Transform* aTarget = nullptr;
    Transform* bTarget = nullptr;
    Transform* look = nullptr;

    Rig() {
        GameObject& camGo = h.Create("Main Camera");
        camGo.SetTag("MainCamera");
        cam = &camGo.AddComponent<Camera>();
        aTarget = &h.Create("FollowA").transform();
        aTarget->SetPosition({0, 1, -10});
        bTarget = &h.Create("FollowB").transform();
        bTarget->SetPosition({8, 5, -2});
        look = &h.Create("Look").transform();
        look->SetPosition({0, 1, 10});
        aGo = &h.Create("CamA");
        a = &aGo->AddComponent<VirtualCamera>();
        a->Follow = aTarget;
        a->LookAt = look;
        bGo = &h.Create("CamB");
        bGo->SetActive(false);
        b = &bGo->AddComponent<VirtualCamera>();
        b->Follow = bTarget;
        b->LookAt = look;
    }
    Vec3 camPos() { return cam->transform().position(); }
    Vec3 camFwd() { return cam->transform().forward(); }
};

}  // namespace

TEST(VirtualCamera, FirstDriverCutsToItsFollowAndLookAtPlacement) {
    Rig r;
    r.aTarget->SetRotation(Euler(0, 90, 0));  // the offset turns with the target
    r.a->followOffset = {0, 0, -2};
    r.h.Step();
    Vec3 expected = Vec3(0, 1, -10) + Euler(0, 90, 0) * Vec3(0, 0, -2);
    ExpectNear(r.camPos(), expected, 1e-4f);
    ExpectNear(r.camFwd(), Normalized(r.look->position() - expected), 1e-4f);
    // The virtual camera's own transform shows the placement too.
    ExpectNear(r.aGo->transform().position(), expected, 1e-4f);
    EXPECT_TRUE(r.a->isLive());

    // Moving the follow target moves the view in the same frame.
    r.aTarget->SetPosition({1, 1, -10});
    r.h.Step();
    ExpectNear(r.camPos(), Vec3(1, 1, -10) + Euler(0, 90, 0) * Vec3(0, 0, -2), 1e-4f);
}

TEST(VirtualCamera, ActivatingASecondCameraBlendsTheMainCameraToIt) {
    Rig r;
    r.b->blendTime = 0.5f;
    r.h.Step();
    ExpectNear(r.camPos(), {0, 1, -10}, 1e-4f);

    r.bGo->SetActive(true);
    r.h.StepSeconds(0.25f);
    // Half way in time, the eased blend is half way in space (symmetric ease).
    CameraBrain& brain = r.h.engine().System<CameraBrain>();
    EXPECT_TRUE(brain.isBlending());
    EXPECT_TRUE(r.b->isLive());
    EXPECT_FALSE(r.a->isLive());
    Vec3 mid = r.camPos();
    EXPECT_GT(Distance(mid, {0, 1, -10}), 1.0f);
    EXPECT_GT(Distance(mid, {8, 5, -2}), 1.0f);

    r.h.StepSeconds(0.3f);
    EXPECT_FALSE(brain.isBlending());
    ExpectNear(r.camPos(), {8, 5, -2}, 1e-4f);
    ExpectNear(r.camFwd(), Normalized(r.look->position() - Vec3(8, 5, -2)), 1e-4f);

    // Deactivating it hands the view back to the first camera.
    r.bGo->SetActive(false);
    r.h.StepSeconds(0.6f);
    ExpectNear(r.camPos(), {0, 1, -10}, 1e-4f);
}

TEST(VirtualCamera, ZeroBlendTimeCuts) {
    Rig r;
    r.b->blendTime = 0;
    r.h.Step();
    r.bGo->SetActive(true);
    r.h.Step();
    ExpectNear(r.camPos(), {8, 5, -2}, 1e-4f);
}

TEST(VirtualCamera, PriorityBeatsRecencyAndRecencyBreaksTies) {
    struct Row {
        const char* name;
        int priorityA, priorityB;
        bool expectB;
    };
    const Row rows[] = {
        {"equal: the newest wins", 10, 10, true},
        {"higher older one wins", 20, 10, false},
        {"higher newer one wins", 10, 20, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig r;
        r.a->Priority = row.priorityA;
        r.b->Priority = row.priorityB;
        r.b->blendTime = 0;
        r.h.Step();
        r.bGo->SetActive(true);
        r.h.Step();
        EXPECT_EQ(r.h.engine().System<CameraBrain>().live(), row.expectB ? r.b : r.a);
        ExpectNear(r.camPos(), row.expectB ? Vec3(8, 5, -2) : Vec3(0, 1, -10), 1e-4f);
    }
}

TEST(VirtualCamera, FieldOfViewZeroKeepsTheCamerasOwn) {
    Rig r;
    r.cam->fieldOfView = 75;
    r.h.Step();
    EXPECT_FLOAT_EQ(r.cam->fieldOfView, 75);
    r.b->fieldOfView = 40;
    r.b->blendTime = 0;
    r.bGo->SetActive(true);
    r.h.Step();
    EXPECT_FLOAT_EQ(r.cam->fieldOfView, 40);
}

// A virtual camera without a field of view of its own gives the camera
// back its own (the scene's, or one code set, as a tall screen's wider view)
// after one with a field of view drove it, blended or cut.
TEST(VirtualCamera, TheCamerasOwnFieldOfViewComesBackAfterOneWithItsOwn) {
    for (float blend : {0.0f, 0.5f}) {
        SCOPED_TRACE(blend);
        Rig r;
        r.cam->fieldOfView = 75;
        r.a->blendTime = blend;
        r.b->blendTime = blend;
        r.b->fieldOfView = 50;
        r.h.Step();
        EXPECT_FLOAT_EQ(r.cam->fieldOfView, 75);
        r.bGo->SetActive(true);
        r.h.Step(40);
        EXPECT_FLOAT_EQ(r.cam->fieldOfView, 50);
        r.bGo->SetActive(false);
        r.h.Step(40);
        EXPECT_FLOAT_EQ(r.cam->fieldOfView, 75);
        // Code sets the camera's own while the camera without one drives.
        r.cam->fieldOfView = 80;
        r.h.Step();
        r.bGo->SetActive(true);
        r.h.Step(40);
        EXPECT_FLOAT_EQ(r.cam->fieldOfView, 50);
        r.bGo->SetActive(false);
        r.h.Step(40);
        EXPECT_FLOAT_EQ(r.cam->fieldOfView, 80);
    }
}

TEST(VirtualCamera, WithoutTargetsItKeepsItsOwnPlacement) {
    Harness h;
    Camera& cam = h.Create("Cam").AddComponent<Camera>();
    GameObject& v = h.Create("Fixed");
    v.transform().SetPositionAndRotation({2, 3, 4}, Euler(10, 20, 0));
    v.AddComponent<VirtualCamera>();
    h.Step(3);
    ExpectNear(cam.transform().position(), {2, 3, 4}, 1e-5f);
    EXPECT_LT(Angle(cam.transform().rotation(), Euler(10, 20, 0)), 1e-2f);
}

TEST(VirtualCamera, DestroyedTargetLeavesTheViewWhereItWas) {
    Rig r;
    r.h.Step();
    r.h.scene().DestroyImmediate(r.aTarget->gameObject());
    r.h.Step(2);
    ExpectNear(r.camPos(), {0, 1, -10}, 1e-4f);
    EXPECT_TRUE(r.h.log().Lines(LogLevel::Error).empty());
}

TEST(CameraNoise, GainZeroIsStillAndGainAboveZeroShakes) {
    Rig r;
    CameraNoise& noise = r.aGo->AddComponent<CameraNoise>();
    noise.m_AmplitudeGain = 0;
    r.h.Step();
    Vec3 restPos = r.camPos();
    Quat restRot = r.cam->transform().rotation();
    for (int i = 0; i < 30; ++i) {
        r.h.Step();
        EXPECT_EQ(r.camPos(), restPos);
        EXPECT_EQ(r.cam->transform().rotation(), restRot);
    }

    // A recoil kick: the view moves, frame after frame, though the rig stands still.
    noise.m_AmplitudeGain = 2;
    float largestTurn = 0;
    int moved = 0;
    Vec3 lastFwd = r.camFwd();
    for (int i = 0; i < 30; ++i) {
        r.h.Step();
        largestTurn = std::max(largestTurn, Angle(r.cam->transform().rotation(), restRot));
        // Forward vectors, not quaternion angles: tiny turns need the precision.
        if (Magnitude(r.camFwd() - lastFwd) > 1e-5f) ++moved;
        lastFwd = r.camFwd();
    }
    EXPECT_GT(largestTurn, 0.2f);
    EXPECT_GT(moved, 25);
    // Bounded by the amplitudes: rotation amplitude 1 degree per axis x gain 2.
    EXPECT_LT(largestTurn, 2 * std::sqrt(1.0f + 1.0f + 0.25f) + 0.1f);

    noise.m_AmplitudeGain = 0;
    r.h.Step();
    ExpectNear(r.camPos(), restPos, 1e-5f);
    EXPECT_LT(Angle(r.cam->transform().rotation(), restRot), 1e-2f);
}
