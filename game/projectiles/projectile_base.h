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
#include "game/projectiles/fired_projectile.h"
#include "game/projectiles/projectile_flight.h"
#include "game/projectiles/projectile_pool.h"

class Enemy;
class OneHitDestroy;
class BarrelExplosion;
class BodyCollisionTracker;
class HeadCollision;
class PlayerDamageTracker;

namespace rs {
template <class T>
class TypeBuilder;
}

class ProjectileBase : public rs::Component, public FlightClient, public FiredProjectile, public PooledProjectile {
public:
    float ReboundDamage = 0;   // body damage; enemies overwrite it after spawning
    float HeadshotDamage = 0;  // head damage
    rs::Ref<rs::ParticleSystem> puff;  // left by an enemy projectile, and by the rocket's blast

    // What the enemy that fired it sets (fired_projectile.h).
    void SetReboundDamage(float damage) override { ReboundDamage = damage; }

    // World units per second (read by the autoplay player to lead its shots).
    float Speed() const { return _speed; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // One flight step with its hit test, as the flight pass makes it every
    // frame (calling it flies the projectile one frame more).
    virtual void raycast();
    // What a hit does.
    virtual void DamageTracker(const rs::RaycastHit& hit);
    // Runs when the projectile's object is destroyed, for whatever reason.
    virtual void DestoyPrijictile() {}
    // The flight pass's side (projectile_flight.h): this component, and a
    // hit, which takes the ends of this frame's move and test and runs
    // DamageTracker.
    rs::Component& flyingComponent() override { return *this; }
    void OnFlightHit(const rs::RaycastHit& hit, const rs::Vec3& next, const rs::Vec3& ahead) override;
    // Whether a hit on the player's hit collider hurts the player (only
    // enemy fire does).
    virtual bool HurtsPlayer() const { return false; }

    static void Fields(rs::TypeBuilder<ProjectileBase>& t);

    // The projectile pool's side (projectile_pool.h).
    void ResetForReplay() override;
    void EndFlight() override { DestoyPrijictile(); }

protected:
    // Ends the projectile on `hit`: the hit effect, facing the object's
    // origin, and destruction at the end of the frame.
    virtual void OnHitEvent(rs::Transform& hit);
    // Mirror the flight direction about the hit's surface normal.
    void Reflect(const rs::RaycastHit& hit);
    // The enemy is in the current pack (false when no pack is current).
    static bool InCurrentPack(const Enemy* enemy);
    // How the flight pass steps this class: a fixed step from the frame it
    // was created in (the base), or one from each frame's time (the rocket).
    virtual ProjectileFlight::Kind FlightKind() const { return ProjectileFlight::Kind::Fixed; }

    // What a hit object carries that a projectile answers, found in one walk
    // over its components (exact types).
    struct HitTargets {
        OneHitDestroy* prop = nullptr;
        BarrelExplosion* barrel = nullptr;
        BodyCollisionTracker* body = nullptr;
        HeadCollision* head = nullptr;
        PlayerDamageTracker* player = nullptr;
    };
    static HitTargets TargetsOf(const rs::GameObject& target);
    // In the flight pass (from its start until it is turned off).
    bool inFlight() const { return flightSlot_ >= 0; }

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
    bool started_ = false;     // Start ran: enabling again rejoins the pass
};
