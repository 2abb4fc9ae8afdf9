// game/projectiles/projectile_base.cpp
#include "game/projectiles/projectile_base.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "game/core/level_run.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"
#include "game/enemies/head_collision.h"
#include "game/enemies/one_hit_destroy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/player_damage_tracker.h"
#include "game/projectiles/fired_projectile.h"

namespace {
// Pistol bullets pass through the player's shield; every other bullet
// bounces off it. The pistol's template and the shield carry these names.
constexpr const char* kPistolBullet = "ProjectilePistol(Clone)";
constexpr const char* kShield = "Shield";
}  // namespace

void ProjectileBase::Awake() {
    delta = rs::Time::deltaTime();
    Gun& gun = *LevelRun::Current().GetPlayer()->CurrentGun;
    ReboundDamage = gun.damage;
    HeadshotDamage = gun.headShotDamage;
}

void ProjectileBase::Start() {
    started_ = true;
    if (flightSlot_ < 0)
        flightSlot_ = ProjectileFlight::Get().Add(*this, FlightKind(), _speed, delta, static_cast<bool>(_hitEffectPrefab));
}

void ProjectileBase::OnEnable() {
    // Enabled again after its start: back into the pass (from the next one
    // when the pass is running).
    if (started_ && flightSlot_ < 0)
        flightSlot_ = ProjectileFlight::Get().Add(*this, FlightKind(), _speed, delta, static_cast<bool>(_hitEffectPrefab));
}

void ProjectileBase::OnDisable() {
    if (flightSlot_ < 0) return;
    if (auto* flight = rs::Engine::Get().GetSystem<ProjectileFlight>()) flight->Remove(flightSlot_);
    flightSlot_ = -1;
}

void ProjectileBase::OnDestroy() { DestoyPrijictile(); }

void ProjectileBase::ResetForReplay() {
    delta = 0;
    started_ = false;
    _damaged = false;
    nextMovePosition = rayPos = {0, 0, 0};
}

void ProjectileBase::OnFlightHit(const rs::RaycastHit& hit, const rs::Vec3& next, const rs::Vec3& ahead) {
    nextMovePosition = next;
    rayPos = ahead;
    DamageTracker(hit);
}

ProjectileBase::HitTargets ProjectileBase::TargetsOf(const rs::GameObject& target) {
    HitTargets found;
    for (const auto& c : target.components()) {
        const rs::Component& component = *c;  // typeid of a plain reference: no side effects to warn about
        const std::type_info& type = typeid(component);
        if (type == typeid(HeadCollision))
            found.head = found.head ? found.head : static_cast<HeadCollision*>(c.get());
        else if (type == typeid(BodyCollisionTracker))
            found.body = found.body ? found.body : static_cast<BodyCollisionTracker*>(c.get());
        else if (type == typeid(OneHitDestroy))
            found.prop = found.prop ? found.prop : static_cast<OneHitDestroy*>(c.get());
        else if (type == typeid(BarrelExplosion))
            found.barrel = found.barrel ? found.barrel : static_cast<BarrelExplosion*>(c.get());
        else if (type == typeid(PlayerDamageTracker))
            found.player = found.player ? found.player : static_cast<PlayerDamageTracker*>(c.get());
    }
    return found;
}

bool ProjectileBase::InCurrentPack(const Enemy* enemy) {
    const LevelRun& run = LevelRun::Current();
    return enemy && run.InCurrentPack(*enemy);
}

void ProjectileBase::raycast() {
    if (flightSlot_ >= 0) {
        ProjectileFlight::Get().Fly(flightSlot_);
        return;
    }
    // Not in the pass yet (before its start): the same step on its own.
    rs::Transform& t = transform();
    rs::Vec3 position = t.position();
    rs::Vec3 step = t.forward() * (delta * _speed);
    nextMovePosition = position + step;
    rayPos = position + step * 2.0f;
    if (_hitEffectPrefab) {
        rs::RaycastHit hit;
        if (rs::Physics::Linecast(position, rayPos, hit, rs::Physics::DefaultRaycastLayers)) DamageTracker(hit);
    }
    t.SetPosition(nextMovePosition);
}

void ProjectileBase::DamageTracker(const rs::RaycastHit& hit) {
    rs::GameObject& target = hit.transform->gameObject();
    const HitTargets found = TargetsOf(target);
    auto* prop = found.prop;
    auto* barrel = found.barrel;
    auto* body = found.body;
    auto* head = found.head;
    auto* player = found.player;

    const LevelRun& run = LevelRun::Current();
    if (run.IsGameOver()) return;
    if (run.PastLastPack()) return;

    if (head) {
        // A head of an enemy outside the current pack lets the bullet through.
        if (!InCurrentPack(head->enemy.get())) return;
        head->Headshot(HeadshotDamage);
    } else if (body && InCurrentPack(body->enemy.get())) {
        body->BodyShot(ReboundDamage);
    } else if (prop) {
        prop->Explosion(hit.point);
        return;
    } else if (barrel) {
        barrel->Explode();
        return;
    } else if (target.CompareTag("InteractiveFurniture")) {
        rs::Ref<rs::Rigidbody> furniture(target.GetComponent<rs::Rigidbody>());
        furniture->AddForce((transform().forward() + rs::kUp) * furnitureHitPower, rs::ForceMode::Impulse);
        furniture->AddTorque(transform().right() * furnitureRotatePower, rs::ForceMode::Force);
        return;
    } else if (player) {
        // Only enemy fire hurts the player: a player's own bullet bounced back
        // into its hit collider ends there harmlessly.
        if (HurtsPlayer()) player->setDamage();
        OnHitEvent(*hit.transform);
        return;
    } else {
        if (target.name() == kShield && gameObject().name() == kPistolBullet) return;
        Reflect(hit);
        return;
    }
    // A head or body hit ends the bullet even when the enemy refuses the damage.
    OnHitEvent(*hit.transform);
    _damaged = true;
}

void ProjectileBase::Reflect(const rs::RaycastHit& hit) {
    rs::Vec3 d = transform().forward();
    rs::Vec3 n = hit.normal;
    // Sparks where it strikes, the effect facing into the surface.
    // Pooled: bullets bounce every few frames, and a finished spark effect is
    // reused rather than copied again.
    if (bounceSparks)
        rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(*bounceSparks, hit.point, rs::LookRotation(-n, rs::kUp));
    rs::Vec3 mirrored = d - n * (2.0f * rs::Dot(d, n));
    transform().SetRotation(rs::LookRotation(mirrored, rs::kUp));
}

void ProjectileBase::OnHitEvent(rs::Transform& hit) {
    rs::Vec3 position = transform().position();
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(*_hitEffectPrefab, position, rs::LookRotation(hit.position() - position));
    ProjectilePool::Get().End(gameObject());
}

void ProjectileBase::Fields(rs::TypeBuilder<ProjectileBase>& t) {
    t.field("ReboundDamage", &ProjectileBase::ReboundDamage)
        .hidden()
        .field("HeadshotDamage", &ProjectileBase::HeadshotDamage)
        .hidden()
        .field("_hitEffectPrefab", &ProjectileBase::_hitEffectPrefab)
        .field("_speed", &ProjectileBase::_speed)
        .field("furnitureHitPower", &ProjectileBase::furnitureHitPower)
        .field("furnitureRotatePower", &ProjectileBase::furnitureRotatePower)
        .field("puff", &ProjectileBase::puff)
        .field("bounceSparks", &ProjectileBase::bounceSparks);
}

RS_COMPONENT(ProjectileBase, "ProjectileBase") { ProjectileBase::Fields(t); }
