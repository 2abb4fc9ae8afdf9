// game/projectiles/projectile_base.h
// A bullet that moves itself: each frame one fixed step along its forward
// axis, with a line cast two steps ahead deciding what the hit does. The
// step length is fixed when the bullet is created (from that frame's time),
// so a bullet fired in slow motion keeps its short step for life.
//
// The hit dispatch runs in a fixed order, which decides which hit wins:
// game over, no pack, head zone, body zone of the current pack, breakable
// prop, barrel, loose furniture, the player (hurt by enemy bullets only),
// and a bounce off anything else.
// Lifecycle: Awake takes the frame time and the player gun's damage; Update
// runs raycast(); OnDestroy runs DestoyPrijictile(). Relies on the level run,
// the hit zones and props of the enemies folder and PlayerDamageTracker.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"

class Enemy;

namespace rs {
template <class T>
class TypeBuilder;
}

class ProjectileBase : public rs::Component {
public:
    float ReboundDamage = 0;   // body damage; enemies overwrite it after spawning
    float HeadshotDamage = 0;  // head damage
    rs::Ref<rs::ParticleSystem> puff;  // left by an enemy projectile, and by the rocket's blast

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // One flight step with its hit test; called every frame.
    virtual void raycast();
    // What a hit does.
    virtual void DamageTracker(const rs::RaycastHit& hit);
    // Runs when the projectile's object is destroyed, for whatever reason.
    virtual void DestoyPrijictile() {}

    static void Fields(rs::TypeBuilder<ProjectileBase>& t);

protected:
    // Ends the projectile on `hit`: the hit effect, facing the object's
    // origin, and destruction at the end of the frame.
    virtual void OnHitEvent(rs::Transform& hit);
    // Mirror the flight direction about the hit's surface normal.
    void Reflect(const rs::RaycastHit& hit);
    // The enemy is in the current pack (false when no pack is current).
    static bool InCurrentPack(const Enemy* enemy);

    rs::Ref<rs::GameObject> _hitEffectPrefab;  // none: the projectile never tests for hits
    rs::Ref<rs::GameObject> bounceSparks;      // spawned where it bounces off a wall or the shield; none: nothing
    float _speed = 15;                         // world units per second
    float furnitureHitPower = 5;
    float furnitureRotatePower = 60;
    bool _damaged = false;  // set after a head or body hit; nothing reads it
    rs::Vec3 nextMovePosition{0, 0, 0};
    rs::Vec3 rayPos{0, 0, 0};

private:
    float delta = 0;  // seconds: the frame time of the frame the projectile was created in
};
