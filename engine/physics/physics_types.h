// engine/physics/physics_types.h
// Small value types shared by the physics components and queries: force
// modes, rigid-body constraint flags, the trigger policy of a query, layer
// masks, the precision of ray tests and axis-aligned bounds.
#pragma once

#include <cstdint>

#include "engine/math/math.h"

namespace rs {

// How a force given to a rigid body is applied.
enum class ForceMode : uint8_t {
    Force = 0,           // continuous, newtons: velocity changes by F * step / mass over a step
    Acceleration = 5,    // continuous, m/s^2: velocity changes by a * step, mass ignored
    Impulse = 1,         // at once, N*s: velocity changes by J / mass
    VelocityChange = 2,  // at once, m/s: velocity changes by the value, mass ignored
};

// Freezing of a rigid body's motion along world axes. Flags may be or-ed.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

// Whether a query sees trigger volumes.
enum class QueryTriggerInteraction : uint8_t {
    UseGlobal = 0,  // as Physics::queriesHitTriggers says
    Ignore = 1,
    Collide = 2,
};

// How ray and line casts meet convex shapes (boxes, spheres, capsules,
// hulls); triangle meshes are the same either way.
enum class RayTestPrecision : uint8_t {
    // Bullet's GJK cast: within about a millimetre on every convex shape,
    // edges and shallow grazes included.
    Precise = 0,
    // Bullet's own default (the sub-simplex cast), as plain Bullet ray tests
    // give: up to centimetres off on round shapes, and near a box's edges a
    // short segment can report a face it passes over or beside (which of
    // those it reports depends on the broadphase's slack around each box).
    // Only for replaying results of plain Bullet.
    Approximate = 1,
};

// Layers 0..31; a mask has bit (1 << layer) set for every layer it takes in.
namespace Layers {
constexpr int kIgnoreRaycast = 2;
constexpr int IgnoreRaycastLayer = 1 << kIgnoreRaycast;
constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
constexpr int AllLayers = ~0;
}  // namespace Layers

// A world-space axis-aligned box.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half the size

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(const Vec3& p) const {
        Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
};

}  // namespace rs
