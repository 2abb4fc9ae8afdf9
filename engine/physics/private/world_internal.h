// engine/physics/private/world_internal.h
// Tags on Bullet collision objects: what the user pointer is, and flags the
// pair filter reads without chasing pointers.
#pragma once

namespace rs::phys {

// btCollisionObject::getUserIndex(): what getUserPointer() points to.
constexpr int kKindCollider = 1;  // a phys::Collider (scenery or trigger)
constexpr int kKindBody = 2;      // a phys::Body

// btCollisionObject::getUserIndex2() flags.
constexpr int kFlagTrigger = 1;  // a trigger volume: never simulated
constexpr int kFlagEmpty = 2;    // a body with no solid collider: meets nothing

// A contact counts as touching at this distance or closer (metres); Bullet
// also reports points a little apart.
constexpr float kTouchDistance = 1e-4f;

// Whether Bullet's heap is recycled by size class (bullet_memory.cpp; off
// under AddressSanitizer).
bool BulletMemoryPooled();

}  // namespace rs::phys
