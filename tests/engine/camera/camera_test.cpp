// tests/engine/camera/camera_test.cpp
// The main camera's projections: the ray through the screen centre is the
// camera's forward, world-to-screen inverts screen-to-ray and
// screen-to-world, the drawing matrices agree with both, and Camera::main
// picks the "MainCamera" tag first. Each placement row runs every check.
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"

using namespace rs;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}


struct Placement {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    int width, height;
};

const Placement kPlacements[] = {
    {"identity portrait", {0, 0, 0}, {0, 0, 0}, 60, 540, 960},
    {"turned and raised", {3, 2, -5}, {20, 135, 0}, 60, 540, 960},
    {"rolled landscape", {-1, 4, 10}, {-10, 300, 15}, 40, 1920, 1080},
    {"wide tall phone", {0.5f, 1.7f, 0}, {5, 90, 0}, 75, 1080, 2340},
};

}  // namespace

TEST(Camera, ProjectionsAgreeForEveryPlacement) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        Harness h;
        Screen::SetSize(p.width, p.height);  // this engine's screen
        GameObject& go = h.Create("Cam");
        Camera& cam = go.AddComponent<Camera>();
        cam.fieldOfView = p.fov;
        go.transform().SetPositionAndRotation(p.position, Euler(p.euler));
        Vec3 fwd = go.transform().forward();

        // The centre ray is the forward axis, starting on the near plane.
        Ray centre = cam.ScreenPointToRay(Vec2(p.width * 0.5f, p.height * 0.5f));
        ExpectNear(centre.direction, fwd, 1e-5f, "centre ray direction");
        ExpectNear(centre.origin, p.position + fwd * cam.nearClipPlane, 1e-4f, "centre ray origin");

        Mat4 clipFromWorld = cam.projectionMatrix() * cam.worldToCameraMatrix();
        const Vec2 screenPoints[] = {
            {0, 0}, {float(p.width), float(p.height)}, {100, 700}, {p.width * 0.25f, 33}};
        for (Vec2 s : screenPoints) {
            Ray r = cam.ScreenPointToRay(s);
            EXPECT_NEAR(Magnitude(r.direction), 1, 1e-5f);
            for (float along : {1.0f, 7.5f, 120.0f}) {
                Vec3 world = r.GetPoint(along);
                Vec3 back = cam.WorldToScreenPoint(world);
                EXPECT_NEAR(back.x, s.x, 2e-3f * p.width);
                EXPECT_NEAR(back.y, s.y, 2e-3f * p.height);
                // Depth is the distance along forward, not along the ray.
                EXPECT_NEAR(back.z, Dot(world - p.position, fwd), 1e-3f * along);
                ExpectNear(cam.ScreenToWorldPoint(back), world, 1e-3f * along, "screen to world");

                // The drawing matrices put the point at the same place.
                Vec4 clip = clipFromWorld * Vec4(world, 1);
                EXPECT_NEAR(clip.w, back.z, 1e-3f * along);
                EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * p.width, s.x, 2e-3f * p.width);
                EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * p.height, s.y, 2e-3f * p.height);
            }
        }

        // Viewport and screen differ only by the pixel size.
        Vec3 vp = cam.WorldToViewportPoint(p.position + fwd * 4.0f);
        ExpectNear(vp, {0.5f, 0.5f, 4}, 1e-4f, "viewport centre");
        ExpectNear(cam.ViewportToScreenPoint(vp), {p.width * 0.5f, p.height * 0.5f, 4}, 1e-2f,
                   "viewport to screen");
        ExpectNear(cam.ViewportToWorldPoint({0.5f, 0.5f, 4}), p.position + fwd * 4.0f, 1e-4f,
                   "viewport to world");
        EXPECT_FLOAT_EQ(cam.aspect(), float(p.width) / float(p.height));
    }
}

TEST(Camera, FieldOfViewSetsTheVerticalExtent) {
    Harness h;
    Screen::SetSize(1000, 1000);
    Camera& cam = h.Create("Cam").AddComponent<Camera>();
    cam.fieldOfView = 90;  // the top edge at depth d is d up
    EXPECT_NEAR(cam.WorldToScreenPoint({0, 5, 5}).y, 1000, 1e-2f);
    EXPECT_NEAR(cam.WorldToScreenPoint({-5, 0, 5}).x, 0, 1e-2f);
    EXPECT_LT(cam.WorldToScreenPoint({0, 0, -3}).z, 0);  // behind the camera
}

TEST(Camera, MainPrefersTheTaggedCameraThenTheFirstEnabled) {
    Harness h;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = h.Create("First").AddComponent<Camera>();
    Camera& second = h.Create("Second").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &first);

    GameObject& taggedGo = h.Create("Tagged");
    taggedGo.SetTag("MainCamera");
    Camera& tagged = taggedGo.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &tagged);
    EXPECT_EQ(Camera::allCameras().size(), 3u);

    taggedGo.SetActive(false);
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    h.scene().DestroyImmediate(second.gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    taggedGo.SetActive(true);
    EXPECT_EQ(Camera::main(), &tagged);
}
