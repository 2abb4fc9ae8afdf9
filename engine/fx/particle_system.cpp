// engine/fx/particle_system.cpp
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
constexpr float kGravity = 9.81f;  // m/s^2

// Calls fn on the effect of every active descendant of t, depth first
// (no allocation, unlike GetComponentsInChildren).
template <class Fn>
void ForEachDescendant(const Transform& t, const Fn& fn) {
    for (Transform* c : t.children()) {
        GameObject& g = c->gameObject();
        if (!g.activeSelf()) continue;
        if (ParticleSystem* p = g.GetComponent<ParticleSystem>()) fn(*p);
        ForEachDescendant(*c, fn);
    }
}
}  // namespace

RS_ENUM(ParticleStopAction, "ParticleStopAction", {"None", 0}, {"Disable", 1}, {"Destroy", 2});
RS_ENUM(ParticleSimulationSpace, "ParticleSimulationSpace", {"Local", 0}, {"World", 1});

RS_COMPONENT(ParticleSystem, "ParticleSystem") {
    t.field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startDelay", &ParticleSystem::startDelay)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .max(100000)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("shapeAngle", &ParticleSystem::shapeAngle)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("randomSpeed", &ParticleSystem::randomSpeed)
        .field("randomSize", &ParticleSystem::randomSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("fadeOut", &ParticleSystem::fadeOut)
        .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .field("endColor", &ParticleSystem::endColor)
        .field("stretch", &ParticleSystem::stretch)
        .field("simulationSpace", &ParticleSystem::simulationSpace)
        .field("stopAction", &ParticleSystem::stopAction)
        .field("additive", &ParticleSystem::additive)
        .field("round", &ParticleSystem::round);
}

void ParticleSystem::Awake() {
    // A fixed sequence per effect (not the game's random numbers, so effects
    // never change what the game draws next).
    static uint32_t counter = 0;
    rng_ = 0x9E3779B9u * (++counter) | 1u;
    Reserve();
}

void ParticleSystem::Reserve() {
    size_t cap = size_t(std::max(maxParticles, 0));
    if (particles_.capacity() < cap) particles_.reserve(cap);
}

float ParticleSystem::Random01() {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::OnEnable() {
    if (!system_) Engine::Get().System<FxSystem>().Add(*this);
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    particles_.clear();
    playing_ = emitting_ = burstPending_ = false;
    stopActionArmed_ = false;
    if (system_) system_->Remove(*this);
}

ParticleSystem::~ParticleSystem() {
    if (system_) system_->Remove(*this);
}

void ParticleSystem::Play(bool withChildren) {
    if (isActiveAndEnabled() && !(playing_ && emitting_)) {
        Reserve();
        playing_ = emitting_ = true;
        burstPending_ = true;
        stopActionArmed_ = true;
        time_ = 0;
        delayLeft_ = startDelay;
        emitCarry_ = 0;
    }
    if (withChildren) ForEachDescendant(transform(), [](ParticleSystem& p) { p.Play(false); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    emitting_ = false;
    burstPending_ = false;
    if (clear) particles_.clear();
    if (particles_.empty()) playing_ = false;
    if (withChildren) ForEachDescendant(transform(), [clear](ParticleSystem& p) { p.Stop(false, clear); });
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    if (!emitting_) playing_ = false;
    if (withChildren) ForEachDescendant(transform(), [](ParticleSystem& p) { p.Clear(false); });
}

void ParticleSystem::Emit(int count) {
    const Transform& t = transform();
    bool world = simulationSpace == ParticleSimulationSpace::World;
    float cosMax = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * kDeg2Rad);
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        // A direction uniform over the cone's cap about +Z.
        float cosT = 1 - Random01() * (1 - cosMax);
        float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        float phi = 2 * kPi * Random01();
        Vec3 dir{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
        Vec3 start = shapeRadius > 0 ? dir * (shapeRadius * std::cbrt(Random01())) : Vec3(0, 0, 0);
        Particle p;
        float speed = startSpeed * (1 - randomSpeed * Random01());
        p.startSize = startSize * (1 - randomSize * Random01());
        p.size = p.startSize;
        p.color = startColor;
        p.lifetime = std::max(startLifetime, 1e-4f);
        p.rotation = 360 * Random01();
        if (world) {
            p.simPosition = t.TransformPoint(start);
            p.velocity = t.TransformDirection(dir) * speed;
        } else {
            p.simPosition = start;
            p.velocity = dir * speed;
        }
        p.position = world ? p.simPosition : t.TransformPoint(p.simPosition);
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (playing_ && emitting_) {
        if (delayLeft_ > 0) {
            delayLeft_ -= dt;
        } else {
            if (burstPending_) {
                Emit(burstCount);
                burstPending_ = false;
            }
            // The carry stays between 0 and a full system's worth, so a huge,
            // negative or NaN rate never overflows the count below.
            float carry = emitCarry_ + rateOverTime * dt;
            emitCarry_ = carry > 0 ? std::min(carry, static_cast<float>(std::max(maxParticles, 0)) + 1.0f) : 0.0f;
            int n = int(emitCarry_);
            emitCarry_ -= float(n);
            Emit(n);
            time_ += dt;
            if (time_ >= duration) {
                if (looping && duration > 0) {
                    time_ = std::fmod(time_, duration);
                    burstPending_ = true;
                } else {
                    emitting_ = false;
                }
            }
        }
    }

    const Transform& t = transform();
    bool world = simulationSpace == ParticleSimulationSpace::World;
    Vec3 g{0, -kGravity * gravityModifier, 0};
    if (!world) g = t.InverseTransformDirection(g);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();  // swap-remove keeps the array packed
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.simPosition += p.velocity * dt;
        p.position = world ? p.simPosition : t.TransformPoint(p.simPosition);
        float life = p.age / p.lifetime;
        p.size = p.startSize * (1 + (endSize - 1) * life);
        p.color = colorOverLifetime ? LerpColor(startColor, endColor, life) : startColor;
        if (fadeOut) p.color.a *= 1 - life;
        ++i;
    }

    if (!emitting_ && particles_.empty()) playing_ = false;
    if (stopActionArmed_ && !IsAlive(true)) {
        stopActionArmed_ = false;
        RunStopAction();
    }
}

void ParticleSystem::RunStopAction() {
    switch (stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            gameObject().SetActive(false);
            if (pool_ != 0 && !gameObject().activeSelf()) Engine::Get().System<FxSystem>().ReturnToPool(pool_, gameObject());
            break;
        case ParticleStopAction::Destroy:
            Engine::Get().scene().Destroy(gameObject());
            break;
    }
}

Vec3 ParticleSystem::StreakOf(const Particle& p) const {
    if (stretch <= 0) return {0, 0, 0};
    Vec3 v = simulationSpace == ParticleSimulationSpace::World ? p.velocity : transform().TransformDirection(p.velocity);
    return v * (stretch * 0.5f);
}

bool ParticleSystem::DescendantsAlive(const Transform& t) {
    // Inactive descendants hold no particles (disabling clears them).
    for (const Transform* c : t.children()) {
        if (!c->gameObject().activeSelf()) continue;
        if (const ParticleSystem* p = c->gameObject().GetComponent<ParticleSystem>(); p && p->SelfAlive())
            return true;
        if (DescendantsAlive(*c)) return true;
    }
    return false;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (SelfAlive()) return true;
    return withChildren && DescendantsAlive(transform());
}

void FxSystem::Add(ParticleSystem& p) {
    p.system_ = this;
    systems_.Add(p);
}

void FxSystem::Remove(ParticleSystem& p) {
    p.system_ = nullptr;
    systems_.Remove(p);
}

void FxSystem::AfterRoutines() {
    float dt = Time::deltaTime();
    // Effects enabled during the step join at the end and wait for the next
    // frame; a stop action that turns an effect off leaves its slot empty.
    systems_.Walk([dt](ParticleSystem& p) { Engine::Guard("particle step", &p, [&p, dt] { p.Simulate(dt); }); });
}

GameObject& FxSystem::SpawnPooled(const GameObject& effect, const Vec3& position, const Quat& rotation) {
    EffectPool* pool = nullptr;
    for (size_t i = 0; i < pools_.size();) {
        if (!pools_[i].effectRef) {  // its template was destroyed: forget the pool
            pools_[i] = std::move(pools_.back());
            pools_.pop_back();
            continue;
        }
        if (pools_[i].effect == &effect) pool = &pools_[i];
        ++i;
    }
    if (!pool) {
        pools_.push_back(EffectPool{&effect, Ref<GameObject>(const_cast<GameObject*>(&effect)), {}, {}, nextPoolId_++});
        pool = &pools_.back();
    }
    while (!pool->idle.empty()) {
        GameObject* c = pool->idle.back().get();
        pool->idle.pop_back();
        // Destroyed meanwhile, turned on again or taken under a parent by the game: not idle.
        if (!c || c->activeSelf() || c->transform().parent()) continue;
        c->transform().SetPositionAndRotation(position, rotation);
        c->SetActive(true);
        return *c;
    }
    GameObject& copy = Engine::Get().scene().Instantiate(effect, position, rotation);
    if (auto* ps = copy.GetComponent<ParticleSystem>()) ps->pool_ = pool->id;
    std::vector<Ref<GameObject>>& copies = pool->copies;
    // Forget destroyed copies now and then, not at every spawn.
    if (copies.size() == copies.capacity())
        std::erase_if(copies, [](const Ref<GameObject>& c) { return !c; });
    copies.emplace_back(copy);
    if (pool->idle.capacity() < copies.capacity()) pool->idle.reserve(copies.capacity());
    return copy;
}

void FxSystem::ReturnToPool(uint32_t pool, GameObject& copy) {
    for (EffectPool& p : pools_)
        if (p.id == pool && p.effectRef) {
            p.idle.emplace_back(copy);
            return;
        }
}

size_t FxSystem::PooledCopies(const GameObject& effect) const {
    for (const EffectPool& p : pools_)
        if (p.effect == &effect && p.effectRef) {
            size_t n = 0;
            for (const Ref<GameObject>& c : p.copies) n += c ? 1 : 0;
            return n;
        }
    return 0;
}

void FxSystem::Shutdown() {
    pools_.clear();
    for (ParticleSystem* p : systems_.items())
        if (p) p->system_ = nullptr;
    systems_.Clear();
}

}  // namespace rs
