// engine/physics/physics.h
// Scene queries: ray casts, line casts and sphere overlaps against the
// colliders in the world, each with a layer mask and a trigger policy.
// Queries see the world as it is at the moment of the call: colliders and
// kinematic bodies moved by their transforms are found at their new place,
// and colliders disabled or on objects deactivated or being destroyed are
// gone. A ray starting inside a shape does not hit that shape.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace rs {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Ref<Collider> collider;
    // The object hit: the rigid body's object when the collider belongs to
    // one, else the collider's own object.
    Ref<Transform> transform;
    Ref<Rigidbody> rigidbody;  // empty for scenery
    Vec3 point{0, 0, 0};       // world space
    Vec3 normal{0, 0, 0};      // unit, out of the surface hit
    float distance = 0;        // metres from the ray's origin
};

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = Layers::IgnoreRaycastLayer;
    static constexpr int DefaultRaycastLayers = Layers::DefaultRaycastLayers;
    static constexpr int AllLayers = Layers::AllLayers;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Whether queries with QueryTriggerInteraction::UseGlobal see trigger
    // volumes; true unless changed. Kept by the current engine, so a new
    // engine starts with it on.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // How Raycast and Linecast test convex shapes; Precise unless changed,
    // per engine as above.
    static RayTestPrecision rayTestPrecision();
    static void SetRayTestPrecision(RayTestPrecision precision);

    // m/s^2, (0, -9.81, 0) unless changed.
    static Vec3 gravity();
    static void SetGravity(const Vec3& g);

    // The closest collider along the ray within maxDistance (direction need
    // not be unit). Layers outside layerMask are left out.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same along a ray (a camera's ray through a screen point).
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    // The first collider on the segment from start to end.
    static bool Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(const Vec3& start, const Vec3& end, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Every collider whose shape meets the sphere, each once.
    static std::vector<Ref<Collider>> OverlapSphere(
        const Vec3& center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into a list the caller keeps: cleared, then filled, so once
    // it has grown to a blast's size it allocates nothing.
    static void OverlapSphere(const Vec3& center, float radius, std::vector<Ref<Collider>>& results,
                              int layerMask = AllLayers,
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into the caller's buffer, without allocating; returns how
    // many were written (never more than results.size()).
    static int OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                     int layerMask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Brings the world up to date with moved transforms now (queries and
    // physics steps do it themselves).
    static void SyncTransforms();
};

}  // namespace rs
