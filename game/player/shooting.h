// game/player/shooting.h
// The touch area of the HUD: during a shooting phase it turns finger drags
// into crosshair movement, points the current gun along the camera ray
// through the crosshair, fires at a fixed cadence while the finger is held,
// counts the magazine on the HUD, reloads when it is empty, and lowers the
// shield while firing and raises it into cover when the finger lifts.
// Between phases it is untouchable and ignores presses and releases.
//
// Timing: the fire loop and the reload wait real seconds (slow motion does
// not slow them); the drag and the restart after a reload run in physics
// steps; every tween runs in game time. Stopping all routines of this
// component ends a fire loop or reload in progress.
//
// State (untouchable overrides the rest): aiming (no loop, no reload),
// firing (ShootStarted, fire loop running), reloading (reloadStarted). The
// run-time flags are private; `state()` reads them (the run controller, the
// autoplay player and tests). The shield's fight poses are the Shield's own
// (Shield::Lower, Shield::Raise); this component says when.
//
// The run controller's tests watch the operations it drives through a seam
// (controlWatch) rather than a double of the touch area.
#pragma once

#include <string_view>

#include "engine/anim/animator.h"
#include "engine/audio/sound.h"
#include "engine/camera/camera.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class Gun;
class Shield;
namespace rs {
template <class T>
class TypeBuilder;
}

class Shooting : public rs::Component {
public:
    rs::Ref<rs::Image> Crosshair;  // its screen position is the aim point
    rs::Ref<rs::Text> _currentBulletsText;
    rs::Ref<rs::Image> _reloadProgressImage;  // read by nothing
    rs::Vec3 _weaponWothSheildMove{0.282f, -0.788f, 0.742f};  // read by nothing
    float rotationDuration = 0.2f;  // seconds: aim tween on a press, rocket launcher's rest tween
    rs::Vec3 forwardLookingGun{0, 180, 0};  // gun's local rotation when firing restarts after a reload
    // Sounds at the gun: the magazine out when a reload starts and in when it ends.
    rs::Sound reloadOutSound{"reload_out"};
    rs::Sound reloadInSound{"reload_in"};

    // A read-only view of the run-time state.
    struct State {
        bool pointerDown;    // a finger is down on the area (also while untouchable)
        bool untouchable;
        bool firstBullet;    // the next wait is the first-shot delay
        bool afterReload;    // the next physics step restarts firing if the finger is held
        bool reloadStarted;
        bool ShootStarted;   // a fire loop is running
        int _maxBullets;
        int _currentBulletsCount;
        float _firingRate;   // the wait the fire loop used last, seconds of real time
        rs::Vec2 pointerLastPosition;  // screen pixels, where the last drag step measured from
        rs::Vec2 screenSize;           // the crosshair's limits, screen pixels
        rs::Vec3 _rotationAmount;      // the gun's rest local rotation
    };
    State state() const;

    // Property: while true, presses and releases are ignored.
    bool _Untouchable() const { return untouchable; }
    void _Untouchable(bool value);
    int CurrentBulletsCount() const { return _currentBulletsCount; }
    void CurrentBulletsCount(int value);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnPointerDown(const rs::PointerEventData& e) override;
    void OnPointerUp(const rs::PointerEventData& e) override;

    void InitializeGun();
    void StartShooting();
    void EndShooting();
    void PointerDown();
    void PointerUp();
    rs::Routine Reload();
    // Points the gun at the crosshair at once.
    void SetGunRotation();

    static constexpr float kGunRestTweenSeconds = 0.2f;

    // A seam for the run controller's tests, unset in the game: while set,
    // each operation the controller drives names itself to it first
    // ("InitializeGun", "StartShooting", "EndShooting", "PointerDown",
    // "PointerUp", and "untouchable" or "touchable" once _Untouchable has set
    // the flag), and a true answer leaves the rest of the operation out, so
    // a world with no gun, shield or bullet icons can follow the calls in
    // order.
    using ControlWatch = bool (*)(std::string_view call);
    static inline ControlWatch controlWatch = nullptr;

    static void Fields(rs::TypeBuilder<Shooting>& t);

private:
    bool Watched(std::string_view call) const { return controlWatch && controlWatch(call); }

    bool untouchable = true;  // backing store of _Untouchable
    void CalculateDrag();
    rs::Routine Shoot();
    void reload();
    rs::Vec2 CrosshairPoint() const;
    rs::Ray CrosshairRay() const;
    void ShowAllIcons();
    void TurnFirstChild(const rs::Vec3& euler);

    bool pointerDown = false;
    bool firstBullet = true;
    bool afterReload = false;
    bool reloadStarted = false;
    bool ShootStarted = false;
    int _maxBullets = 0;
    int _currentBulletsCount = 0;
    float _damage = 0;
    float _headShotDamage = 0;
    float _reloadTime = 0;      // seconds of real time
    float _firingRate = 0;      // the wait the fire loop used last, seconds
    float _realFiringRate = 0;  // seconds of real time between shots
    float _firstShotDelay = 0;  // seconds of real time before a burst's first shot
    rs::Vec3 shieldStartPosition{0, 0, 0};  // the shield's cover local position
    rs::Vec3 _rotationAmount{0, 0, 0};      // the gun's rest local rotation
    rs::Ref<rs::Transform> Gun;
    rs::Ref<rs::Transform> Shield;
    rs::Ref<rs::Camera> cam;  // read by nothing: every ray uses the main camera
    rs::Ref<rs::Animator> gunAnimator;
    rs::Ref<::Gun> gunShoot;
    rs::Ref<rs::GameObject> _RpgProjectile;  // the loaded rocket (an empty object for other guns)
    float width = 0;   // screen pixels, followed at every drag step
    float height = 0;  // screen pixels, followed at every drag step
    rs::Vec2 pointerLastPosition{0, 0};
    rs::Ref<::Shield> shielsScript;
    // The next drag step measures from where the pointer is then instead of
    // from pointerLastPosition: set when the area becomes touchable and
    // whenever a drag step finds no finger down, so a touch that began while
    // untouchable (or off the area) never moves the crosshair by the
    // distance the finger travelled before.
    bool dragFromPointer = true;
};
