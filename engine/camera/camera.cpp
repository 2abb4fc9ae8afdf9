// engine/camera/camera.cpp
#include "engine/camera/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
// Half extents of the view at one metre of depth.
Vec2 HalfExtentsAtUnitDepth(const Camera& c) {
    // The field of view is vertical, so the aspect widens only x: 90 degrees at 16:9 gives about
    // 1.78 by 1.
    float tanHalf = std::tan(c.fieldOfView * 0.5f * kDeg2Rad);
    return {tanHalf * c.aspect(), tanHalf};
}
}  // namespace

RS_COMPONENT(Camera, "Camera") {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : allCameras()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

EnabledSet<Camera> Camera::allCameras() { return Scene::EnabledInCurrent<Camera>(); }

float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }
// At least 1, so a screen of size 0 cannot cause a division by zero in the aspect or the point
// conversions.
int Camera::pixelWidth() const { return std::max(Screen::width(), 1); }
int Camera::pixelHeight() const { return std::max(Screen::height(), 1); }

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    Vec2 half = HalfExtentsAtUnitDepth(*this);
    // The point on the plane one metre ahead; scaled to the near plane it is
    // the ray's origin, so the ray starts where drawing starts.
    Vec3 local{(viewport.x * 2 - 1) * half.x, (viewport.y * 2 - 1) * half.y, 1};
    const Transform& t = transform();
    Quat r = t.rotation();
    return Ray(t.position() + r * (local * nearClipPlane), r * local);
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    return ViewportPointToRay(Vec2(screen.x / float(pixelWidth()), screen.y / float(pixelHeight())));
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Transform& t = transform();
    // Only position and rotation are undone, not scale, which agrees with worldToCameraMatrix.
    Vec3 c = Inverse(t.rotation()) * (world - t.position());
    Vec2 half = HalfExtentsAtUnitDepth(*this);
    // On the camera's own plane (depth 0) the projection is undefined; the
    // point is reported at the centre.
    if (c.z == 0) return {0.5f, 0.5f, 0};
    // With a 90 degree view and aspect 1, a point 2 right and 4 ahead lands at x = 0.75. Behind
    // the camera the negative depth mirrors x and y, so callers must check z before using them.
    return {(c.x / (c.z * half.x) + 1) * 0.5f, (c.y / (c.z * half.y) + 1) * 0.5f, c.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Undoes WorldToViewportPoint by scaling the offsets at one metre by the depth. At depth 0 every x
// and y gives the camera's position, so points on the camera's own plane do not survive the round
// trip.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    Vec2 half = HalfExtentsAtUnitDepth(*this);
    float d = viewport.z;
    Vec3 c{(viewport.x * 2 - 1) * half.x * d, (viewport.y * 2 - 1) * half.y * d, d};
    const Transform& t = transform();
    return t.position() + t.rotation() * c;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
    return {screen.x / float(pixelWidth()), screen.y / float(pixelHeight()), screen.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const {
    return {viewport.x * float(pixelWidth()), viewport.y * float(pixelHeight()), viewport.z};
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Unit scale keeps the scale of the camera's object from stretching the view.
    return glm::inverse(TRS(t.position(), t.rotation(), Vec3(1, 1, 1)));
}

Mat4 Camera::projectionMatrix(float aspectRatio) const {
    // The planes must differ, or the matrix divides by zero, and a near plane of 0 would map every
    // depth to the same value.
    return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspectRatio, nearClipPlane, farClipPlane);
}

}  // namespace rs
