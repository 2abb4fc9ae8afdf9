// game/player/gun.h
// A player weapon model: its kind, firing statistics, rest placement in front
// of the first-person camera, and one shot along a camera ray (a projectile
// from the muzzle towards what the ray hits, a muzzle effect, a recoil shake
// on the virtual camera's noise channel).
//
// The model faces backwards: its muzzle lies on its negative forward axis,
// `offset` units from its origin. The touch area turns the gun so its forward
// axis points back along the camera ray.
#pragma once

#include "engine/audio/sound.h"
#include "engine/camera/camera_noise.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/rigidbody.h"
#include "game/player/gun_types.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Gun : public rs::Component {
public:
    GunTypes gunType = GunTypes::Pistol;
    rs::Ref<rs::Rigidbody> ProjectilePrefab;       // template: the projectile of one shot
    rs::Ref<rs::ParticleSystem> shootParticles;    // template: the muzzle effect
    rs::Ref<rs::VirtualCamera> CMcam;              // its noise channel gives the recoil shake
    rs::Ref<rs::CameraNoise> CMPerlin;             // CMcam's noise channel, found by SetOffst
    int maxBullets = 5;
    float damage = 1;          // body hit (read by the projectiles)
    float headShotDamage = 2;  // head hit (read by the projectiles)
    float reloadTime = 1;      // seconds of real time
    float shakeIntencity = 1;  // amplitude gain during a recoil shake
    float shakeTime = 0.15f;   // seconds of game time the noise stays on after each shot
    float firstShotDelay = 0.3f;  // seconds of real time before a burst's first shot
    float firingRate = 0.4f;      // seconds of real time between shots
    float shakeTimer = 0;         // game seconds left of the current shake
    float offset = 0;             // units from the origin to the muzzle, along -forward
    rs::Ref<rs::GameObject> RpgProjeclile;  // the loaded rocket; an empty object for other kinds
    rs::Vec3 startPosPistol{0.2f, -0.3f, 0.8f};
    rs::Vec3 startPosScar{0.282f, -0.788f, 0.742f};
    rs::Vec3 startPosRPG{0.5f, -0.3f, 0.2f};
    rs::Vec3 startPos{0, 0, 0};        // the rest local position of this kind
    rs::Vec3 rotationAmount{0, 0, 0};  // the rest local rotation of this kind, Euler degrees
    rs::Sound shotSound{"pistol_shot"};  // at the muzzle, every shot (templates set it per kind)

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    // Fires one projectile along a camera ray (through the crosshair).
    virtual void Shoot(const rs::Ray& ray);

    // Layer of the player's own colliders, which the aiming ray passes through.
    static constexpr int kPlayerLayer = 8;
    static constexpr float kAimDistance = 1000;  // units

    static void Fields(rs::TypeBuilder<Gun>& t);

private:
    void Shake(float intencity, float time);
    void SetOffst();
};
