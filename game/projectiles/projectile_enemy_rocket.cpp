// game/projectiles/projectile_enemy_rocket.cpp
#include "game/projectiles/projectile_enemy_rocket.h"

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/one_hit_destroy.h"
#include "game/player/player_damage_tracker.h"
#include "game/projectiles/projectile_pool.h"

namespace {
// The blast push per unit of distance and of furnitureHitPower, as the
// player's rocket pushes.
constexpr float kBlastPush = 10;
}  // namespace

void ProjectileEnemyRocket::Awake() {
    ProjectileEnemy::Awake();
    rs::Audio::Prepare(blastSound);
}

void ProjectileEnemyRocket::raycast() {
    // The flight pass steps it by each frame's time (FlightKind).
    if (inFlight()) {
        ProjectileBase::raycast();
        return;
    }
    rs::Transform& t = transform();
    const rs::Vec3 position = t.position();
    const rs::Vec3 step = t.forward() * (rs::Time::deltaTime() * _speed);
    nextMovePosition = position + step;
    rayPos = nextMovePosition;
    if (_hitEffectPrefab) {
        rs::RaycastHit hit;
        if (rs::Physics::Linecast(position, rayPos, hit, rs::Physics::DefaultRaycastLayers)) DamageTracker(hit);
    }
    if (!exploded_) t.SetPosition(nextMovePosition);
}

void ProjectileEnemyRocket::DamageTracker(const rs::RaycastHit& hit) {
    if (exploded_) return;
    const HitTargets found = TargetsOf(hit.transform->gameObject());
    if (found.prop) {
        found.prop->Explosion(hit.point);
    } else if (found.barrel) {
        found.barrel->Explode();
    }
    Blast(found.player);
}

void ProjectileEnemyRocket::Blast(PlayerDamageTracker* struck) {
    if (exploded_) return;
    exploded_ = true;
    const rs::Vec3 centre = transform().position();
    rs::Audio::Play(blastSound, centre);
    const std::vector<rs::Ref<rs::Collider>> found = rs::Physics::OverlapSphere(centre, radius, rs::Physics::AllLayers);
    PlayerDamageTracker* player = nullptr;
    for (const rs::Ref<rs::Collider>& collider : found) {
        if (!collider) continue;
        rs::GameObject& object = collider->gameObject();
        if (!player) player = object.GetComponent<PlayerDamageTracker>();
        if (auto* pushed = object.GetComponent<rs::Rigidbody>())
            if (!pushed->isKinematic())
                pushed->AddForce((pushed->position() - centre) * (furnitureHitPower * kBlastPush), rs::ForceMode::Force);
    }
    // One blast hurts the player once, however many of its colliders it
    // reaches: by the direct hit's damage when the rocket struck it, else by
    // the blast's.
    const int points = struck ? hitDamage : blastDamage;
    if (PlayerDamageTracker* hurt = struck ? struck : player) {
        rs::Ref<PlayerDamageTracker> tracker(hurt);
        for (int i = 0; i < points && tracker; ++i) tracker->setDamage();
    }
    if (puff) rs::Engine::Get().scene().Instantiate(*puff, centre, rs::QuatIdentity());
    ProjectilePool::Get().End(gameObject());
}

void ProjectileEnemyRocket::Fields(rs::TypeBuilder<ProjectileEnemyRocket>& t) {
    t.inherit("ProjectileEnemy")
        .field("radius", &ProjectileEnemyRocket::radius)
        .field("hitDamage", &ProjectileEnemyRocket::hitDamage)
        .field("blastDamage", &ProjectileEnemyRocket::blastDamage)
        .field("blastSound", &ProjectileEnemyRocket::blastSound)
        .operation("Explode", &ProjectileEnemyRocket::Explode);
}

RS_COMPONENT(ProjectileEnemyRocket, "ProjectileEnemyRocket") { ProjectileEnemyRocket::Fields(t); }
