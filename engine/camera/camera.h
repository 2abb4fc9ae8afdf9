// engine/camera/camera.h
// The camera that the scene is seen through: a vertical field of view, clip
// planes, the aspect of the screen, and the conversions between world,
// viewport and screen points that aiming and screen-space effects need.
//
// Conventions (the engine's): left-handed world, +X right, +Y up, +Z
// forward. The camera looks along its transform's forward axis (+Z).
// Screen points are pixels of Screen::width() x Screen::height(), origin
// bottom-left, y up. Viewport points are the same in 0..1. The third
// component of a screen or viewport point is the depth in metres along the
// camera's forward axis.
//
// Matrices for drawing:
//   worldToCameraMatrix()  world -> camera space, left-handed, the camera at
//                          the origin looking along +Z, +Y up, +X right (the
//                          inverse of the camera's position and rotation;
//                          scale ignored).
//   projectionMatrix()     camera space -> OpenGL clip space, left-handed
//                          perspective with depth mapped to -1..1 (the same
//                          as glm::perspectiveLH_NO; clip w = camera z).
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_set.h"
#include "engine/math/math.h"

namespace rs {

class Camera : public Component {
public:
    using EnabledSetOf = Camera;
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;   // metres

    // The camera scenes look through: the first enabled camera on an active
    // object tagged "MainCamera", else the first enabled camera, else null.
    // "First" is the order in which the cameras were enabled.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static EnabledSet<Camera> allCameras();

    // Screen width / height.
    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // The ray from the near plane through a screen point (x, y in pixels;
    // a third component is ignored).
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ScreenPointToRay(const Vec3& screen) const { return ScreenPointToRay(Vec2(screen)); }
    // Viewport point (0..1) to ray.
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Ray ViewportPointToRay(const Vec3& viewport) const { return ViewportPointToRay(Vec2(viewport)); }

    // World point to (x pixels, y pixels, depth in metres along forward).
    // Points behind the camera have a negative depth.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // World point to (x 0..1, y 0..1, depth).
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // (x, y, depth) to the world point at that depth along forward.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

    // See the file comment for the conventions.
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const { return projectionMatrix(aspect()); }
    Mat4 projectionMatrix(float aspectRatio) const;

};

}  // namespace rs
