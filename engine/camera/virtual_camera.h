// engine/camera/virtual_camera.h
// Virtual cameras: placements the main camera can take. Each one follows a
// target (its position plus an offset in the target's axes) and looks at
// another; without a Follow target it stays where its own transform is,
// without a LookAt target it keeps its own rotation. Every frame, in
// LateUpdate, an active virtual camera moves its own transform to that
// placement (so other code can read where the view is, e.g. aim at it).
//
// Switching is by activation: of the active virtual cameras, the one with
// the highest Priority drives the main camera, and among equal priorities
// the most recently activated one. When the driver changes, the camera brain
// blends the main camera from where it is to the new driver over the new
// driver's blendTime (eased in and out); the very first driver cuts. A
// CameraNoise on the driver's object shakes the view.
//
// Keep virtual cameras on objects of their own, not on the camera's object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_set.h"
#include "engine/core/engine.h"
#include "engine/math/math.h"

namespace rs {

class Camera;
class CameraNoise;
class Transform;

class VirtualCamera : public Component {
public:
    using EnabledSetOf = VirtualCamera;
    int Priority = 10;
    Ref<Transform> Follow;
    Ref<Transform> LookAt;
    // Vertical field of view in degrees the main camera takes; 0 leaves the
    // camera's own field of view alone (as set by the scene or by code),
    // the one it goes back to after a virtual camera with one of its own.
    float fieldOfView = 0;
    // Offset from the Follow target, in the target's axes (metres).
    Vec3 followOffset{0, 0, 0};
    // Seconds to close about 63% of the gap to the follow point or the
    // look-at direction; 0 is rigid.
    float followDamping = 0;
    float lookAtDamping = 0;
    // Seconds the blend into this camera takes; 0 cuts.
    float blendTime = 0.5f;

    // The noise channel on this object, or null.
    CameraNoise* noise() const;
    // True while this camera drives the main camera.
    bool isLive() const;
    // Increases with every activation; the newest active camera has the largest.
    uint64_t activationStamp() const { return stamp_; }

    // Active and enabled virtual cameras, in the order they were enabled.
    static EnabledSet<VirtualCamera> active();

    // Moves this object's transform to the follow / look-at placement.
    // Called in LateUpdate; dt in game seconds.
    void UpdatePose(float dt);

    void OnEnable() override;
    void LateUpdate() override;

private:
    bool fresh_ = true;  // the next pose ignores damping
    uint64_t stamp_ = 0;
};

// What the main camera is given: a placement and a field of view.
struct CameraState {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;
};

// The camera brain of an engine: picks the driving virtual camera and moves
// Camera::main() to it, blending on a switch. It works from the driving
// camera's LateUpdate; it has no frame hook of its own.
//   Engine::Get().System<CameraBrain>().live()
class CameraBrain : public EngineSystem {
public:
    const char* name() const override { return "camera brain"; }
    SystemOrder order() const override { return SystemOrder::CameraBrain; }
    void Shutdown() override;

    // Highest Priority among the active virtual cameras; the most recently
    // activated among equals. Null when none is active.
    VirtualCamera* live() const;
    bool isBlending() const { return blending_; }
    // 0..1 through the current blend (1 when not blending).
    float blendProgress() const;
    // What the main camera was last given.
    const CameraState& output() const { return output_; }

    // Moves the main camera for this frame from the driving camera `vcam`.
    void Drive(VirtualCamera& vcam, float dt);

private:
    Ref<VirtualCamera> current_;
    bool driven_ = false;  // some virtual camera has driven the camera before
    bool blending_ = false;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    CameraState from_;
    CameraState output_;
    bool wroteFieldOfView_ = false;  // output_ holds a field of view given to the camera
    float ownFieldOfView_ = 60;      // the camera's own, set by the scene or by code
};

}  // namespace rs
