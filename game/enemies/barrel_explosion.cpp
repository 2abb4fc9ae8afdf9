// game/enemies/barrel_explosion.cpp
#include "game/enemies/barrel_explosion.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/fx/particle_system.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"

namespace {
// The push direction is taken from a point this far below the centre.
constexpr float kUpwardsModifier = 10;
}  // namespace

void BarrelExplosion::Awake() { rs::Audio::Prepare(blastSound); }

void BarrelExplosion::Explode() {
    rs::Vec3 centre = transform().position();
    rs::Audio::Play(blastSound, centre);  // before the deaths it causes
    colliders = rs::Physics::OverlapSphere(centre, radius, rs::Physics::AllLayers);
    rs::Log::Debug("Barrel hited");
    for (const rs::Ref<rs::Collider>& collider : colliders) {
        if (!collider) continue;
        rs::GameObject& hit = collider->gameObject();
        if (auto* tracker = hit.GetComponent<BodyCollisionTracker>()) tracker->enemy->SetDamage(damage);
        if (auto* body = hit.GetComponent<rs::Rigidbody>())
            body->AddExplosionForce(power, centre, radius, kUpwardsModifier, rs::ForceMode::Force);
    }
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(VFX->gameObject(), centre, rs::QuatIdentity());
    gameObject().SetActive(false);
}

void BarrelExplosion::Fields(rs::TypeBuilder<BarrelExplosion>& t) {
    t.field("radiusGizmo", &BarrelExplosion::radiusGizmo)
        .field("radius", &BarrelExplosion::radius)
        .field("power", &BarrelExplosion::power)
        .field("damage", &BarrelExplosion::damage)
        .field("VFX", &BarrelExplosion::VFX)
        .field("blastSound", &BarrelExplosion::blastSound)
        .field("colliders", &BarrelExplosion::colliders)
        .operation("Explode", &BarrelExplosion::Explode);
}

RS_COMPONENT(BarrelExplosion, "BarrelExplosion") { BarrelExplosion::Fields(t); }
