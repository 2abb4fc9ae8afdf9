// engine/physics/physics.cpp
#include "engine/physics/physics.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace rs {

namespace {

// Answers scene queries by forwarding to the current engine's PhysicsSystem, which also holds the
// settings, so nothing is stored here. Ray and line casts both end in Cast, given two end points
// and a trigger policy already reduced to a bool. Overloads without a hit parameter fill a local
// one and drop it. Sphere overlaps go to Overlap or OverlapInto, depending on who owns the result
// buffer.
PhysicsSystem& System() { return Engine::Get().System<PhysicsSystem>(); }

bool HitsTriggers(QueryTriggerInteraction q, const PhysicsSystem& s) {
    switch (q) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return s.queriesHitTriggers;
}
bool HitsTriggers(QueryTriggerInteraction q) { return HitsTriggers(q, System()); }

}  // namespace

bool Physics::queriesHitTriggers() { return System().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { System().queriesHitTriggers = hit; }
RayTestPrecision Physics::rayTestPrecision() { return System().rayTestPrecision; }
void Physics::SetRayTestPrecision(RayTestPrecision precision) { System().rayTestPrecision = precision; }

Vec3 Physics::gravity() { return System().gravity(); }
void Physics::SetGravity(const Vec3& g) { System().SetGravity(g); }
void Physics::SyncTransforms() { System().Sync(); }

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
    PhysicsSystem& s = System();
    // A very long ray ends just past everything in the world, which keeps
    // Bullet's hit fraction precise.
    float distance = maxDistance > 1e4f ? std::min(maxDistance, s.Reach(origin)) : maxDistance;
    return s.Cast(origin, origin + direction / len * distance, hit, layerMask, HitsTriggers(triggers, s),
                  s.rayTestPrecision);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    if (start == end) return false;
    // One system lookup per cast (every bullet casts every frame).
    PhysicsSystem& s = System();
    return s.Cast(start, end, hit, layerMask, HitsTriggers(triggers, s), s.rayTestPrecision);
}

bool Physics::Linecast(const Vec3& start, const Vec3& end, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, triggers);
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vec3& center, float radius, int layerMask,
                                                  QueryTriggerInteraction triggers) {
    std::vector<Ref<Collider>> out;
    OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

void Physics::OverlapSphere(const Vec3& center, float radius, std::vector<Ref<Collider>>& results, int layerMask,
                            QueryTriggerInteraction triggers) {
    results.clear();
    System().Overlap(center, radius, layerMask, HitsTriggers(triggers), [&](Collider& c) {
        results.emplace_back(&c);
        return true;
    });
}

int Physics::OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                   int layerMask, QueryTriggerInteraction triggers) {
    // The span's size is passed as the capacity, so an empty span passes 0. The buffer receives
    // plain pointers, where OverlapSphere returns Ref handles.
    return System().OverlapInto(center, radius, layerMask, HitsTriggers(triggers), results.data(),
                                static_cast<int>(results.size()));
}

}  // namespace rs
