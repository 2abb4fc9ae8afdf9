// game/player/shield.h
// The player's shield: its two fight poses (lowered for firing, raised into
// cover), tweened over 0.4 s of game time with `Ease` when the touch area or
// the player asks; the two cover poses it eases into by itself frame by
// frame; a hit effect where anything enters its trigger volume; and the
// window's flash where a projectile strikes it. Its object is named "Shield"
// and also carries an animation controller that drives it during the ride.
#pragma once

#include <functional>

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/ease.h"
#include "game/projectiles/projectile_contact.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Shield : public rs::Component, public ProjectileContactReceiver {
public:
    rs::Vec3 Offset{0.35f, 0, 0.1f};      // subtracted from the local position to lower it
    float RotationY = 140;                // degrees: the lowered rotation is Euler(90, RotationY, 0)
    float sidesSwitchSpeed = 0.25f;       // per-frame factor of the pose routines (not scaled by time)
    rs::Ease Ease = rs::Ease::InOutSine;  // every shield tween
    rs::Ref<rs::GameObject> _effectPrefab;  // template spawned on trigger contact
    rs::Vec3 shieldoffset{0.1f, -0.56f, 0.702f};  // local position of the side cover
    rs::Vec3 shieldRotationOffset{90, 180, 0};    // local rotation of the side cover, Euler degrees
    rs::Vec3 frontPos{-0.073f, -0.66f, 0.696f};   // local position of the front cover
    rs::Vec3 frontRot{90, 180, 63.841f};          // local rotation of the front cover, Euler degrees
    rs::Sound ricochetSound{"shield_ricochet"};   // where a bullet strikes the shield
    // Heard when the shield goes down to fire and when a lowered shield goes
    // back up into cover.
    rs::Sound shieldDownSound{"shield_down"};
    rs::Sound shieldUpSound{"shield_up"};
    // The strike's flash: a bright disc (a child of the window) that every
    // projectile strike turns on at the struck point, on the window's face
    // toward the camera and within the rim, at its own colour, then fades
    // out over kStrikeFlashSeconds of game time (its alpha by the square of
    // the time left) while it grows by half; a new strike starts it again.
    // Off between strikes. Optional: without it a strike only sparks.
    rs::Ref<rs::MeshRenderer> strikeFlash;
    static constexpr float kStrikeFlashSeconds = 0.15f;

    void Awake() override;
    void OnTriggerEnter(rs::Collider& other) override;
    // Projectiles are no colliders: the flight pass reports the ones whose
    // path meets the shield's trigger box (registered while enabled).
    void OnEnable() override;
    void OnDisable() override;
    void OnProjectileEnter(rs::Component& projectile, const rs::Vec3& at) override;
    // The flash's fade: after the flight pass, so a strike's own frame draws
    // it at full.
    void LateUpdate() override;
    // The flash's alpha as drawn this frame (0 while off).
    float strikeFlashAlpha() const;

    void FrontCameraSheildSetup();
    void SetupSheildPos();

    // The fight poses. Lower: (current local position - Offset, Euler(90,
    // RotationY, 0)); relative, so lowering twice lowers twice as far. With
    // `audible` false (the end of a phase, when the ride takes the shield)
    // no sound plays and the next raise is silent too. Raise: (shieldoffset,
    // Euler(90, 180, 0)), with the up sound when the shield was lowered
    // audibly; `covered` runs when the rotation reaches cover.
    void Lower(bool audible = true);
    void Raise(std::function<void()> covered = {});

    static constexpr float kPoseTweenSeconds = 0.4f;

    static void Fields(rs::TypeBuilder<Shield>& t);

private:
    // The spark and the ricochet where a projectile struck the shield.
    void Struck(const rs::Vec3& at);
    // The spark alone, where a collider entered the shield's volume.
    void Spark(const rs::Vec3& at);
    void Flash(const rs::Vec3& at);
    rs::Routine _FrontCameraSheildSetup();
    rs::Routine _SetupSheildPos();
    rs::Routine EaseInto(rs::Vec3 position, rs::Vec3 euler);

    bool raiseAudible = false;  // lowered audibly since the last raise
    // The flash's colour and size as the template gives them, and when the
    // last strike came (game time; negative: none under way).
    rs::Color flashColor_{1, 1, 1, 1};
    rs::Vec3 flashScale_{1, 1, 1};
    float flashStart_ = -1;
};

// On a weapon model: whenever its object is enabled, hides one child (the
// weapon visual) and shows it again after `dealy` seconds of game time.
// SidePistolDelay takes the second child, SideScarRpgDelay the first.
class SidePistolDelay : public rs::Component {
public:
    float dealy = 0;  // seconds of game time
    rs::Ref<rs::GameObject> visual;

    void OnEnable() override;

private:
    rs::Routine delay();
};

class SideScarRpgDelay : public rs::Component {
public:
    float dealy = 0;  // seconds of game time
    rs::Ref<rs::GameObject> visual;

    void OnEnable() override;

private:
    rs::Routine delay();
};
