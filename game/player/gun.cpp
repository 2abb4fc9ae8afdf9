// game/player/gun.cpp
#include "game/player/gun.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/fx/particle_system.h"
#include "game/core/level_run.h"
#include "game/projectiles/projectile_pool.h"
#include "game/projectiles/projectile_storage.h"

// Poses a weapon, fires it and times its recoil shake. OnEnable has SetOffst choose the rest pose
// and find the noise channel, which Shoot and Update then rely on. Shoot starts the shake, Update
// ends it when the timer runs out, and OnDisable restores the pose and silences the noise.
RS_ENUM(GunTypes, "GunTypes", {"Pistol", 0}, {"Scar", 1}, {"RPG", 2});

void Gun::Awake() {
    rs::Audio::Prepare(shotSound);
    // A magazine's shots may all be in flight at once: their copies are made
    // with the level, not at the first burst.
    if (ProjectilePrefab) ProjectilePool::Get().Reserve(ProjectilePrefab->gameObject(), static_cast<size_t>(std::max(maxBullets, 0)));
    // So are a few copies of its muzzle effect.
    constexpr size_t kEffectsAhead = 4;
    rs::FxSystem& fx = rs::Engine::Get().System<rs::FxSystem>();
    if (shootParticles) fx.Reserve(shootParticles->gameObject(), kEffectsAhead);
}

void Gun::OnEnable() {
    if (gunType != GunTypes::RPG) {
        // Every kind gets a "loaded rocket" the touch area can show and hide;
        // for guns without one it is an empty object.
        rs::GameObject& base =
            rs::Engine::Get().scene().CreateObject(gameObject().name() + " projectile base", &transform());
        RpgProjeclile = rs::Ref<rs::GameObject>(&base);
    }
    SetOffst();
    if (gunType != GunTypes::RPG) {
        transform().SetLocalEulerAngles(rotationAmount);
    } else {
        rs::Log::Debug("RPG");
        transform().SetLocalEulerAngles({180, 0, 180});
    }
}

// Overwrites offset, startPos and rotationAmount on each enable, so editor values for these do not
// last. The position is tuned through the startPos field of the kind, the other two through the
// constants here.
void Gun::SetOffst() {
    shakeTimer = 0;
    CMPerlin = rs::Ref<rs::CameraNoise>(CMcam->noise());
    CMPerlin->m_AmplitudeGain = 0;
    switch (gunType) {
        case GunTypes::Pistol:
            transform().SetLocalPosition(startPosPistol);
            startPos = startPosPistol;
            offset = 0.5f;
            rotationAmount = {35, 180, 0};
            break;
        case GunTypes::Scar:
            startPos = startPosScar;
            transform().SetLocalPosition(startPosScar);
            offset = 1.5f;
            rotationAmount = {90, 190, 0};
            break;
        case GunTypes::RPG:
            startPos = startPosRPG;
            transform().SetLocalPosition(startPosRPG);
            offset = 2.5f;
            rotationAmount = {0, 240, 0};
            break;
    }
}

void Gun::Shoot(const rs::Ray& ray) {
    const rs::Vec3 muzzle = transform().position() - transform().forward() * offset;
    rs::RaycastHit hit;
    rs::Vec3 direction = ray.direction;
    if (rs::Physics::Raycast(ray.origin, ray.direction, hit, kAimDistance, ~(1 << kPlayerLayer)))
        direction = hit.point - muzzle;
    Shake(shakeIntencity, shakeTime);
    rs::Audio::Play(shotSound, muzzle);

    const rs::Quat facing = rs::LookRotation(direction);
    // The flash ends itself long before a second (RipplesDestroyer), and
    // waits in its pool for the next shot.
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(shootParticles->gameObject(), muzzle, facing, &transform());
    // Ended copies fly again (the pool): a shot every tenth of a second
    // makes no new objects once as many copies exist as fly at once.
    rs::Transform& storage = ProjectileStorage::Instance()->transform();
    ProjectilePool& pool = ProjectilePool::Get();
    rs::GameObject& projectile = pool.Spawn(ProjectilePrefab->gameObject(), muzzle, facing, &storage);
    pool.End(projectile, LevelRun::Current().GetReflectTime());
}

// Replaces the time left instead of adding to it: with 0.05 seconds left, a shake of 0.2 sets the
// timer to 0.2.
void Gun::Shake(float intencity, float time) {
    CMPerlin->m_AmplitudeGain = intencity;
    shakeTimer = time;
}

void Gun::Update() {
    // The test lets the gain be cleared once, in the frame that crosses zero: 0.01 less a step of
    // 0.016 gives -0.006, and later frames skip the block.
    if (shakeTimer > 0) {
        shakeTimer -= rs::Time::deltaTime();
        // Not clamped: the timer keeps its first non-positive value.
        if (shakeTimer <= 0) CMPerlin->m_AmplitudeGain = 0;
    }
}

void Gun::OnDisable() {
    transform().SetLocalPosition(startPos);
    transform().SetLocalEulerAngles(rotationAmount);
    // The camera may go first when a whole level is torn down; the pose
    // reset above is what matters then.
    if (CMcam && CMcam->noise()) CMcam->noise()->m_AmplitudeGain = 0;
    shakeTimer = 0;
}

void Gun::Fields(rs::TypeBuilder<Gun>& t) {
    t.field("gunType", &Gun::gunType)
        .field("ProjectilePrefab", &Gun::ProjectilePrefab)
        .field("shootParticles", &Gun::shootParticles)
        .field("CMcam", &Gun::CMcam)
        .field("CMPerlin", &Gun::CMPerlin)
        .hidden()
        .field("maxBullets", &Gun::maxBullets)
        .max(100)  // one HUD icon each, made at every reload
        .field("damage", &Gun::damage)
        .field("headShotDamage", &Gun::headShotDamage)
        .field("reloadTime", &Gun::reloadTime)
        .field("shakeIntencity", &Gun::shakeIntencity)
        .field("shakeTime", &Gun::shakeTime)
        .field("firstShotDelay", &Gun::firstShotDelay)
        .field("firingRate", &Gun::firingRate)
        .field("shakeTimer", &Gun::shakeTimer)
        .field("offset", &Gun::offset)
        .hidden()
        .field("RpgProjeclile", &Gun::RpgProjeclile)
        .field("startPosPistol", &Gun::startPosPistol)
        .field("startPosScar", &Gun::startPosScar)
        .field("startPosRPG", &Gun::startPosRPG)
        .field("startPos", &Gun::startPos)
        .hidden()
        .field("rotationAmount", &Gun::rotationAmount)
        .field("shotSound", &Gun::shotSound);
}

RS_COMPONENT(Gun, "Gun") { Gun::Fields(t); }
