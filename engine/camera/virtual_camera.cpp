// engine/camera/virtual_camera.cpp
#include "engine/camera/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.h"
#include "engine/camera/camera_noise.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
// Shared by all virtual cameras, so a larger stamp means enabled later; CameraBrain::live uses
// that to settle equal priorities.
uint64_t g_activations = 0;

// Cubic ease in and out, 0..1 to 0..1.
float EaseInOut(float t) {
    // The halves mirror each other and meet at 0.5: t = 0.25 gives 0.0625 and t = 0.75 gives
    // 0.9375.
    if (t < 0.5f) return 4 * t * t * t;
    float u = -2 * t + 2;
    return 1 - u * u * u / 2;
}

// Fraction of the gap closed in dt by damping with time constant tau.
float DampFactor(float tau, float dt) {
    // No damping means closing the whole gap at once, and it avoids dividing by zero. Otherwise dt
    // equal to tau closes about 63% of the gap, and two half steps towards a fixed goal close as
    // much as one full step.
    if (tau <= 0) return 1;
    return 1 - std::exp(-dt / tau);
}
}  // namespace

RS_COMPONENT(VirtualCamera, "VirtualCamera") {
    t.field("Priority", &VirtualCamera::Priority)
        .field("Follow", &VirtualCamera::Follow)
        .field("LookAt", &VirtualCamera::LookAt)
        .field("fieldOfView", &VirtualCamera::fieldOfView)
        .field("followOffset", &VirtualCamera::followOffset)
        .field("followDamping", &VirtualCamera::followDamping)
        .field("lookAtDamping", &VirtualCamera::lookAtDamping)
        .field("blendTime", &VirtualCamera::blendTime);
}

CameraNoise* VirtualCamera::noise() const { return gameObject().GetComponent<CameraNoise>(); }

bool VirtualCamera::isLive() const {
    if (!Engine::Exists()) return false;
    CameraBrain* brain = Engine::Get().GetSystem<CameraBrain>();
    return brain && brain->live() == this;
}

EnabledSet<VirtualCamera> VirtualCamera::active() { return Scene::EnabledInCurrent<VirtualCamera>(); }

// Enabling again makes this camera the newest among equal priorities and lets its next UpdatePose
// snap to the goal instead of easing from an old place.
void VirtualCamera::OnEnable() {
    stamp_ = ++g_activations;
    fresh_ = true;
}

// Follow is handled before LookAt because the look direction is measured from the new position.
void VirtualCamera::UpdatePose(float dt) {
    Transform& self = transform();
    Vec3 position = self.position();
    Quat rotation = self.rotation();
    if (Transform* f = Follow.get()) {
        // The offset turns with the target, so a negative z stays behind it.
        Vec3 goal = f->position() + f->rotation() * followOffset;
        position = fresh_ ? goal : Lerp(position, goal, DampFactor(followDamping, dt));
    }
    if (Transform* l = LookAt.get()) {
        Vec3 toTarget = l->position() - position;
        // A target at the eye gives no direction: keep the last rotation.
        if (Dot(toTarget, toTarget) > 1e-12f) {
            Quat goal = LookRotation(toTarget, kUp);
            rotation = fresh_ ? goal : Slerp(rotation, goal, DampFactor(lookAtDamping, dt));
        }
    }
    // Cleared even when there is no target, so one assigned later is approached with damping.
    fresh_ = false;
    self.SetPositionAndRotation(position, rotation);
}

void VirtualCamera::LateUpdate() {
    float dt = Time::deltaTime();
    // Runs for cameras that are not live too, so their pose is current when a switch comes. Only
    // the live one goes on to move the main camera.
    UpdatePose(dt);
    CameraBrain& brain = Engine::Get().System<CameraBrain>();
    if (brain.live() == this) brain.Drive(*this, dt);
}

void CameraBrain::Shutdown() {
    current_ = nullptr;
    driven_ = false;
    blending_ = false;
    wroteFieldOfView_ = false;
}

VirtualCamera* CameraBrain::live() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : VirtualCamera::active()) {
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->activationStamp() > best->activationStamp()))
            best = v;
    }
    return best;
}

float CameraBrain::blendProgress() const {
    if (!blending_ || blendDuration_ <= 0) return 1;
    return std::min(blendElapsed_ / blendDuration_, 1.0f);
}

void CameraBrain::Drive(VirtualCamera& vcam, float dt) {
    Camera* cam = Camera::main();
    if (!cam) return;
    Transform& ct = cam->transform();

    if (current_.get() != &vcam) {
        // A switch: blend from wherever the camera is now, unless this is the
        // first camera to drive it.
        blending_ = driven_ && vcam.blendTime > 0;
        if (blending_) {
            from_ = {ct.position(), ct.rotation(), cam->fieldOfView};
            blendElapsed_ = 0;
            blendDuration_ = vcam.blendTime;
        }
        current_ = &vcam;
        driven_ = true;
    }

    // The camera's own field of view is what the scene or code set: any
    // value the brain did not write itself. A virtual camera without one of
    // its own goes back to it, not to what the last one with one left.
    if (!wroteFieldOfView_ || cam->fieldOfView != output_.fieldOfView) ownFieldOfView_ = cam->fieldOfView;
    const Transform& vt = vcam.transform();
    CameraState to{vt.position(), vt.rotation(), vcam.fieldOfView > 0 ? vcam.fieldOfView : ownFieldOfView_};
    if (CameraNoise* n = vcam.noise(); n && n->enabled()) {
        n->Advance(dt);
        to.position += to.rotation * n->positionOffset();
        to.rotation = to.rotation * Euler(n->rotationOffset());
    }

    CameraState out = to;
    if (blending_) {
        blendElapsed_ += dt;
        float t = blendProgress();
        float e = EaseInOut(t);
        out.position = Lerp(from_.position, to.position, e);
        out.rotation = Slerp(from_.rotation, to.rotation, e);
        out.fieldOfView = Mathf::Lerp(from_.fieldOfView, to.fieldOfView, e);
        if (t >= 1) blending_ = false;
    }
    ct.SetPositionAndRotation(out.position, out.rotation);
    cam->fieldOfView = out.fieldOfView;
    output_ = out;
    wroteFieldOfView_ = true;
}

}  // namespace rs
