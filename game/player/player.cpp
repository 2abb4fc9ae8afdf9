// game/player/player.cpp
#include "game/player/player.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/level_run.h"
#include "game/player/damage_vingette.h"
#include "game/player/gun.h"
#include "game/player/health_bar.h"
#include "game/player/camera_shake.h"
#include "game/player/shield.h"
#include "game/player/touch_area.h"

namespace {
// Takes the player through walking, fighting, winning and dying. Awake picks the gun and StartGame
// refills health; StartShooting or StartRunShooting opens a fight and EndShooting closes it.
// During a fight SetDamage lowers health, and reaching zero leads straight into OnDeath. The
// camera's look-at point is shared by these phases: the FirstFace methods give it a new parent and
// a goal, and Update glides it there.
const DataGameMain& Tuning() {
    DataGameMain* data = DataGameMain::Default();
    if (!data) rs::ThrowMissingReference("DataGameMain");
    return *data;
}
}  // namespace

// Keeps health within 0 and MaxHealth: with a maximum of 5, a value of 7 is stored as 5. At zero
// or below OnDeath runs inside this call, so the caller continues after the death has been
// handled.
void Player::Health(int value) {
    _health = value;
    if (value > MaxHealth) {
        _health = MaxHealth;
    } else if (value <= 0) {
        _health = 0;
        OnDeath();
    }
}

void Player::Awake() {
    const ShootingGun* entry = nullptr;
    // The first entry of the wanted kind wins; later duplicates are ignored.
    for (const ShootingGun& g : Guns)
        if (g.type == gunType) {
            entry = &g;
            break;
        }
    if (!entry) rs::ThrowMissingReference("Gun");  // no gun of this level's kind: no player
    CurrentGun = entry->gun;
    // Leaves the chosen gun as the active one among all those found below the player.
    for (Gun* gun : gameObject().GetComponentsInChildren<Gun>(true))
        gun->gameObject().SetActive(gun == CurrentGun.get());
    Validating();
    // Remembered before any fight moves the look-at point under an enemy pack; FirstFaceToWalk
    // puts it back here.
    cameraTargetParent = rs::Ref<rs::Transform>(cameraLookAt->parent());
    started = true;
    cameraLookAt->SetLocalPosition(lookAtStartPos);
}

void Player::Validating() {
    // The editor's re-check of changed values; at creation `started` is
    // still false, so it does nothing.
    if (started) RebindTouchAreaGun(LevelRun::Current().GetCanvas()->CrosshairControllArea);
}

void Player::StartGame() {
    Health(MaxHealth);
    if (LevelRun::Current().GetCanvas())
        LevelRun::Current().GetCanvas()->PlayerHealthBar->SetFill(
            static_cast<float>(_health) / static_cast<float>(MaxHealth), false);
    if (!Shield) {
        rs::Transform* child = transform().Find("Shield");
        Shield = rs::Ref<rs::GameObject>(child ? &child->gameObject() : nullptr);
    }
    SetShieldAnimator(true);
}

// Fights and the walk need opposite settings: both start methods switch the animator off and
// EndShooting switches it on again. A shield without an animator raises a missing reference.
void Player::SetShieldAnimator(bool enabled) {
    rs::Animator* animator = Shield->GetComponent<rs::Animator>();
    if (!animator) rs::ThrowMissingReference("Animator");
    animator->SetEnabled(enabled);
}

void Player::StartShooting(rs::Transform& enemiesPack) {
    SetShieldAnimator(false);
    StopAllCoroutines();
    // SetDamage ignores hits until this is set.
    IsShootable = true;
    Shield->SetActive(true);
    FirstFaceToShoot(enemiesPack);
}

void Player::StartRunShooting(rs::Transform& enemiesPack) {
    SetShieldAnimator(false);
    StopAllCoroutines();
    // The shield's object is left as it is: no cover in the run mode.
    useSheild = false;
    IsShootable = true;
    FirstFaceToShoot(enemiesPack);
}

void Player::EndShooting() {
    ::Shield* pose = Shield->GetComponent<::Shield>();
    if (!pose) rs::ThrowMissingReference("Shield");
    pose->Lower(false);  // the ride's animator takes it from here: nothing to hear
    SetShieldAnimator(true);
    useSheild = true;
    IsShootable = false;
    FirstFaceToWalk();
}

void Player::FirstFaceToShoot(rs::Transform& enemiesPack) {
    cameraLookAt->SetParent(&enemiesPack, true);
    // Read after the change of parent, because from here on positions count relative to the pack.
    startPos = cameraLookAt->localPosition();
    // Serves the stop test in Update, which reads x and z; the height glided to is the 2 set
    // there.
    destination = {0, 1, 0};
    moveLookAtTarget = true;
    ToEnemy = true;
}

// Counterpart of FirstFaceToShoot: back under the original parent, with the position from Awake as
// the goal.
void Player::FirstFaceToWalk() {
    cameraLookAt->SetParent(cameraTargetParent.get(), true);
    startPos = cameraLookAt->localPosition();
    destination = lookAtStartPos;
    moveLookAtTarget = true;
    ToEnemy = false;
}

void Player::Update() {
    if (!moveLookAtTarget) return;
    const rs::Vec3 p = cameraLookAt->localPosition();
    // Only x and z are tested: towards a pack the target point is 2 units up,
    // and the glide stops within 0.1 of the pack's origin whatever the height.
    if (std::abs(p.x) <= destination.x + kGlideStop && std::abs(p.z) <= destination.z + kGlideStop) {
        moveLookAtTarget = false;
        return;
    }
    const rs::Vec3 target = ToEnemy ? rs::Vec3(0, 2, 0) : lookAtStartPos;
    // The share of the remaining way covered this frame. Speed 3 and a frame of 0.02 seconds give
    // 0.06; a frame of 0.5 seconds would give 1.5, and the cap makes it land on the target instead
    // of overshooting.
    const float k = std::min(1.0f, Tuning().playerCameraTransitionSpeed * rs::Time::deltaTime());
    cameraLookAt->SetLocalPosition(rs::Lerp(p, target, k));
}

void Player::SetDamage() {
    if (!IsShootable) return;
    Health(Health() - 1);
    // Also for the hit that kills: the bar shows 0 and the vignette flashes.
    rs::Ref<::Canvas> canvas = LevelRun::Current().GetCanvas();
    canvas->PlayerHealthBar->SetFill(static_cast<float>(_health) / static_cast<float>(MaxHealth), true);
    canvas->damageVungette->DamageTaken();
    // The view jolts with the hit; not with the one that kills, whose camera
    // rises over the body instead.
    if (_health > 0 && cameraFollowBy)
        if (CameraShake* shake = cameraFollowBy->gameObject().GetComponent<CameraShake>())
            shake->ShakeCamera(shake->duration, shake->magnitude, shake->noize);
}

void Player::OnDeath() {
    IsShootable = false;
    Shield->SetActive(false);
    CurrentGun->gameObject().SetActive(false);
    Ragdoll->SetActive(true);

    // One direction for every part, fixed by the first body: away from the
    // first-person camera.
    const rs::Vec3 eye = firsFaceCam->transform().position();
    const float force = Tuning().playerDeathRigidbodyForce;
    rs::Vec3 d{0, 0, 0};
    for (rs::Rigidbody* body : Ragdoll->GetComponentsInChildren<rs::Rigidbody>()) {
        if (d == rs::Vec3(0, 0, 0)) d = body->position() - eye;
        body->AddForce(rs::Normalized(d) * force, rs::ForceMode::Impulse);
    }
    ThirdFaceToFail();
    LevelRun::Current().OnGameOver();
}

// Pins the look-at point to the ragdoll's first body, so the view follows the fall, while the
// follow point rises kDeathRise units from where it stands.
void Player::ThirdFaceToFail() {
    rs::Rigidbody* first = Ragdoll->GetComponentInChildren<rs::Rigidbody>(true);
    if (!first) rs::ThrowMissingReference("Rigidbody");
    cameraLookAt->SetParent(&first->transform(), true);
    cameraLookAt->SetLocalPosition({0, 0, 0});
    rs::Transform& follow = *cameraFollowBy;
    rs::Tween::Move(follow, follow.position() + rs::Vec3(0, kDeathRise, 0), kDeathRiseTime).SetEase(rs::Ease::OutCirc);
}

void Player::OnWin() {
    Shield->SetActive(false);
    CurrentGun->gameObject().SetActive(false);
    ThirdFaceToWin();
}

void Player::ThirdFaceToWin() {
    // Switched on before the other goes off, so one of the two cameras is active throughout.
    thirdFaceCam->gameObject().SetActive(true);
    firsFaceCam->gameObject().SetActive(false);
    Helicopter->SetActive(true);
}

RS_RECORD(Player::ShootingGun, "ShootingGun") {
    t.field("type", &Player::ShootingGun::type).field("gun", &Player::ShootingGun::gun);
}

void Player::Fields(rs::TypeBuilder<Player>& t) {
    t.field("useSheild", &Player::useSheild)
        .hidden()
        .field("CurrentGunIndex", &Player::CurrentGunIndex)
        .hidden()
        .field("IsShootable", &Player::IsShootable)
        .hidden()
        .field("currentCameraPosition", &Player::currentCameraPosition)
        .hidden()
        .field("MaxHealth", &Player::MaxHealth)
        .field("Shield", &Player::Shield)
        .field("Helicopter", &Player::Helicopter)
        .field("Ragdoll", &Player::Ragdoll)
        .field("delay", &Player::delay)
        .header("Shooting Settings")
        .field("gunType", &Player::gunType)
        .field("Guns", &Player::Guns)
        .field("CurrentGun", &Player::CurrentGun)
        .field("firsFaceCam", &Player::firsFaceCam)
        .header("Cameras")
        .field("thirdFaceCam", &Player::thirdFaceCam)
        .field("cameraLookAt", &Player::cameraLookAt)
        .field("cameraFollowBy", &Player::cameraFollowBy)
        .field("cameraTargetParent", &Player::cameraTargetParent)
        .field("started", &Player::started)
        .field("moveLookAtTarget", &Player::moveLookAtTarget)
        .field("ToEnemy", &Player::ToEnemy)
        .field("_health", &Player::_health)
        .field("lookAtStartPos", &Player::lookAtStartPos)
        .field("startPos", &Player::startPos)
        .field("destination", &Player::destination);
}

RS_COMPONENT(Player, "Player") {
    Player::Fields(t);
    // Scene content binds to these strings, so renaming a method must leave them unchanged.
    t.operation("StartGame", &Player::StartGame).operation("EndShooting", &Player::EndShooting).operation("OnWin", &Player::OnWin);
}
