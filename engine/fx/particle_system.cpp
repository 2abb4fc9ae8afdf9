// engine/fx/particle_system.cpp
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
// Runs particle effects from registration to drawing data. Enabling a component adds it to the
// FxSystem list and may start a cycle. AfterRoutines then calls Simulate on the listed effects,
// which emits, ages and moves the particles and, once effect and descendants have died out, runs
// the stop action. Component and system share systemSlot_, the component's index in the list, so
// Add, Remove and the packing after a step must keep it in line with the list. SpawnPooled sits on
// top and turns finished copies back on.
constexpr float kGravity = 9.81f;  // m/s^2

void FetchEffect(const ParticleSystem* p) {
    // The step reads the state that leads the class and a few settings.
    const char* at = reinterpret_cast<const char*>(p);
    for (size_t line = 0; line < sizeof(ParticleSystem); line += 64) __builtin_prefetch(at + line);
}
void FetchTransform(const Transform* t) {
    const char* at = reinterpret_cast<const char*>(t);
    for (size_t line = 0; line < sizeof(Transform); line += 64) __builtin_prefetch(at + line);
}

// The object's first particle system, as GetComponent finds it; the class
// is final, so its exact type is all there is to compare (no dynamic_cast
// on the walks a waiting effect makes every frame).
ParticleSystem* EffectOn(const GameObject& g) {
    for (const auto& c : g.components()) {
        Component& component = *c;
        if (typeid(component) == typeid(ParticleSystem)) return static_cast<ParticleSystem*>(c.get());
    }
    return nullptr;
}

// Every object of g's tree carries effects alone (besides its transform):
// their activation callbacks touch nothing but the effect itself.
bool EffectsAlone(const GameObject& g) {
    for (const auto& c : g.components()) {
        const Component& k = *c;
        if (typeid(k) != typeid(ParticleSystem) && typeid(k) != typeid(Transform)) return false;
    }
    for (const Transform* t : g.transform().children())
        if (!EffectsAlone(t->gameObject())) return false;
    return true;
}

// A "Disable" pool's copy turned on or off: without the general walk's
// checked references when it is made of effects alone.
void SetCopyActive(GameObject& g, bool active) {
    if (EffectsAlone(g))
        Lifecycle::SetActiveSelfContained(g, active);
    else
        g.SetActive(active);
}

// The first effect of each object below t, depth first, inactive ones too,
// into out (at most max); false when there are more.
bool EffectsBelow(const Transform& t, ParticleSystem** out, int max, int& n) {
    for (const Transform* c : t.children()) {
        if (ParticleSystem* p = EffectOn(c->gameObject())) {
            if (n == max) return false;
            out[n++] = p;
        }
        if (!EffectsBelow(*c, out, max, n)) return false;
    }
    return true;
}

// Calls fn on the effect of every active descendant of t, depth first
// (no allocation, unlike GetComponentsInChildren).
template <class Fn>
void ForEachDescendant(const Transform& t, const Fn& fn) {
    for (Transform* c : t.children()) {
        GameObject& g = c->gameObject();
        if (!g.activeSelf()) continue;
        if (ParticleSystem* p = EffectOn(g)) fn(*p);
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
    xf_ = &transform();
    Reserve();
}

void ParticleSystem::Reserve() {
    size_t cap = size_t(std::max(maxParticles, 0));
    // Grows but does not shrink: lowering maxParticles keeps the memory. Play calls this again
    // because maxParticles may have been raised since Awake.
    if (particles_.capacity() < cap) particles_.reserve(cap);
}

float ParticleSystem::Random01() {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to 1 - 2^-24 and does not
    // reach 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::OnEnable() {
    if (!system_) Engine::Get().System<FxSystem>().Add(*this);
    if (!familyHead_) TellFamilyAbove();
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    ForgetWatches();
    ClearParticles();
    Wake();
    playing_ = emitting_ = burstPending_ = false;
    stopActionArmed_ = false;
    if (system_) system_->Remove(*this);
}

ParticleSystem::~ParticleSystem() {
    ForgetWatches();
    ForgetFamily();
    LeaveFamily();
    onClock_ = false;
    if (system_) system_->Remove(*this);
}

void ParticleSystem::Play(bool withChildren) {
    Wake();
    if (isActiveAndEnabled() && !(playing_ && emitting_)) {
        Reserve();
        playing_ = emitting_ = true;
        burstPending_ = true;
        stopActionArmed_ = true;
        time_ = 0;
        delayLeft_ = startDelay;
        emitCarry_ = 0;
    }
    if (withChildren) ForEachDescendant(Xf(), [](ParticleSystem& p) { p.Play(false); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    Wake();
    emitting_ = false;
    burstPending_ = false;
    if (clear) ClearParticles();
    if (particles_.empty()) playing_ = false;
    WakeWatcher();
    if (withChildren) ForEachDescendant(Xf(), [clear](ParticleSystem& p) { p.Stop(false, clear); });
}

void ParticleSystem::Clear(bool withChildren) {
    Wake();
    ClearParticles();
    if (!emitting_) playing_ = false;
    WakeWatcher();
    if (withChildren) ForEachDescendant(Xf(), [](ParticleSystem& p) { p.Clear(false); });
}

void ParticleSystem::Emit(int count) {
    if (count <= 0 || int(particles_.size()) >= maxParticles) return;
    // Particles joining others: each is stepped on its own from now on.
    const bool joining = !particles_.empty();
    if (joining) Settle();
    Wake();
    burst_ = !joining;
    clock_.age = 0;
    clock_.lifetime = std::max(startLifetime, 1e-4f);
    const Transform& t = Xf();
    // The pose once for the whole emission (the object does not move during it).
    const Mat4& toWorld = t.localToWorldMatrix();
    const Quat turn = t.rotation();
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
            p.simPosition = Vec3(toWorld * Vec4(start, 1.0f));
            p.velocity = (turn * dir) * speed;
        } else {
            p.simPosition = start;
            p.velocity = dir * speed;
        }
        p.position = world ? p.simPosition : Vec3(toWorld * Vec4(p.simPosition, 1.0f));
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

    if (!particles_.empty()) {
        if (burst_ && simulationSpace == ParticleSimulationSpace::World)
            StepBurst(dt);
        else
            StepEach(dt);
    }

    AfterStep();
}

void ParticleSystem::AfterStep() {
    if (!emitting_ && particles_.empty()) playing_ = false;
    if (!SelfAlive()) WakeWatcher();
    if (stopActionArmed_ && !IsAlive(true)) {
        stopActionArmed_ = false;
        RunStopAction();
    }
    MaybeRest();
}

void ParticleSystem::ClockEnds() {
    onClock_ = false;
    if (system_ && systemSlot_ >= 0) system_->systems_.DataAt(systemSlot_).mode = FxSystem::Mode::Step;
    ClearParticles();
    AfterStep();
}

BurstClock& ParticleSystem::Clock() const {
    return onClock_ ? system_->systems_.DataAt(systemSlot_).clock : clock_;
}

void ParticleSystem::MaybeRest() {
    // Only pooled copies: their settings are their template's and their
    // objects stay in place while they play, which is what resting assumes
    // (the clock flies on at the gravity it started with; a waiting effect
    // does not look for its child moving out from under it).
    if (!pooledCopy_ || !system_ || systemSlot_ < 0 || !isActiveAndEnabled()) return;
    FxSystem::Slot& slot = system_->systems_.DataAt(systemSlot_);
    if (slot.mode != FxSystem::Mode::Step) return;
    if (burst_ && !emitting_ && !particles_.empty() && simulationSpace == ParticleSimulationSpace::World &&
        clock_.gravity == Vec3(0, -kGravity * gravityModifier, 0)) {
        slot.clock = clock_;
        slot.mode = FxSystem::Mode::Clock;
        onClock_ = true;
    } else if (!SelfAlive() && stopActionArmed_ && watching_ && watching_->pooledCopy_ && watching_->SelfAlive()) {
        slot.mode = FxSystem::Mode::Waits;
    }
}

void ParticleSystem::Wake() const {
    if (!system_ || systemSlot_ < 0) return;
    FxSystem::Slot& slot = system_->systems_.DataAt(systemSlot_);
    if (onClock_) {
        clock_ = slot.clock;
        onClock_ = false;
    }
    slot.mode = FxSystem::Mode::Step;
}

void ParticleSystem::WakeWatcher() const {
    if (watcher_) watcher_->Wake();
}

void ParticleSystem::ClearParticles() {
    Wake();
    particles_.clear();
    clock_.steps = 0;
    clock_.time = clock_.moment = 0;
}

void ParticleSystem::StepEach(float dt) {
    Settle();
    burst_ = false;  // ages are per particle from here on
    const Transform& t = Xf();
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
}

void ParticleSystem::StepBurst(float dt) {
    // The age is added step by step as each particle's own would be, so
    // the burst dies on the frame it would stepped one by one.
    BurstClock& c = Clock();
    c.age += dt;
    if (c.age >= c.lifetime) {
        ClearParticles();
        return;
    }
    const Vec3 g{0, -kGravity * gravityModifier, 0};
    if (c.steps > 0 && g != c.gravity) SettleBurst();  // the steps so far at the old gravity
    c.gravity = g;
    c.time += dt;
    c.moment += dt * c.time;
    ++c.steps;
}

void ParticleSystem::SettleBurst() const {
    // Stepped one by one, v_k = v_(k-1) + g dt_k and x_k = x_(k-1) + v_k dt_k;
    // over the steps, v = v0 + g T and x = x0 + v0 T + g sum(dt_k T_k), T_k
    // the time up to the end of step k.
    BurstClock& c = Clock();
    if (c.steps == 0) return;
    const Vec3 dv = c.gravity * c.time, dx = c.gravity * c.moment;
    const float life = c.age / c.lifetime;
    const float size = 1 + (endSize - 1) * life;
    Color color = colorOverLifetime ? LerpColor(startColor, endColor, life) : startColor;
    if (fadeOut) color.a *= 1 - life;
    for (Particle& p : particles_) {
        p.simPosition += p.velocity * c.time + dx;
        p.velocity += dv;
        p.position = p.simPosition;
        p.age = c.age;
        p.size = p.startSize * size;
        p.color = color;
    }
    c.steps = 0;
    c.time = c.moment = 0;
}

void ParticleSystem::RunStopAction() {
    switch (stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            if (pooledCopy_ && poolRoot_)
                SetCopyActive(gameObject(), false);
            else
                gameObject().SetActive(false);
            if (pool_ != 0 && poolRoot_ && !gameObject().activeSelf())
                Engine::Get().System<FxSystem>().ReturnToPool(pool_, gameObject());
            break;
        case ParticleStopAction::Destroy:
            // In a recycling pool's copy the object is turned off instead.
            if (pool_ != 0)
                Engine::Get().System<FxSystem>().Park(gameObject(), poolRoot_, pool_);
            else
                Engine::Get().scene().Destroy(gameObject());
            break;
    }
}

Vec3 ParticleSystem::StreakOf(const Particle& p) const {
    if (stretch <= 0) return {0, 0, 0};
    Vec3 v = simulationSpace == ParticleSimulationSpace::World ? p.velocity : Xf().TransformDirection(p.velocity);
    return v * (stretch * 0.5f);
}

ParticleSystem* ParticleSystem::AliveDescendant(const Transform& t) {
    // Inactive descendants hold no particles (disabling clears them).
    for (const Transform* c : t.children()) {
        if (!c->gameObject().activeSelf()) continue;
        if (ParticleSystem* p = EffectOn(c->gameObject()); p && p->SelfAlive()) return p;
        if (ParticleSystem* p = AliveDescendant(*c)) return p;
    }
    return nullptr;
}

ParticleSystem* ParticleSystem::AliveBelow() const {
    if (familySize_ < 0) return AliveDescendant(Xf());
    for (int i = 0; i < familySize_; ++i)
        if (family_[i]->SelfAlive() && ActiveBelow(*family_[i])) return family_[i];
    return nullptr;
}

bool ParticleSystem::ActiveBelow(const ParticleSystem& p) const {
    for (const Transform* t = &p.Xf(); t; t = t->parent()) {
        if (t == &Xf()) return true;
        if (!t->gameObject().activeSelf()) return false;
    }
    return false;
}

void ParticleSystem::MakeFamily() {
    ForgetFamily();
    int n = 0;
    if (!EffectsBelow(Xf(), family_, kFamily, n)) return;  // too many: search
    for (int i = 0; i < n; ++i)
        if (family_[i]->familyHead_) return;  // already another's: search
    familySize_ = static_cast<int8_t>(n);
    for (int i = 0; i < n; ++i) family_[i]->familyHead_ = this;
}

void ParticleSystem::ForgetFamily() {
    for (int i = 0; i < familySize_; ++i) family_[i]->familyHead_ = nullptr;
    familySize_ = -1;
}

void ParticleSystem::LeaveFamily() {
    ParticleSystem* head = familyHead_;
    if (!head) return;
    familyHead_ = nullptr;
    int w = 0;
    for (int i = 0; i < head->familySize_; ++i)
        if (head->family_[i] != this) head->family_[w++] = head->family_[i];
    head->familySize_ = static_cast<int8_t>(w);
}

void ParticleSystem::TellFamilyAbove() {
    for (const Transform* t = Xf().parent(); t; t = t->parent())
        if (ParticleSystem* p = EffectOn(t->gameObject()); p && p->familySize_ >= 0) p->ForgetFamily();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (SelfAlive()) return true;
    if (!withChildren) return false;
    // The descendant seen alive last time, while it lives and is still below:
    // an effect waiting for its children asks every frame. Alive means
    // enabled on an active object, so every object above it is active too.
    if (watching_) {
        if (watching_->SelfAlive())
            for (const Transform* up = watching_->Xf().parent(); up; up = up->parent())
                if (up == &Xf()) return true;
        Unwatch();
    }
    ParticleSystem* alive = AliveBelow();
    if (alive && !alive->watcher_) {
        watching_ = alive;
        alive->watcher_ = const_cast<ParticleSystem*>(this);
    }
    return alive != nullptr;
}

void ParticleSystem::Unwatch() const {
    if (watching_) watching_->watcher_ = nullptr;
    watching_ = nullptr;
}

void ParticleSystem::ForgetWatches() {
    Unwatch();
    WakeWatcher();
    if (watcher_) watcher_->watching_ = nullptr;
    watcher_ = nullptr;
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
    // With thousands of effects alive (sparks where bullets bounce) each
    // step begins with cache misses: the effects a few slots ahead are
    // fetched while this one steps, and for one waiting on a child, the
    // child's transform its check reads.
    // A burst on the clock (a pooled spark's, once its emission is over) is
    // aged here as StepBurst ages it, without touching the effect until its
    // particles die; an effect resting until its child ends is skipped.
    const std::vector<ParticleSystem*>& items = systems_.items();
    systems_.WalkData([this, dt, &items](ParticleSystem* p, Slot& s) {
        if (s.mode == Mode::Waits) return;
        if (s.mode == Mode::Clock) {
            BurstClock& c = s.clock;
            c.age += dt;
            if (c.age < c.lifetime) {
                c.time += dt;
                c.moment += dt * c.time;
                ++c.steps;
                return;
            }
            Engine::Guard("particle step", p, [p] { p->ClockEnds(); });
            return;
        }
        const size_t slot = size_t(p->systemSlot_);
        if (slot + 16 < items.size() && items[slot + 16] && systems_.DataAt(int32_t(slot + 16)).mode == Mode::Step)
            FetchEffect(items[slot + 16]);
        if (slot + 8 < items.size() && items[slot + 8] && systems_.DataAt(int32_t(slot + 8)).mode == Mode::Step) {
            const ParticleSystem* ahead = items[slot + 8];
            if (ahead->watching_ && ahead->watching_->xf_) FetchTransform(ahead->watching_->xf_);
        }
        Engine::Guard("particle step", p, [p, dt] { p->Simulate(dt); });
    });
}

namespace {
// Calls fn on every effect of t's subtree, t's own first, inactive objects
// too.
template <class Fn>
void ForEachEffect(Transform& t, const Fn& fn) {
    if (ParticleSystem* p = t.gameObject().GetComponent<ParticleSystem>()) fn(*p);
    for (Transform* c : t.children()) ForEachEffect(*c, fn);
}

// Whether a copy still has its template's objects (the same children, level
// by level), so it can be set back to the template's activation.
bool SameShape(const Transform& original, const Transform& copy) {
    const std::vector<Transform*>& a = original.children();
    const std::vector<Transform*>& b = copy.children();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameShape(*a[i], *b[i])) return false;
    return true;
}

// The copy's descendants active where the template's are (its own flag is
// set by the caller).
void ActivateAsOriginal(const Transform& original, Transform& copy) {
    const std::vector<Transform*>& a = original.children();
    const std::vector<Transform*>& b = copy.children();
    for (size_t i = 0; i < a.size(); ++i) {
        b[i]->gameObject().SetActive(a[i]->gameObject().activeSelf());
        ActivateAsOriginal(*a[i], *b[i]);
    }
}

void TraceObject(const char* kind, const GameObject& g) {
    if (Trace::Enabled()) Trace::Emit(kind, {{"name", g.name()}, {"path", g.Path()}});
}
}  // namespace

GameObject& FxSystem::SpawnPooled(const GameObject& effect, const Vec3& position, const Quat& rotation,
                                  Transform* parent) {
    EffectPool* pool = nullptr;
    for (size_t i = 0; i < pools_.size();) {
        if (!pools_[i].effectRef) {  // its template was destroyed: forget the pool
            for (const Ref<GameObject>& c : pools_[i].ahead)
                if (c) Engine::Get().scene().DiscardAhead(*c);
            pools_[i] = std::move(pools_.back());
            pools_.pop_back();
            continue;
        }
        if (pools_[i].effect == &effect) pool = &pools_[i];
        ++i;
    }
    if (!pool) {
        const ParticleSystem* own = effect.GetComponent<ParticleSystem>();
        pools_.push_back(EffectPool{&effect, Ref<GameObject>(const_cast<GameObject*>(&effect)), {}, {}, {},
                                    nextPoolId_++, !own || own->stopAction != ParticleStopAction::Disable});
        pool = &pools_.back();
    }
    while (!pool->idle.empty()) {
        GameObject* c = pool->idle.back().get();
        pool->idle.pop_back();
        // Destroyed meanwhile or turned on again by the game: not idle.
        if (!c || c->activeSelf() || c->destroyPending()) continue;
        if (pool->recycles) {
            if (Replay(*pool, *c, position, rotation, parent)) return *c;
            continue;
        }
        if (c->transform().parent()) continue;  // taken under a parent by the game
        c->transform().SetPositionAndRotation(position, rotation);
        SetCopyActive(*c, true);
        return *c;
    }
    const uint32_t id = pool->id;
    const bool recycles = pool->recycles;
    Scene& scene = Engine::Get().scene();
    GameObject* made = nullptr;
    while (!made && !pool->ahead.empty()) {
        GameObject* c = pool->ahead.back().get();
        pool->ahead.pop_back();
        if (c) made = &scene.SpawnAhead(*c, position, rotation, parent);
    }
    GameObject& copy = made ? *made : scene.Instantiate(effect, position, rotation, parent);
    ForEachEffect(copy.transform(), [id, recycles](ParticleSystem& p) {
        p.pooledCopy_ = true;
        if (recycles) p.pool_ = id;
    });
    if (!recycles)
        if (auto* ps = copy.GetComponent<ParticleSystem>()) ps->pool_ = id;
    if (auto* ps = copy.GetComponent<ParticleSystem>()) {
        ps->poolRoot_ = true;
        ps->MakeFamily();
    }
    if (recycles) {
        if (members_.size() == members_.capacity())
            std::erase_if(members_, [](const Member& m) { return !m.copy; });
        members_.push_back(Member{Ref<GameObject>(&copy), id, 1});
    }
    // The copy's callbacks may have made pools: look this one up again.
    pool = PoolById(id);
    if (!pool) return copy;
    std::vector<Ref<GameObject>>& copies = pool->copies;
    // Forget destroyed copies now and then, not at every spawn.
    if (copies.size() == copies.capacity())
        std::erase_if(copies, [](const Ref<GameObject>& c) { return !c; });
    copies.emplace_back(copy);
    if (pool->idle.capacity() < copies.capacity()) pool->idle.reserve(copies.capacity());
    if (pool->ahead.empty() && effect.isTemplate()) MakeAhead(*pool);
    return copy;
}

namespace {
// A pool makes copies ahead once it holds this many: the few copies of an
// effect played now and then (a level's puffs and flashes) are made one at a
// time, when first needed, and none is made that is never played.
constexpr size_t kAheadFrom = 16;
}  // namespace

void FxSystem::Reserve(const GameObject& effect, size_t count) {
    if (!effect.isTemplate()) return;
    EffectPool* pool = nullptr;
    for (EffectPool& p : pools_)
        if (p.effect == &effect && p.effectRef) pool = &p;
    if (!pool) {
        const ParticleSystem* own = effect.GetComponent<ParticleSystem>();
        pools_.push_back(EffectPool{&effect, Ref<GameObject>(const_cast<GameObject*>(&effect)), {}, {}, {},
                                    nextPoolId_++, !own || own->stopAction != ParticleStopAction::Disable});
        pool = &pools_.back();
    }
    size_t have = 0;
    for (const Ref<GameObject>& c : pool->copies) have += c ? 1 : 0;
    for (const Ref<GameObject>& c : pool->ahead) have += c ? 1 : 0;
    if (have >= count) return;
    const size_t n = count - have;
    Scene& scene = Engine::Get().scene();
    size_t effects = 0;
    pool->ahead.reserve(pool->ahead.size() + n);
    for (size_t i = 0; i < n; ++i) {
        GameObject& c = scene.CopyAhead(effect);
        ForEachEffect(c.transform(), [&effects, i](ParticleSystem& p) {
            p.Reserve();
            effects += i == 0 ? 1 : 0;
        });
        pool->ahead.emplace_back(c);
    }
    const size_t total = pool->copies.size() + pool->ahead.size();
    if (pool->copies.capacity() < total) pool->copies.reserve(total);
    if (pool->idle.capacity() < total) pool->idle.reserve(total);
    if (pool->recycles && members_.capacity() < members_.size() + n) members_.reserve(2 * (members_.size() + n));
    const size_t slots = systems_.items().size() + n * effects;
    if (systems_.items().capacity() < slots) systems_.Reserve(2 * slots);
}

void FxSystem::MakeAhead(EffectPool& pool) {
    // Only for a template (an asset the game does not change): a copy made
    // ahead is what a copy made now would be.
    Scene& scene = Engine::Get().scene();
    size_t live = 0;
    for (const Ref<GameObject>& c : pool.copies) live += c ? 1 : 0;
    if (live < kAheadFrom) return;
    const size_t n = live / 2;
    size_t effects = 0;
    pool.ahead.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        GameObject& c = scene.CopyAhead(*pool.effect);
        ForEachEffect(c.transform(), [&effects, i](ParticleSystem& p) {
            p.Reserve();
            effects += i == 0 ? 1 : 0;
        });
        pool.ahead.emplace_back(c);
    }
    const size_t total = pool.copies.size() + n;
    if (pool.copies.capacity() < total) pool.copies.reserve(total);
    if (pool.idle.capacity() < total) pool.idle.reserve(total);
    if (pool.recycles && members_.capacity() < members_.size() + n) members_.reserve(2 * (members_.size() + n));
    const size_t slots = systems_.items().size() + n * effects;
    if (systems_.items().capacity() < slots) systems_.Reserve(2 * slots);
}

bool FxSystem::Replay(EffectPool& pool, GameObject& copy, const Vec3& position, const Quat& rotation,
                      Transform* parent) {
    const Transform& original = pool.effect->transform();
    if (!SameShape(original, copy.transform())) {
        Engine::Get().scene().Destroy(copy);
        return false;
    }
    // As Scene::Instantiate places a new copy: the template's local scale
    // under the parent, then the world pose.
    Transform& t = copy.transform();
    if (t.parent() != parent) t.SetParent(parent, false);
    t.SetLocalScale(original.localScale());
    t.SetPosition(position);
    t.SetRotation(rotation);
    TraceObject("spawn", copy);
    if (Member* m = MemberOf(copy)) ++m->plays;
    ActivateAsOriginal(original, t);
    Lifecycle::Rewind(copy);
    copy.SetActive(true);
    return true;
}

void FxSystem::Park(GameObject& object, bool wholeCopy, uint32_t pool) {
    if (!object.activeSelf() || object.destroyPending()) return;
    EffectPool* p = wholeCopy ? PoolById(pool) : nullptr;
    if (wholeCopy && !p) {  // its pool is gone with its template: an ordinary end
        Engine::Get().scene().Destroy(object);
        return;
    }
    TraceObject("destroy", object);
    Ref<GameObject> self(&object);
    object.SetActive(false);
    if (!self || !wholeCopy || object.activeSelf()) return;
    if ((p = PoolById(pool))) p->idle.emplace_back(object);
}

FxSystem::Member* FxSystem::MemberOf(const GameObject& copy) {
    for (Member& m : members_)
        if (m.copy.get() == &copy) return &m;
    return nullptr;
}

void FxSystem::EndEffect(GameObject& effect, float delay) {
    const Member* m = MemberOf(effect);
    const EffectPool* pool = m ? PoolById(m->pool) : nullptr;
    if (!pool || !pool->recycles) {
        Engine::Get().scene().Destroy(effect, delay);
        return;
    }
    if (delay > 0) {
        due_.push_back(DueEnd{Ref<GameObject>(&effect), Engine::Get().time().time + delay, m->plays});
        return;
    }
    Park(effect, true, m->pool);
}

void FxSystem::EndFrame() {
    // As the scene's delayed destruction: due once game time reaches it.
    const double now = Engine::Get().time().time;
    for (size_t i = 0; i < due_.size();) {
        if (due_[i].copy && now + 1e-7 < due_[i].due) {
            ++i;
            continue;
        }
        const DueEnd end = due_[i];
        due_.erase(due_.begin() + static_cast<long>(i));
        if (!end.copy) continue;
        const Member* m = MemberOf(*end.copy);
        if (m && m->plays == end.play) Park(*end.copy, true, m->pool);
    }
}

FxSystem::EffectPool* FxSystem::PoolById(uint32_t pool) {
    if (pool == 0) return nullptr;
    for (EffectPool& p : pools_)
        if (p.id == pool && p.effectRef) return &p;
    return nullptr;
}

void FxSystem::ReturnToPool(uint32_t pool, GameObject& copy) {
    if (EffectPool* p = PoolById(pool)) p->idle.emplace_back(copy);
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

size_t FxSystem::EffectsResting() const {
    size_t n = 0;
    const std::vector<ParticleSystem*>& items = systems_.items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && systems_.DataAt(int32_t(i)).mode != Mode::Step) ++n;
    return n;
}

void FxSystem::Shutdown() {
    pools_.clear();
    members_.clear();
    due_.clear();
    for (ParticleSystem* p : systems_.items())
        if (p) {
            p->Wake();
            p->system_ = nullptr;
        }
    systems_.Clear();
}

}  // namespace rs
