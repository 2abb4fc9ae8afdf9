// game/enemies/enemy.cpp
#include "game/enemies/enemy.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/physics/capsule_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/fx/particle_system.h"
#include "game/core/level_run.h"
#include "game/enemies/enemy_roster.h"
#include "game/player/health_bar.h"
#include "game/player/player.h"
#include "game/projectiles/fired_projectile.h"
#include "game/projectiles/projectile_pool.h"
#include "game/projectiles/projectile_storage.h"

namespace {
// Every cross-fade of the enemy: a tenth of the target state's length.
constexpr float kFade = 0.1f;
// Copies of an enemy's projectile kept for its pack's bursts in flight at once
// (the pool is shared by every enemy of a kind).
constexpr size_t kShotsInFlight = 12;
constexpr size_t kEffectsAhead = 8;   // copies of each effect made with the level
// The interval between shots of one burst, whatever the gun's burstRate.
constexpr float kShotInterval = 0.5f;
// A hit flashes the whole figure white for a moment.
constexpr rs::Color kHitFlash{1, 1, 1, 1};
constexpr float kHitFlashSeconds = 0.12f;

// Active transforms from root down, root included, each visited once.
void CollectActive(rs::Transform& t, std::vector<rs::Transform*>& out) {
    // An inactive transform ends the walk here, so its whole subtree is left out, even children
    // that are marked active themselves.
    if (!t.gameObject().activeSelf()) return;
    out.push_back(&t);
    for (rs::Transform* child : t.children())
        if (child) CollectActive(*child, out);
}
}  // namespace

// With MaxHealth 10, writing 12 stores 10, while writing -3 stores 0 and kills. The cap comes
// before the death test, so a MaxHealth of 0 or less leads to OnDeath whatever value is written.
void Enemy::Health(float value) {
    _health = value;
    if (_health > MaxHealth) _health = MaxHealth;
    if (_health <= 0) {
        _health = 0;
        OnDeath();
    }
}

void Enemy::Awake() {
    rs::Audio::Prepare(shotSound);
    rs::Audio::Prepare(deathSound);
    // The copies a pack's bursts keep in flight at once are made with the
    // level, not at the first burst.
    if (_projectilePrefab) ProjectilePool::Get().Reserve(*_projectilePrefab, kShotsInFlight);
    // So are a few copies of the effects its shots and death play (a pool
    // below its growing size would make them one at a time in the fight).
    rs::FxSystem& fx = rs::Engine::Get().System<rs::FxSystem>();
    if (shootParticles) fx.Reserve(shootParticles->gameObject(), kEffectsAhead);
    if (headshotPS) fx.Reserve(headshotPS->gameObject(), kEffectsAhead);
    // Ragdoll: bodies kinematic and capsules off while alive.
    std::vector<rs::Transform*> bones;
    CollectActive(*ragdollRoot, bones);
    for (rs::Transform* bone : bones) {
        rs::Collider* collider = bone->gameObject().GetComponent<rs::Collider>();
        if (!collider) continue;
        if (rs::Rigidbody* body = collider->gameObject().GetComponent<rs::Rigidbody>()) {
            body->SetDrag(drag);
            body->SetMass(body->mass() * massScale);
            body->SetIsKinematic(true);
            rbParts.emplace_back(body);
        }
        if (dynamic_cast<rs::CapsuleCollider*>(collider)) {
            bodyParts.emplace_back(collider);
            collider->SetEnabled(false);
        }
    }

    // Found before the health is set: an enemy made with no health dies right
    // here, and its death turns both off.
    animator = rs::Ref<rs::Animator>(gameObject().GetComponentInChildren<rs::Animator>());
    boxCollider = rs::Ref<rs::BoxCollider>(gameObject().GetComponentInChildren<rs::BoxCollider>());

    Health(MaxHealth);

    if (!MoveTargets.empty()) {
        moveTargetsPos.assign(MoveTargets.size(), rs::Vec3(0));
        for (size_t i = 0; i < MoveTargets.size(); ++i)
            if (MoveTargets[i]) moveTargetsPos[i] = MoveTargets[i]->position();
    }

    if (randomAnimation)
        _animNumber = static_cast<float>(rs::Random::Range(0, animCount));
    else
        _animNumber = animCount != 0 ? static_cast<float>(animNumber) / static_cast<float>(animCount) : 0.0f;

    auto chosen = std::find_if(guns.begin(), guns.end(), [&](const Gun& g) { return g.type == gunType; });
    if (chosen == guns.end()) {
        rs::Log::Error("Enemy " + gameObject().name() + " has no gun of kind " + rs::EnumName(gunType));
        return;
    }
    _gun = chosen->trans;
    _projectilePrefab = chosen->ammoPrefab;
    _burstRate = chosen->burstRate;
    _burstSize = static_cast<float>(chosen->burstSize);
    if (animator && chosen->controller) animator->SetRuntimeAnimatorController(chosen->controller);
    if (_gun) _gun->gameObject().SetActive(false);

    // Burst fit: a burst sized by the gun's rate never outlasts the pause.
    _burstRate = std::min(_burstRate, _shootRate);
    if (_burstRate * _burstSize > _shootRate) _burstSize = std::floor(_shootRate / _burstRate);
}

bool Enemy::InCurrentPack() const { return LevelRun::Current().InCurrentPack(*this); }

void Enemy::Fade(const char* state) { animator->CrossFade(state, kFade); }

bool Enemy::CanShoot() {
    bool can = !Dead && LevelRun::Current().GetPlayer()->IsShootable && InCurrentPack();
    if (can) {
        if (!canShootLastState) Fade("Idle");
        if (_gun) _gun->gameObject().SetActive(true);
        canShootLastState = true;
    } else {
        canShootLastState = false;
    }
    return can;
}

void Enemy::Update() {
    if (CanShoot()) transform().LookAt(LevelRun::Current().GetPlayer()->transform().position(), rs::kUp);
}

rs::Vec3 Enemy::BulletStartPosition() const { return _bulletStart->transform().position(); }

// Meant to be called once per enemy, as each call starts a further Shooting loop.
void Enemy::StartShooting() { StartCoroutine(Shooting()); }

// Ends the Shooting routine and, by disabling the component, the turning in Update. The walk
// sequence is left alone, so a walk under way goes on; manuallyStopped makes MoveStep skip its
// walk animations.
void Enemy::FullStop() {
    StopAllCoroutines();
    manuallyStopped = true;
    SetEnabled(false);
}

rs::Routine Enemy::Shooting() {
    co_await rs::WaitForSeconds{LevelRun::Current().GetFirstShootDelay()};
    for (;;) {
        while (!CanShoot()) co_await rs::WaitForSeconds{_shootRate};
        if (!MoveTargets.empty() && _sequence.id().serial == 0) MoveStep();
        // A burst once begun is fired to the end.
        for (int i = 0; i < static_cast<int>(_burstSize); ++i) {
            Shot();
            co_await rs::WaitForSeconds{kShotInterval};
        }
        co_await rs::WaitForSeconds{_shootRate};
    }
}

void Enemy::Shot() {
    Fade("Shoot");
    rs::Transform& cam = LevelRun::Current().GetPlayer()->firsFaceCam->transform();
    rs::Vec3 aim = cam.position() - cam.up() * 0.5f;
    rs::Vec3 muzzle = BulletStartPosition();
    rs::Vec3 direction = rs::Normalized(aim - muzzle);
    rs::Quat facing = rs::LookRotation(direction);
    rs::Audio::Play(shotSound, muzzle);
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(shootParticles->gameObject(), muzzle, facing);
    ProjectilePool& pool = ProjectilePool::Get();
    rs::GameObject& bullet = pool.Spawn(*_projectilePrefab, muzzle, facing, &ProjectileStorage::Instance()->transform());
    SetReboundDamage(bullet, ReboundDamage);
    pool.End(bullet, LevelRun::Current().GetReflectTime());

    // Recoil: tip back, then settle upright at whatever yaw the enemy has then.
    rs::Ref<rs::Transform> self(transform());
    float yaw = transform().eulerAngles().y;
    rs::Tween::Rotate(transform(), rs::Vec3(-3, yaw, 0), 0.2f).OnComplete([self] {
        rs::Tween::Rotate(*self, rs::Vec3(0, self->eulerAngles().y, 0), 0.4f);
    });
}

void Enemy::MoveStep() {
    // Each leg gets a new sequence, and storing it here lets OnDeath kill whichever leg is
    // running.
    _sequence = rs::Sequence::Create();
    rs::Vec3 target = moveTargetsPos[static_cast<size_t>(_moveTargetIndex)];
    float distance = rs::Distance(transform().position(), target);
    rs::Ref<Enemy> self(this);
    // The time follows from the distance, so long and short legs have the same average speed: 10
    // units at Speed 5 take 2 seconds. Speed must be above 0.
    _sequence.Append(rs::Tween::Move(transform(), target, distance / Speed)
                         .SetEase(rs::Ease::InOutSine)
                         .OnComplete([self] { self->MoveStep(); }));
    if (!manuallyStopped) {
        // More than 90 degrees from the enemy's right means that the target lies to its left. The
        // facing is towards the player, so walking is shown as a sidestep.
        if (rs::Angle(transform().right(), target - transform().position()) > 90.0f)
            Fade("MoveLeft");
        else
            Fade("MoveRight");
    }
    // Moves on only after the target has been read, and wraps at the end: three positions are
    // visited as 0, 1, 2, 0.
    _moveTargetIndex += 1;
    if (_moveTargetIndex >= static_cast<int>(moveTargetsPos.size())) _moveTargetIndex = 0;
}

rs::Component& EnemyComponent(Enemy& enemy) { return enemy; }

void Enemy::SetDamage(float damage) {
    if (Dead || !CanShoot()) return;
    if (ragdollRoot) rs::MeshRenderer::FlashAll(*ragdollRoot, kHitFlash, kHitFlashSeconds);
    lastHeadshot = false;
    Health(Health() - damage);
    _healthBar->SetFill(Health() / MaxHealth, true);
    Fade("Hit Reaction");
    OnHit.Invoke(*this, damage, false);
}

void Enemy::Headshot(float damage) {
    if (Dead || !CanShoot()) return;
    if (ragdollRoot) rs::MeshRenderer::FlashAll(*ragdollRoot, kHitFlash, kHitFlashSeconds);
    // The head shot's own burst, where the head is.
    if (headshotPS && ragdollRoot) {
        const rs::Transform* head = ragdollRoot->Find("Head");
        const rs::Vec3 at = head ? head->position() : ragdollRoot->position();
        rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(headshotPS->gameObject(), at, rs::QuatIdentity());
    }
    Fade("Headshot");
    if (Health() - damage < 0) Reward = Reward * headShotMoneyMuliplier;
    lastHeadshot = true;
    Health(Health() - damage);
    _healthBar->SetFill(Health() / MaxHealth, true);
    OnHit.Invoke(*this, damage, true);
}

void Enemy::OnDeath() {
    if (Dead) return;
    LevelRun& run = LevelRun::Current();
    rs::Vec3 away = rs::Normalized(ragdollRoot->position() - run.GetPlayer()->transform().position());
    rs::Audio::Play(deathSound, ragdollRoot->position());
    for (auto& body : rbParts) {
        body->SetIsKinematic(false);
        body->AddForce(away * forceOnDeath, rs::ForceMode::Impulse);
    }
    for (auto& part : bodyParts) part->SetEnabled(true);
    Dead = true;
    boxCollider->SetEnabled(false);
    animator->SetEnabled(false);
    _healthBar->gameObject().SetActive(false);
    if (InCurrentPack()) run.OnEnemyDeath(*this);
    OnKilled.Invoke(*this, lastHeadshot);
    StopAllCoroutines();
    _sequence.Kill();
    manuallyStopped = true;
    SetEnabled(false);
}

RS_RECORD(Enemy::Gun, "Enemy.Gun") {
    t.field("type", &Enemy::Gun::type)
        .field("trans", &Enemy::Gun::trans)
        .field("controller", &Enemy::Gun::controller)
        .field("ammoPrefab", &Enemy::Gun::ammoPrefab)
        .field("burstRate", &Enemy::Gun::burstRate)
        .field("burstSize", &Enemy::Gun::burstSize)
        .min(1);
}

// Calls such as header and hidden apply to the field named just before them, so a new field must
// not be put between a field and its modifiers.
void Enemy::Fields(rs::TypeBuilder<Enemy>& t) {
    t.field("MaxHealth", &Enemy::MaxHealth)
        .header("Stats")
        .field("ReboundDamage", &Enemy::ReboundDamage)
        .field("Reward", &Enemy::Reward)
        .field("headShotMoneyMuliplier", &Enemy::headShotMoneyMuliplier)
        .field("headShotDamage", &Enemy::headShotDamage)
        .field("MoveTargets", &Enemy::MoveTargets)
        .header("Move Settings")
        .field("Speed", &Enemy::Speed)
        .field("gunType", &Enemy::gunType)
        .header("Weapon & Health")
        .field("guns", &Enemy::guns)
        .field("_bulletStart", &Enemy::_bulletStart)
        .field("shootParticles", &Enemy::shootParticles)
        .field("headshotPS", &Enemy::headshotPS)
        .field("_healthBar", &Enemy::_healthBar)
        .field("_shootRate", &Enemy::_shootRate)
        .field("_burstRate", &Enemy::_burstRate)
        .hidden()
        .field("_burstSize", &Enemy::_burstSize)
        .hidden()
        .field("randomAnimation", &Enemy::randomAnimation)
        .header("Animations")
        .field("animNumber", &Enemy::animNumber)
        .field("animCount", &Enemy::animCount)
        .field("drag", &Enemy::drag)
        .header("Physics")
        .field("massScale", &Enemy::massScale)
        .field("forceOnDeath", &Enemy::forceOnDeath)
        .field("ragdollRoot", &Enemy::ragdollRoot)
        .field("_health", &Enemy::_health)
        .hidden()
        .field("manuallyStopped", &Enemy::manuallyStopped)
        .hidden()
        .field("Dead", &Enemy::Dead)
        .hidden()
        .field("shotSound", &Enemy::shotSound)
        .header("Sounds")
        .field("deathSound", &Enemy::deathSound)
        .operation("StartShooting", &Enemy::StartShooting)
        .operation("FullStop", &Enemy::FullStop);
}

RS_COMPONENT(Enemy, "Enemy") { Enemy::Fields(t); }

const rs::Component& EnemyComponent(const Enemy& enemy) { return enemy; }
bool EnemyDead(const Enemy& enemy) { return enemy.Dead; }

void EnemyRoster::List(const rs::GameObject& root) {
    enemies_.clear();
    for (Enemy* e : root.GetComponentsInChildren<Enemy>(true)) enemies_.emplace_back(e);
}

const Enemy* EnemyRoster::at(size_t i) const { return static_cast<const Enemy*>(enemies_[i].get()); }
