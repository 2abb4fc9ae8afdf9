// game/projectiles/projectile_flight.cpp
#include "game/projectiles/projectile_flight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "game/projectiles/projectile_contact.h"

namespace {
// Slots a fresh flight system holds before its arrays grow.
constexpr size_t kSlotsAhead = 1024;
// How many slots ahead the pass fetches the transforms it will write.
constexpr size_t kFetchAhead = 4;

void Prefetch(const rs::Transform* t) {
    const char* p = reinterpret_cast<const char*>(t);
    for (size_t line = 0; line < sizeof(rs::Transform); line += 64) __builtin_prefetch(p + line, 1);
}
}  // namespace

ProjectileFlight& ProjectileFlight::Get() { return rs::Engine::Get().System<ProjectileFlight>(); }

void ProjectileFlight::Shutdown() {
    for (FlightClient* p : owner_)
        if (p) p->flightSlot_ = -1;
    pos_.clear();
    dir_.clear();
    step_.clear();
    kind_.clear();
    tests_.clear();
    inside_.clear();
    owner_.clear();
    xf_.clear();
    volumes_.clear();
    castHit_ = rs::RaycastHit{};
    live_ = 0;
    holes_ = false;
    anyVolume_ = false;
}

int32_t ProjectileFlight::Add(FlightClient& p, Kind kind, float speed, float creationDelta, bool testsHits) {
    if (pos_.capacity() < kSlotsAhead) {
        pos_.reserve(kSlotsAhead);
        dir_.reserve(kSlotsAhead);
        step_.reserve(kSlotsAhead);
        kind_.reserve(kSlotsAhead);
        tests_.reserve(kSlotsAhead);
        inside_.reserve(kSlotsAhead);
        owner_.reserve(kSlotsAhead);
        xf_.reserve(kSlotsAhead);
    }
    rs::Transform& t = p.flyingComponent().transform();
    pos_.push_back(t.position());
    dir_.push_back(t.forward());
    step_.push_back(kind == Kind::Fixed ? creationDelta * speed : speed);
    kind_.push_back(kind);
    tests_.push_back(testsHits ? 1 : 0);
    inside_.push_back(0);
    owner_.push_back(&p);
    xf_.push_back(&t);
    ++live_;
    return static_cast<int32_t>(owner_.size() - 1);
}

void ProjectileFlight::Remove(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= owner_.size() || !owner_[static_cast<size_t>(slot)]) return;
    owner_[static_cast<size_t>(slot)] = nullptr;
    --live_;
    // Compacted before the next pass (or after the running one): emptying
    // many slots at once (a scene cleared, a blast) stays linear.
    holes_ = true;
}

void ProjectileFlight::Compact() {
    if (!holes_) return;
    size_t out = 0;
    for (size_t i = 0; i < owner_.size(); ++i) {
        if (!owner_[i]) continue;
        if (out != i) {
            pos_[out] = pos_[i];
            dir_[out] = dir_[i];
            step_[out] = step_[i];
            kind_[out] = kind_[i];
            tests_[out] = tests_[i];
            inside_[out] = inside_[i];
            owner_[out] = owner_[i];
            xf_[out] = xf_[i];
            owner_[out]->flightSlot_ = static_cast<int32_t>(out);
        }
        ++out;
    }
    pos_.resize(out);
    dir_.resize(out);
    step_.resize(out);
    kind_.resize(out);
    tests_.resize(out);
    inside_.resize(out);
    owner_.resize(out);
    xf_.resize(out);
    holes_ = false;
}

void ProjectileFlight::AfterUpdate() {
    Compact();
    if (owner_.empty()) return;
    flying_ = true;
    parent_ = nullptr;
    PrepareVolumes();
    // Slots added during the pass (a hit that fires) wait for the next frame.
    const size_t n = owner_.size();
    for (size_t i = 0; i < n; ++i) {
        // Each slot's move writes its transform and marks its children (the
        // tracer): with thousands in flight those are cache misses, fetched
        // a few slots ahead while this slot's cast runs.
        // Three stages: the transform, then its list of children, then the
        // children themselves, each read only once the stage before has
        // had time to arrive.
        if (i + 3 * kFetchAhead < n) Prefetch(xf_[i + 3 * kFetchAhead]);
        if (i + 2 * kFetchAhead < n && owner_[i + 2 * kFetchAhead]) {
            const std::vector<rs::Transform*>& children = xf_[i + 2 * kFetchAhead]->children();
            if (!children.empty()) __builtin_prefetch(children.data());
        }
        if (i + kFetchAhead < n && owner_[i + kFetchAhead])
            for (const rs::Transform* c : xf_[i + kFetchAhead]->children()) Prefetch(c);
        if (owner_[i]) FlySlot(i);
    }
    flying_ = false;
    Compact();
}

void ProjectileFlight::Fly(int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= owner_.size() || !owner_[static_cast<size_t>(slot)]) return;
    bool outer = !flying_;
    flying_ = true;
    if (outer) {
        parent_ = nullptr;
        PrepareVolumes();
    }
    FlySlot(static_cast<size_t>(slot));
    if (outer) {
        flying_ = false;
        Compact();
    }
}

void ProjectileFlight::FlySlot(size_t i) {
    const rs::Vec3 position = pos_[i];
    const float length = kind_[i] == Kind::Fixed ? step_[i] : rs::Time::deltaTime() * step_[i];
    const rs::Vec3 step = dir_[i] * length;
    const rs::Vec3 next = position + step;
    // Two steps ahead while the move covers one: every stretch is tested twice.
    const rs::Vec3 ahead = kind_[i] == Kind::Fixed ? position + step * 2.0f : next;
    if (anyVolume_) Contacts(i, position, ahead);
    if (tests_[i] && owner_[i]) {
        // The pass's own hit record, not one made and cleared per slot; a hit
        // moves it out, so a hit handler that flies another slot has its own.
        if (rs::Physics::Linecast(position, ahead, castHit_, rs::Physics::DefaultRaycastLayers)) {
            const rs::RaycastHit hit = std::move(castHit_);
            FlightClient* p = owner_[i];
            rs::Component& c = p->flyingComponent();
            rs::Engine::Guard("Update", &c, [&] { p->OnFlightHit(hit, next, ahead); });
            // Turned off or destroyed by its hit: its OnDisable emptied the slot.
            if (owner_[i] != p) return;
            // A bounce turned it: fly on along the facing it was given.
            dir_[i] = xf_[i]->forward();
        }
    }
    FlightClient* p = owner_[i];
    if (!p) return;  // turned off by its own hit
    // Also after a hit: a bounced bullet makes this frame's move along its old
    // direction, an ended one moves before its destruction takes effect.
    pos_[i] = next;
    rs::Transform& t = *xf_[i];
    rs::Transform* parent = t.parent();
    if (!parent) {
        t.SetLocalPosition(next);
        return;
    }
    if (parent != parent_) {  // the storage, for nearly every slot: one inverse per pass
        parent_ = parent;
        parentInverse_ = glm::inverse(parent->localToWorldMatrix());
    }
    t.SetLocalPosition(rs::Vec3(parentInverse_ * rs::Vec4(next, 1.0f)));
}

// ---------------------------------------------------------------------------
// Contact volumes

bool ProjectileFlight::AddVolume(rs::BoxCollider& volume, ProjectileContactReceiver& receiver) {
    for (Volume& v : volumes_)
        if (v.receiver == &receiver) {
            v.box = rs::Ref<rs::BoxCollider>(volume);
            return true;
        }
    if (volumes_.size() >= static_cast<size_t>(ProjectileContacts::kMaxVolumes)) {
        rs::Log::Warning("Projectile contact volume refused: " + volume.Describe() + " (32 are registered)");
        return false;
    }
    volumes_.reserve(static_cast<size_t>(ProjectileContacts::kMaxVolumes));
    Volume v;
    v.box = rs::Ref<rs::BoxCollider>(volume);
    v.receiver = &receiver;
    volumes_.push_back(v);
    return true;
}

void ProjectileFlight::RemoveVolume(ProjectileContactReceiver& receiver) {
    for (size_t k = 0; k < volumes_.size(); ++k) {
        if (volumes_[k].receiver != &receiver) continue;
        // The last one takes its place, and its bit in every slot moves along.
        const uint32_t mine = 1u << k, last = 1u << (volumes_.size() - 1);
        for (uint32_t& bits : inside_) {
            const bool inLast = (bits & last) != 0 && mine != last;
            bits &= ~(mine | last);
            if (inLast) bits |= mine;
        }
        volumes_[k] = volumes_.back();
        volumes_.pop_back();
        return;
    }
}

void ProjectileFlight::PrepareVolumes() {
    anyVolume_ = false;
    for (Volume& v : volumes_) {
        rs::BoxCollider* box = v.box.get();
        v.on = box && box->isActiveAndEnabled();
        if (!v.on) continue;
        anyVolume_ = true;
        const rs::Transform& t = box->transform();
        const rs::Mat4 toWorld = t.localToWorldMatrix();
        v.toLocal = glm::inverse(toWorld);
        v.lo = box->center() - box->size() * 0.5f;
        v.hi = box->center() + box->size() * 0.5f;
        v.worldLo = rs::Vec3(std::numeric_limits<float>::max());
        v.worldHi = rs::Vec3(-std::numeric_limits<float>::max());
        for (int c = 0; c < 8; ++c) {
            rs::Vec3 corner((c & 1) ? v.hi.x : v.lo.x, (c & 2) ? v.hi.y : v.lo.y, (c & 4) ? v.hi.z : v.lo.z);
            rs::Vec3 w(toWorld * rs::Vec4(corner, 1.0f));
            v.worldLo = glm::min(v.worldLo, w);
            v.worldHi = glm::max(v.worldHi, w);
        }
    }
}

namespace {
// Whether the segment a-b meets the box [lo, hi] (slabs, ends included).
bool SegmentMeetsBox(const rs::Vec3& a, const rs::Vec3& b, const rs::Vec3& lo, const rs::Vec3& hi) {
    float t0 = 0, t1 = 1;
    const rs::Vec3 d = b - a;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-12f) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        float ta = (lo[k] - a[k]) * inv, tb = (hi[k] - a[k]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}
}  // namespace

void ProjectileFlight::Contacts(size_t i, const rs::Vec3& from, const rs::Vec3& to) {
    const rs::Vec3 lo = glm::min(from, to), hi = glm::max(from, to);
    uint32_t now = 0, startedIn = 0;
    for (size_t k = 0; k < volumes_.size(); ++k) {
        const Volume& v = volumes_[k];
        if (!v.on) continue;
        if (hi.x < v.worldLo.x || lo.x > v.worldHi.x || hi.y < v.worldLo.y || lo.y > v.worldHi.y ||
            hi.z < v.worldLo.z || lo.z > v.worldHi.z)
            continue;
        const rs::Vec3 a(v.toLocal * rs::Vec4(from, 1.0f)), b(v.toLocal * rs::Vec4(to, 1.0f));
        if (!SegmentMeetsBox(a, b, v.lo, v.hi)) continue;
        now |= 1u << k;
        // Starting inside is no entry (a bullet fired from within the box).
        if (glm::all(glm::greaterThanEqual(a, v.lo)) && glm::all(glm::lessThanEqual(a, v.hi))) startedIn |= 1u << k;
    }
    const uint32_t entered = now & ~inside_[i] & ~startedIn;
    inside_[i] = now;
    for (size_t k = 0; entered && k < volumes_.size(); ++k) {
        if (!(entered & (1u << k)) || !owner_[i]) continue;
        rs::Component& p = owner_[i]->flyingComponent();
        ProjectileContactReceiver* r = volumes_[k].receiver;
        rs::BoxCollider* box = volumes_[k].box.get();
        rs::Engine::Guard("OnTriggerEnter", box, [&] { r->OnProjectileEnter(p, from); });
    }
}

namespace ProjectileContacts {
bool Register(rs::BoxCollider& volume, ProjectileContactReceiver& receiver) {
    return ProjectileFlight::Get().AddVolume(volume, receiver);
}
void Unregister(ProjectileContactReceiver& receiver) {
    if (auto* flight = rs::Engine::Get().GetSystem<ProjectileFlight>()) flight->RemoveVolume(receiver);
}
}  // namespace ProjectileContacts
