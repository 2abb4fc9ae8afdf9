// game/player/shield.cpp
#include "game/player/shield.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween.h"
#include "engine/fx/particle_system.h"

void Shield::Awake() {
    rs::Audio::Prepare(ricochetSound);
    rs::Audio::Prepare(shieldDownSound);
    rs::Audio::Prepare(shieldUpSound);
    if (rs::MeshRenderer* flash = strikeFlash.get()) {
        flashColor_ = flash->color;
        flashScale_ = flash->transform().localScale();
        flash->SetEnabled(false);
    }
    FrontCameraSheildSetup();
}

void Shield::FrontCameraSheildSetup() {
    // The old routine has to stop first, or two loops would pull the transform toward different
    // poses. On an inactive object nothing new starts and the pose stays as it is.
    StopAllCoroutines();
    if (gameObject().activeInHierarchy()) StartCoroutine(_FrontCameraSheildSetup());
}

void Shield::SetupSheildPos() {
    StopAllCoroutines();
    if (gameObject().activeInHierarchy()) StartCoroutine(_SetupSheildPos());
}

rs::Routine Shield::_FrontCameraSheildSetup() { co_await EaseInto(frontPos, frontRot); }

rs::Routine Shield::_SetupSheildPos() { co_await EaseInto(shieldoffset, shieldRotationOffset); }

rs::Routine Shield::EaseInto(rs::Vec3 position, rs::Vec3 euler) {
    rs::Transform& t = transform();
    const rs::Quat target = rs::Euler(euler);
    for (;;) {
        // Each frame covers a fixed share of the remaining gap: at 0.25, a gap of 1 unit shrinks
        // to 0.75, then 0.5625. A higher frame rate therefore settles sooner.
        t.SetLocalRotation(rs::Lerp(t.localRotation(), target, sidesSwitchSpeed));
        t.SetLocalPosition(rs::Lerp(t.localPosition(), position, sidesSwitchSpeed));
        const rs::Vec3 left = t.localPosition() - position;
        // The distance is squared, so the routine ends within 0.00001 units of the target. Only
        // position is tested; rotation advances in the same steps.
        if (rs::Dot(left, left) < 1e-10f) co_return;
        co_await rs::NextFrame{};
    }
}

void Shield::Lower(bool audible) {
    rs::Transform& t = transform();
    if (audible) rs::Audio::Play(shieldDownSound, t.position());
    raiseAudible = audible;
    rs::Tween::LocalMove(t, t.localPosition() - Offset, kPoseTweenSeconds).SetEase(Ease);
    rs::Tween::LocalRotate(t, rs::Vec3(90, RotationY, 0), kPoseTweenSeconds).SetEase(Ease);
}

void Shield::Raise(std::function<void()> covered) {
    rs::Transform& t = transform();
    if (raiseAudible) rs::Audio::Play(shieldUpSound, t.position());
    raiseAudible = false;
    rs::Tween::LocalMove(t, shieldoffset, kPoseTweenSeconds).SetEase(Ease);
    rs::Tween rotation = rs::Tween::LocalRotate(t, rs::Vec3(90, 180, 0), kPoseTweenSeconds).SetEase(Ease);
    if (covered) rotation.OnComplete(std::move(covered));
}

// Any collider entering the volume throws the spark. Only a projectile's
// strike rings: a lowered shield brushing the ground or a ragdoll's limb
// falling against it must not sound like incoming fire.
void Shield::OnTriggerEnter(rs::Collider& other) { Spark(other.transform().position()); }

void Shield::OnEnable() {
    // The trigger box of the shield's object is the volume projectiles strike.
    for (const auto& c : gameObject().components())
        if (auto* box = dynamic_cast<rs::BoxCollider*>(c.get()); box && box->isTrigger()) {
            ProjectileContacts::Register(*box, *this);
            return;
        }
}

void Shield::OnDisable() {
    ProjectileContacts::Unregister(*this);
    // A flash under way ends with the shield.
    if (flashStart_ >= 0) {
        flashStart_ = -1;
        if (rs::MeshRenderer* flash = strikeFlash.get()) flash->SetEnabled(false);
    }
}

void Shield::OnProjectileEnter(rs::Component&, const rs::Vec3& at) { Struck(at); }

void Shield::Struck(const rs::Vec3& at) {
    rs::Audio::Play(ricochetSound, at);
    Spark(at);
    Flash(at);
}

namespace {
// How far the flash's centre may lie from the window's centre, in the
// window's own units (its rim starts at 0.47), and how far in front of its
// face (0.5) the disc lies.
constexpr float kFlashReach = 0.38f;
constexpr float kFlashFace = 0.6f;
}  // namespace

void Shield::Flash(const rs::Vec3& at) {
    rs::MeshRenderer* flash = strikeFlash.get();
    if (!flash) return;
    rs::Transform& disc = flash->transform();
    rs::Transform* window = disc.parent();
    if (!window) return;
    // Where the camera (the shield's parent) sees the struck point on the
    // window: the line from the eye through it meets the window's face
    // toward the eye there (in the window's own space, where its face is
    // y = +-0.5). Without an eye, straight across onto the face.
    rs::Vec3 local = window->InverseTransformPoint(at);
    const rs::Transform* viewer = transform().parent();
    const rs::Vec3 eye = viewer ? window->InverseTransformPoint(viewer->position()) : rs::Vec3(0, 1, 0);
    const float face = eye.y < 0 ? -kFlashFace : kFlashFace;
    const float across = local.y - eye.y;
    if (viewer && std::abs(across) > 1e-4f) {
        const float k = (face - eye.y) / across;
        if (k > 0) local = eye + (local - eye) * k;
    }
    local.x = std::clamp(local.x, -kFlashReach, kFlashReach);
    local.z = std::clamp(local.z, -kFlashReach, kFlashReach);
    local.y = face;
    disc.SetLocalPosition(local);
    flashStart_ = rs::Time::time();
    flash->SetEnabled(true);
    LateUpdate();
}

float Shield::strikeFlashAlpha() const {
    const rs::MeshRenderer* flash = strikeFlash.get();
    return flash && flash->enabled() && flashStart_ >= 0 ? flash->color.a : 0.0f;
}

void Shield::LateUpdate() {
    if (flashStart_ < 0) return;
    rs::MeshRenderer* flash = strikeFlash.get();
    const float age = rs::Time::time() - flashStart_;
    if (!flash || age >= kStrikeFlashSeconds) {
        flashStart_ = -1;
        if (flash) flash->SetEnabled(false);
        return;
    }
    const float left = 1.0f - age / kStrikeFlashSeconds;
    flash->color = {flashColor_.r, flashColor_.g, flashColor_.b, flashColor_.a * left * left};
    flash->transform().SetLocalScale(flashScale_ * (1.5f - 0.5f * left));
}

void Shield::Spark(const rs::Vec3& at) {
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(*_effectPrefab, at, rs::LookRotation(transform().up()));
}

void Shield::Fields(rs::TypeBuilder<Shield>& t) {
    t.field("Offset", &Shield::Offset)
        .field("RotationY", &Shield::RotationY)
        .field("sidesSwitchSpeed", &Shield::sidesSwitchSpeed)
        .field("Ease", &Shield::Ease)
        .field("_effectPrefab", &Shield::_effectPrefab)
        .field("shieldoffset", &Shield::shieldoffset)
        .hidden()
        .field("shieldRotationOffset", &Shield::shieldRotationOffset)
        .field("frontPos", &Shield::frontPos)
        .field("frontRot", &Shield::frontRot)
        .field("ricochetSound", &Shield::ricochetSound)
        .field("shieldDownSound", &Shield::shieldDownSound)
        .field("shieldUpSound", &Shield::shieldUpSound)
        .field("strikeFlash", &Shield::strikeFlash);
}

RS_COMPONENT(Shield, "Shield") {
    Shield::Fields(t);
    t.operation("FrontCameraSheildSetup", &Shield::FrontCameraSheildSetup)
        .operation("SetupSheildPos", &Shield::SetupSheildPos);
}

namespace {
// The visual child of a side weapon; a missing child fails the enable.
rs::GameObject& VisualChild(rs::Transform& t, int index) {
    rs::Transform* child = t.GetChild(index);
    if (!child) rs::ThrowMissingReference("Transform");
    return child->gameObject();
}

void TraceShown(const char* component, const rs::GameObject& visual) {
    if (rs::Trace::Enabled()) rs::Trace::Emit("side_gun", {{"component", component}, {"shown", visual.name()}});
}
}  // namespace

void SidePistolDelay::OnEnable() {
    visual = rs::Ref<rs::GameObject>(&VisualChild(transform(), 1));
    // Hidden before the routine starts, so the wait begins with the visual already off.
    visual->SetActive(false);
    StartCoroutine(delay());
}

rs::Routine SidePistolDelay::delay() {
    co_await rs::WaitForSeconds{dealy};
    visual->SetActive(true);
    TraceShown("SidePistolDelay", *visual);
}

void SideScarRpgDelay::OnEnable() {
    visual = rs::Ref<rs::GameObject>(&VisualChild(transform(), 0));
    visual->SetActive(false);
    StartCoroutine(delay());
}

rs::Routine SideScarRpgDelay::delay() {
    co_await rs::WaitForSeconds{dealy};
    visual->SetActive(true);
    TraceShown("SideScarRpgDelay", *visual);
}

RS_COMPONENT(SidePistolDelay, "SidePistolDelay") {
    t.field("dealy", &SidePistolDelay::dealy).field("visual", &SidePistolDelay::visual);
}

RS_COMPONENT(SideScarRpgDelay, "SideScarRpgDelay") {
    t.field("dealy", &SideScarRpgDelay::dealy).field("visual", &SideScarRpgDelay::visual);
}
