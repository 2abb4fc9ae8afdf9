// game/enemies/enemy.h
// An enemy of a pack. While it belongs to the current pack and the player is
// in a shooting phase it faces the player every frame, fires bursts of
// projectiles at the first-person camera and, from its first burst on, walks
// back and forth between its marked positions. It takes body and head hits,
// shows its health on the bar above it and, on death, falls as a ragdoll
// pushed away from the player and reports the kill to the run controller.
//
// Lifecycle: Awake sets up the ragdoll, health, animator, walk targets and
// the gun; Update faces the player while CanShoot(); StartShooting starts
// the Shooting routine (game-time waits, so slow motion stretches them).
// Relies on the level run (LevelRun: current pack, player, first-shot delay,
// reflect time, the death report), the player's first-person camera,
// HealthBar and ProjectileStorage.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/sound.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"
#include "game/enemies/enemy_events.h"
#include "game/player/gun_types.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class HealthBar;

class Enemy : public rs::Component {
public:
    // One weapon kind the character model can hold.
    struct Gun {
        GunTypes type = GunTypes::Pistol;
        rs::Ref<rs::Transform> trans;                        // the gun model on the character
        rs::AssetRef<rs::AnimatorController> controller;     // animations for holding it
        rs::Ref<rs::GameObject> ammoPrefab;                  // projectile template
        float burstRate = 0.5f;                              // seconds; only sizes the burst
        int burstSize = 1;                                   // shots per burst, at least 1
    };

    // Stats
    float MaxHealth = 0;  // must be above 0: an enemy made with 0 or less dies at once
    float ReboundDamage = 1;  // copied into each projectile it fires
    float Reward = 5;
    float headShotMoneyMuliplier = 2;
    float headShotDamage = 2;  // not read: head damage comes from the projectile

    // Weapon & Health
    GunTypes gunType = GunTypes::Pistol;

    bool Dead = false;

    // Sounds: each shot at the muzzle, the death where the body falls.
    rs::Sound shotSound{"enemy_shot"};
    rs::Sound deathSound{"enemy_death"};

    // For the player's feedback (damage numbers, praise, the killing blow's
    // throw): raised after every hit an enemy takes, with the damage dealt
    // and true for a head shot, and once at its death, true when a head shot
    // killed it. A killing hit raises OnKilled first. The events live in
    // enemy_events.h, so that listeners need not include this header.
    static inline rs::Event<Enemy&, float, bool>& OnHit = EnemyEvents::OnHit;
    static inline rs::Event<Enemy&, bool>& OnKilled = EnemyEvents::OnKilled;

    // Health: writing clamps to MaxHealth above and, at or below 0, stores 0
    // and runs OnDeath().
    float Health() const { return _health; }
    void Health(float value);

    void Awake() override;
    void Update() override;

    virtual void StartShooting();
    virtual void FullStop();
    virtual void SetDamage(float damage);
    virtual void Headshot(float damage);

    // The weapon kinds the model can hold (read by the level check).
    const std::vector<Gun>& Guns() const { return guns; }
    // Where it walks, in order (read by the level viewer).
    const std::vector<rs::Ref<rs::Transform>>& WalkTargets() const { return MoveTargets; }

    static void Fields(rs::TypeBuilder<Enemy>& t);

private:
    bool CanShoot();
    rs::Vec3 BulletStartPosition() const;
    void OnDeath();
    rs::Routine Shooting();
    void Shot();
    void MoveStep();
    bool InCurrentPack() const;
    void Fade(const char* state);

    // Move Settings
    std::vector<rs::Ref<rs::Transform>> MoveTargets;
    float Speed = 5;  // units per second
    std::vector<Gun> guns;
    rs::Ref<rs::GameObject> _bulletStart;           // muzzle point
    rs::Ref<rs::ParticleSystem> shootParticles;     // muzzle flash template
    rs::Ref<rs::ParticleSystem> headshotPS;         // head shot burst template, spawned at the head
    rs::Ref<HealthBar> _healthBar;
    float _shootRate = 5;  // seconds after each burst, and between checks while it may not shoot
    float _burstRate = 0;
    float _burstSize = 0;  // a whole number
    // Animations
    bool randomAnimation = true;
    int animNumber = 0;
    int animCount = 0;
    // Physics
    float drag = 0;
    float massScale = 1;
    float forceOnDeath = 3;
    rs::Ref<rs::Transform> ragdollRoot;
    std::vector<rs::Ref<rs::Collider>> bodyParts;
    std::vector<rs::Ref<rs::Rigidbody>> rbParts;
    float _animNumber = 0;
    rs::Ref<rs::Transform> _gun;
    rs::Ref<rs::GameObject> _projectilePrefab;
    bool canShootLastState = false;
    int _moveTargetIndex = 0;
    float _health = 0;
    std::vector<rs::Vec3> moveTargetsPos;
    bool lastHeadshot = false;
    bool manuallyStopped = false;
    rs::Sequence _sequence;  // empty until the first walk
    rs::Ref<rs::Animator> animator;
    rs::Ref<rs::BoxCollider> boxCollider;
};
