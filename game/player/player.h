// game/player/player.h
// The player character riding the path: its health, which of its guns is the
// current one, the shield, the ragdoll and the win helicopter, and the glide
// of the first-person camera's look-at target between the ride view and the
// enemy pack. The level run controller calls it at level start, at every
// shooting phase's start and end and at the win; enemy projectiles hurt it
// through PlayerDamageTracker. At zero health it falls as a ragdoll, the
// camera rises above the body and the run controller fails the level.
//
// The operations the controller drives are virtual so tests can watch them.
#pragma once

#include <vector>

#include "engine/camera/virtual_camera.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "game/player/gun_types.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Gun;

class Player : public rs::Component {
public:
    // One of the player's gun models, by kind.
    struct ShootingGun {
        GunTypes type = GunTypes::Pistol;
        rs::Ref<Gun> gun;
    };

    bool useSheild = true;    // false during a slow-motion pack (no cover)
    int CurrentGunIndex = 0;  // read by nothing
    bool IsShootable = false;  // in a shooting phase: hits count
    rs::Ref<rs::Transform> currentCameraPosition;  // read by nothing
    int MaxHealth = 5;
    rs::Ref<rs::GameObject> Shield;  // when empty at level start, the child named "Shield"
    rs::Ref<rs::GameObject> Helicopter;
    rs::Ref<rs::GameObject> Ragdoll;
    float delay = 1;  // read by nothing
    GunTypes gunType = GunTypes::Pistol;
    std::vector<ShootingGun> Guns;
    rs::Ref<Gun> CurrentGun;
    rs::Ref<rs::VirtualCamera> firsFaceCam;  // first-person view; the enemies' aim reference
    rs::Ref<rs::VirtualCamera> thirdFaceCam;  // the win view
    rs::Ref<rs::Transform> cameraLookAt;
    rs::Ref<rs::Transform> cameraFollowBy;
    rs::Ref<rs::Transform> cameraTargetParent;  // the look-at target's parent during the ride
    bool started = false;
    bool moveLookAtTarget = false;  // the look-at target is gliding
    bool ToEnemy = false;           // the glide goes to the pack, else back to the ride position
    int _health = 0;
    rs::Vec3 lookAtStartPos{0, 0, 0.79f};  // the look-at target's local position in the ride
    rs::Vec3 startPos{0, 0, 0};            // where the current glide began (recorded only)
    rs::Vec3 destination{0, 0, 0};         // the stop reference of the current glide

    int Health() const { return _health; }
    // Kept at most MaxHealth; 0 or less kills the player.
    void Health(int value);

    void Awake() override;
    void Update() override;

    virtual void StartGame();
    virtual void StartShooting(rs::Transform& enemiesPack);
    virtual void StartRunShooting(rs::Transform& enemiesPack);
    virtual void EndShooting();
    virtual void OnWin();
    // One point of damage, only during a shooting phase.
    void SetDamage();

    static constexpr float kGlideStop = 0.1f;     // units on x and z
    static constexpr float kDeathRise = 5;        // units the follow target rises at death
    static constexpr float kDeathRiseTime = 1;    // seconds of game time

    static void Fields(rs::TypeBuilder<Player>& t);

private:
    void FirstFaceToShoot(rs::Transform& enemiesPack);
    void FirstFaceToWalk();
    void ThirdFaceToWin();
    void ThirdFaceToFail();
    void OnDeath();
    void Validating();
    void SetShieldAnimator(bool enabled);
};

// On the player's hit colliders: enemy projectiles hurt the player through it.
class PlayerDamageTracker : public rs::Component {
public:
    rs::Ref<Player> mainPlayerScript;

    // One point of damage to the player.
    virtual void setDamage();
};
