// game/player/shooting.cpp
#include "game/player/shooting.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/level_run.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shield.h"
#include "game/player/touch_area.h"

namespace {
// Runs the player's side of a gunfight, from finger input to shots, reloads and shield moves.
// InitializeGun must come first, since it fetches the gun and shield and copies the gun's values
// that the rest relies on. A press starts the Shoot loop, which fires until a release stops it or
// an empty magazine hands over to Reload; a finished reload sets afterReload, and the next physics
// step resumes firing if the finger is still down. The flags ShootStarted and reloadStarted keep a
// second loop from starting on a press, and the hidden bullet icons follow the bullet count.
rs::Camera& MainCamera() {
    rs::Camera* main = rs::Camera::main();
    if (!main) rs::ThrowMissingReference("Camera");
    return *main;
}

Player& CurrentPlayer() { return *LevelRun::Current().GetPlayer(); }

rs::Transform& BulletsParent() { return *LevelRun::Current().GetCanvas()->BulletsUIParent; }

// Whether `copy` is a copy of `original` as Scene::Instantiate made it: its
// name, and the same objects below it.
bool CopyOf(const rs::GameObject& original, const rs::GameObject& copy) {
    const std::string& name = copy.name();
    const std::string& base = original.name();
    constexpr std::string_view kSuffix = "(Clone)";
    if (name.size() != base.size() + kSuffix.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(base.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const rs::Transform& a = original.transform();
    const rs::Transform& b = copy.transform();
    if (a.childCount() != b.childCount() || copy.destroyPending()) return false;
    for (int i = 0; i < a.childCount(); ++i)
        if (a.GetChild(i)->childCount() != 0 || b.GetChild(i)->childCount() != 0) return false;
    return true;
}

// A gun's icons made anew where the last gun's are as many copies of the
// same template: each is set back to the template's active flags and
// placement, with the "spawn" and "destroy" lines the new copies and the
// old ones' destruction would write, so a pack's start makes no objects.
// False (nothing done) when the icons there are not such copies.
bool RenewIcons(rs::Transform& icons, const rs::GameObject& iconTemplate, int count) {
    if (icons.childCount() != count) return false;
    for (const rs::Transform* icon : icons.children())
        if (!CopyOf(iconTemplate, icon->gameObject())) return false;
    const rs::Transform& original = iconTemplate.transform();
    for (rs::Transform* icon : icons.children()) {
        if (rs::Trace::Enabled())
            rs::Trace::Emit("spawn", {{"name", icon->gameObject().name()}, {"path", icon->gameObject().Path()}});
        icon->SetLocalPosition(original.localPosition());
        icon->SetLocalRotation(original.localRotation());
        icon->SetLocalScale(original.localScale());
        for (int i = 0; i < original.childCount(); ++i) {
            rs::GameObject& part = icon->GetChild(i)->gameObject();
            const bool active = original.GetChild(i)->gameObject().activeSelf();
            if (part.activeSelf() != active) part.SetActive(active);
        }
        if (icon->gameObject().activeSelf() != iconTemplate.activeSelf())
            icon->gameObject().SetActive(iconTemplate.activeSelf());
    }
    if (rs::Trace::Enabled())
        for (rs::Transform* icon : icons.children())
            rs::Trace::Emit("destroy", {{"name", icon->gameObject().name()}, {"path", icon->gameObject().Path()}});
    return true;
}

// The bullet image of icon `index` under the bullets parent.
rs::GameObject& IconImage(rs::Transform& icons, int index) {
    rs::Transform* icon = icons.GetChild(index);
    if (!icon) rs::ThrowMissingReference("Transform");
    rs::Transform* image = icon->GetChild(0);
    if (!image) rs::ThrowMissingReference("Transform");
    return image->gameObject();
}
}  // namespace

void Shooting::Awake() {
    rs::Audio::Prepare(reloadOutSound);
    rs::Audio::Prepare(reloadInSound);
    _currentBulletsCount = _maxBullets;
    cam = rs::Ref<rs::Camera>(rs::Camera::main());
}

// Clears what a press, burst or reload left behind. A stale ShootStarted or reloadStarted would
// make PointerDown return early, so no press could start firing.
void Shooting::OnEnable() {
    pointerDown = false;
    firstBullet = true;
    afterReload = false;
    reloadStarted = false;
    ShootStarted = false;
}

void Shooting::Start() {
    // Read once; CalculateDrag clamps the crosshair to these limits from then on.
    height = static_cast<float>(rs::Screen::height());
    width = static_cast<float>(rs::Screen::width());
}

Shooting::State Shooting::state() const {
    return {pointerDown,   untouchable,          firstBullet, afterReload,
            reloadStarted, ShootStarted,         _maxBullets, _currentBulletsCount,
            _firingRate,   pointerLastPosition,  {width, height}, _rotationAmount};
}

void Shooting::CurrentBulletsCount(int value) {
    _currentBulletsCount = value;
    _currentBulletsText->text = std::to_string(value);
}

void Shooting::_Untouchable(bool value) {
    untouchable = value;
    // A finger already down when the area opens drags from where it is now.
    if (!value) dragFromPointer = true;
    if (Watched(value ? "untouchable" : "touchable")) return;
    if (gunShoot->gunType != GunTypes::RPG) rs::Tween::LocalRotate(*Gun, _rotationAmount, kGunRestTweenSeconds);
}

void RebindTouchAreaGun(const rs::Ref<Shooting>& area) { area->InitializeGun(); }

void Shooting::InitializeGun() {
    if (Watched("InitializeGun")) return;
    Player& player = CurrentPlayer();
    Shield = rs::Ref<rs::Transform>(&player.Shield->transform());
    shielsScript = rs::Ref<::Shield>(Shield->gameObject().GetComponent<::Shield>());
    shieldStartPosition = shielsScript->shieldoffset;

    Gun = rs::Ref<rs::Transform>(&player.CurrentGun->transform());
    gunAnimator = rs::Ref<rs::Animator>(Gun->gameObject().GetComponent<rs::Animator>());
    gunShoot = rs::Ref<::Gun>(Gun->gameObject().GetComponent<::Gun>());
    // At a slow-motion pack this runs before the player leaves cover, so the
    // flag still says true here.
    if (gunShoot->gunType == GunTypes::RPG && !player.useSheild) Gun->SetLocalEulerAngles({0, -180, 0});

    _RpgProjectile = gunShoot->RpgProjeclile;
    _RpgProjectile->SetActive(true);

    _rotationAmount = gunShoot->rotationAmount;
    _maxBullets = gunShoot->maxBullets;
    _damage = gunShoot->damage;
    _headShotDamage = gunShoot->headShotDamage;
    _reloadTime = gunShoot->reloadTime;
    _firingRate = _realFiringRate = gunShoot->firingRate;
    _firstShotDelay = gunShoot->firstShotDelay;

    rs::Transform& icons = BulletsParent();
    const rs::GameObject& iconTemplate = LevelRun::Current().GetCanvas()->BulletPrefab->gameObject();
    if (!RenewIcons(icons, iconTemplate, _maxBullets)) {
        rs::Scene& scene = rs::Engine::Get().scene();
        for (rs::Transform* icon : std::vector<rs::Transform*>(icons.children())) scene.Destroy(icon->gameObject());
        for (int i = 0; i < _maxBullets; ++i) scene.Instantiate(iconTemplate, &icons);
    }

    CurrentBulletsCount(_maxBullets);
}

void Shooting::StartShooting() {
    if (Watched("StartShooting")) return;
    // The last phase's fire loop was stopped with the phase, and its end
    // refilled the magazine without a reload: a finger held into this phase
    // starts firing when the run controller presses for it (0.3 s after the
    // phase starts), as it does at the first phase, not at the first physics
    // step with a restart.
    afterReload = false;
    ShootStarted = false;
    firstBullet = true;
    Crosshair->SetEnabled(true);
    rs::RectTransform* rect = Crosshair->rectTransform();
    if (!rect) rs::ThrowMissingReference("RectTransform");
    rect->SetAnchoredPosition({0, 0});
    BulletsParent().gameObject().SetActive(true);
    CurrentBulletsCount(_maxBullets);
}

rs::Vec2 Shooting::CrosshairPoint() const {
    const rs::Vec3 p = Crosshair->transform().position();
    return {p.x, p.y};
}

// Built anew on each call, so every shot and gun turn uses the crosshair and camera as they are at
// that moment.
rs::Ray Shooting::CrosshairRay() const { return MainCamera().ScreenPointToRay(CrosshairPoint()); }

void Shooting::FixedUpdate() { CalculateDrag(); }

void Shooting::CalculateDrag() {
    if (untouchable) return;
    // The limits follow the screen (a phone turned, a browser window resized).
    width = static_cast<float>(rs::Screen::width());
    height = static_cast<float>(rs::Screen::height());
    if (!rs::Input::GetMouseButton(0)) dragFromPointer = true;
    if (rs::Input::GetMouseButton(0) && !rs::Input::GetMouseButtonDown(0)) {
        const rs::Vec2 now = rs::Input::mousePosition();
        if (dragFromPointer) {
            pointerLastPosition = now;
            dragFromPointer = false;
        }
        DataGameMain* data = DataGameMain::Default();
        if (!data) rs::ThrowMissingReference("DataGameMain");
        const rs::Vec2 delta = (now - pointerLastPosition) * data->dragSensetivity;
        pointerLastPosition = now;
        const rs::Vec2 p = CrosshairPoint() + delta;
        const float x = rs::Mathf::Clamp(p.x, 0.0f, width);
        const float y = rs::Mathf::Clamp(p.y, 0.0f, height);
        Crosshair->transform().SetPosition({x, y, 0});
        SetGunRotation();
    }
    // The restart after a reload, for a finger held through it. A reload
    // that ended with the finger up leaves it pending, and the next press
    // starts firing by itself: restarting that loop would lower the shield a
    // second time (a second "shield_down"), so the press's loop goes on.
    if (pointerDown && afterReload && ShootStarted) afterReload = false;
    if (pointerDown && afterReload) {
        StopAllCoroutines();
        rs::Tween::LocalRotate(*Gun, forwardLookingGun, kGunRestTweenSeconds);
        firstBullet = true;
        StartCoroutine(Shoot());
        TurnFirstChild({0, 0, 0});
        ShootStarted = true;
        afterReload = false;
    }
}

void Shooting::SetGunRotation() {
    // The gun model faces backwards: its forward axis points back along the ray.
    Gun->SetRotation(rs::LookRotation(-CrosshairRay().direction));
}

void Shooting::OnPointerDown(const rs::PointerEventData& e) {
    pointerDown = true;
    if (untouchable) return;
    // The drag measures from the press; the run controller's own press (a
    // finger held into a phase) comes without an event, after drag steps
    // that have kept the position.
    pointerLastPosition = e.position;
    dragFromPointer = false;
    PointerDown();
}

void Shooting::OnPointerUp(const rs::PointerEventData& /*e*/) {
    pointerDown = false;
    if (!untouchable) PointerUp();
}

void Shooting::PointerDown() {
    if (Watched("PointerDown")) return;
    if (ShootStarted || reloadStarted) return;
    shielsScript->StopAllCoroutines();
    StopAllCoroutines();
    if (Gun->gameObject().GetComponent<rs::Animator>()) gunAnimator->SetTrigger("CancelReload");
    const rs::Vec3 aim = rs::EulerAngles(rs::LookRotation(-CrosshairRay().direction));
    rs::Tween::Rotate(*Gun, aim, rotationDuration);
    StartCoroutine(Shoot());
    ShootStarted = true;
}

rs::Routine Shooting::Shoot() {
    if (untouchable) co_await rs::NextFrame{};
    shielsScript->Lower();
    for (;;) {
        if (untouchable) {
            firstBullet = false;
            co_return;
        }
        // reload() stops this routine too: the wait below never ends.
        if (!reloadStarted && _currentBulletsCount == 0) reload();
        const float wait = firstBullet ? _firstShotDelay : _realFiringRate;
        firstBullet = false;
        _firingRate = wait;
        co_await rs::WaitForSecondsRealtime{wait};
        if (_currentBulletsCount >= 1) {
            _RpgProjectile->SetActive(false);
            gunShoot->Shoot(CrosshairRay());
            gunAnimator->Play("ShootAnim");
            IconImage(BulletsParent(), _maxBullets - _currentBulletsCount).SetActive(false);
            CurrentBulletsCount(_currentBulletsCount - 1);
        }
    }
}

void Shooting::reload() {
    StopAllCoroutines();
    ShootStarted = false;
    StartCoroutine(Reload());
    if (CurrentPlayer().useSheild) TurnFirstChild({0, 18, 0});
    shielsScript->Raise();
}

rs::Routine Shooting::Reload() {
    // While this is set, presses start no fire loop and releases leave the reload running.
    reloadStarted = true;
    if (Gun->gameObject().GetComponent<rs::Animator>()) gunAnimator->SetTrigger("Reload");
    rs::Audio::Play(reloadOutSound, Gun->position());
    rs::Ref<rs::Transform> icons(&BulletsParent());
    co_await rs::WaitForSecondsRealtime{_reloadTime};
    rs::Audio::Play(reloadInSound, Gun->position());
    // Brings back only the icons that shots have hidden.
    for (int i = icons->childCount() - 1; i >= 0; --i) {
        rs::GameObject& image = IconImage(*icons, i);
        if (!image.activeSelf()) image.SetActive(true);
    }
    _RpgProjectile->SetActive(true);
    CurrentBulletsCount(_maxBullets);
    reloadStarted = false;
    firstBullet = true;
    // Read by CalculateDrag, which starts the loop anew with the first-shot delay. The loop is not
    // started here, since the finger may have been lifted meanwhile.
    afterReload = true;
}

void Shooting::PointerUp() {
    if (Watched("PointerUp")) return;
    // A reload in progress is never interrupted by a release.
    if (!reloadStarted) {
        shielsScript->StopAllCoroutines();
        StopAllCoroutines();
        ShootStarted = false;
        if (_currentBulletsCount == 0) StartCoroutine(Reload());
    }
    if (gunShoot->gunType != GunTypes::RPG || CurrentPlayer().useSheild)
        rs::Tween::LocalRotate(*Gun, _rotationAmount, kGunRestTweenSeconds);
    TurnFirstChild({0, 18, 0});
    rs::Ref<Shooting> self(this);
    shielsScript->Raise([self] {
        // Until the cover pose is reached, a new press waits the regular interval.
        if (self) self->firstBullet = true;
    });
}

void Shooting::ShowAllIcons() {
    rs::Transform& icons = BulletsParent();
    for (int i = icons.childCount() - 1; i >= 0; --i) {
        rs::GameObject& image = IconImage(icons, i);
        if (!image.activeSelf()) image.SetActive(true);
    }
}

void Shooting::EndShooting() {
    if (Watched("EndShooting")) return;
    Crosshair->SetEnabled(false);
    BulletsParent().gameObject().SetActive(false);
    ShowAllIcons();
    CurrentBulletsCount(_maxBullets);
    afterReload = true;
    reloadStarted = false;
    if (gunShoot->gunType == GunTypes::RPG) {
        if (_RpgProjectile) _RpgProjectile->SetActive(true);
        rs::Tween::LocalRotate(*Gun, rs::Vec3(180, 0, 180), rotationDuration);
    }
}

// Turns the player's first child at once, without a tween: 18 degrees about y for cover, 0 when
// firing resumes after a reload.
void Shooting::TurnFirstChild(const rs::Vec3& euler) {
    rs::Transform* first = CurrentPlayer().transform().GetChild(0);
    if (!first) rs::ThrowMissingReference("Transform");
    first->SetLocalEulerAngles(euler);
}

void Shooting::Fields(rs::TypeBuilder<Shooting>& t) {
    t.field("Crosshair", &Shooting::Crosshair)
        .field("pointerDown", &Shooting::pointerDown)
        .hidden()
        .field("untouchable", &Shooting::untouchable)
        .field("_currentBulletsText", &Shooting::_currentBulletsText)
        .field("_reloadProgressImage", &Shooting::_reloadProgressImage)
        .field("_weaponWothSheildMove", &Shooting::_weaponWothSheildMove)
        .field("rotationDuration", &Shooting::rotationDuration)
        .field("firstBullet", &Shooting::firstBullet)
        .field("afterReload", &Shooting::afterReload)
        .field("reloadStarted", &Shooting::reloadStarted)
        .field("ShootStarted", &Shooting::ShootStarted)
        .field("_maxBullets", &Shooting::_maxBullets)
        .field("_currentBulletsCount", &Shooting::_currentBulletsCount)
        .field("_damage", &Shooting::_damage)
        .field("_headShotDamage", &Shooting::_headShotDamage)
        .field("_reloadTime", &Shooting::_reloadTime)
        .field("_firingRate", &Shooting::_firingRate)
        .field("_realFiringRate", &Shooting::_realFiringRate)
        .field("_firstShotDelay", &Shooting::_firstShotDelay)
        .field("shieldStartPosition", &Shooting::shieldStartPosition)
        .field("forwardLookingGun", &Shooting::forwardLookingGun)
        .hidden()
        .field("_rotationAmount", &Shooting::_rotationAmount)
        .field("Gun", &Shooting::Gun)
        .field("Shield", &Shooting::Shield)
        .field("cam", &Shooting::cam)
        .field("gunAnimator", &Shooting::gunAnimator)
        .field("gunShoot", &Shooting::gunShoot)
        .field("_RpgProjectile", &Shooting::_RpgProjectile)
        .field("width", &Shooting::width)
        .field("height", &Shooting::height)
        .field("pointerLastPosition", &Shooting::pointerLastPosition)
        .field("shielsScript", &Shooting::shielsScript)
        .field("reloadOutSound", &Shooting::reloadOutSound)
        .header("Sounds")
        .field("reloadInSound", &Shooting::reloadInSound);
}

RS_COMPONENT(Shooting, "Shooting") {
    Shooting::Fields(t);
    t.operation("InitializeGun", &Shooting::InitializeGun)
        .operation("StartShooting", &Shooting::StartShooting)
        .operation("EndShooting", &Shooting::EndShooting)
        .operation("PointerDown", &Shooting::PointerDown)
        .operation("PointerUp", &Shooting::PointerUp)
        .operation("SetGunRotation", &Shooting::SetGunRotation);
}
