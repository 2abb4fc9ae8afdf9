// game/projectiles/projectile_rpg.cpp
#include "game/projectiles/projectile_rpg.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/fx/particle_system.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"
#include "game/enemies/head_collision.h"
#include "game/enemies/one_hit_destroy.h"
#include "game/projectiles/projectile_pool.h"

namespace {
// The blast push per unit of distance and of furnitureHitPower.
constexpr float kBlastPush = 10;
}  // namespace

// Runs the base set-up first, then prepares the blast sound ahead of the moment Explode plays it.
void ProjectileRPG::Awake() {
    ProjectileBase::Awake();
    rs::Audio::Prepare(blastSound);
}

void ProjectileRPG::raycast() {
    // The flight pass steps it by each frame's time (FlightKind).
    if (inFlight()) {
        ProjectileBase::raycast();
        return;
    }
    rs::Transform& t = transform();
    rs::Vec3 position = t.position();
    rs::Vec3 step = t.forward() * (rs::Time::deltaTime() * _speed);
    nextMovePosition = position + step;
    rayPos = position + step;
    if (_hitEffectPrefab) {
        rs::RaycastHit hit;
        if (rs::Physics::Linecast(position, rayPos, hit, rs::Physics::DefaultRaycastLayers)) DamageTracker(hit);
    }
    t.SetPosition(nextMovePosition);
}

void ProjectileRPG::DamageTracker(const rs::RaycastHit& hit) {
    rs::GameObject& target = hit.transform->gameObject();
    const HitTargets found = TargetsOf(target);
    auto* prop = found.prop;
    auto* barrel = found.barrel;
    auto* body = found.body;
    auto* head = found.head;
    if (head) {
        if (InCurrentPack(head->enemy.get())) head->Headshot(damage);
    } else if (body && InCurrentPack(body->enemy.get())) {
        body->BodyShot(damage);
    } else if (prop) {
        prop->Explosion(hit.point);
    } else if (barrel) {
        barrel->Explode();
    }
    Explode();
}

void ProjectileRPG::Explode() {
    rs::Vec3 centre = transform().position();
    rs::Audio::Play(blastSound, centre);  // before the deaths it causes
    // Into the rocket's own list: a pooled rocket's blasts reuse its room.
    rs::Physics::OverlapSphere(centre, radius, colliders, rs::Physics::AllLayers);
    for (const rs::Ref<rs::Collider>& collider : colliders) {
        if (!collider) continue;
        rs::GameObject& found = collider->gameObject();
        if (auto* tracker = found.GetComponent<BodyCollisionTracker>()) tracker->enemy->SetDamage(damage);
        // Not normalised: a body farther from the centre is pushed harder.
        if (auto* pushed = found.GetComponent<rs::Rigidbody>())
            pushed->AddForce((pushed->position() - centre) * (furnitureHitPower * kBlastPush), rs::ForceMode::Force);
    }
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(puff->gameObject(), centre, rs::QuatIdentity());
    ProjectilePool::Get().End(gameObject());
}

void ProjectileRPG::Fields(rs::TypeBuilder<ProjectileRPG>& t) {
    t.inherit("ProjectileBase")
        .field("radius", &ProjectileRPG::radius)
        .field("damage", &ProjectileRPG::damage)
        .field("blastSound", &ProjectileRPG::blastSound)
        .operation("Explode", &ProjectileRPG::Explode);
}

RS_COMPONENT(ProjectileRPG, "ProjectileRPG") { ProjectileRPG::Fields(t); }
