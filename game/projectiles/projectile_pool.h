// game/projectiles/projectile_pool.h
// Copies of projectile templates kept for the next shot, so a fight that
// fires and ends bullets every few frames stops making new objects once as
// many copies exist as fly at once.
//
// Spawn places a copy as Scene::Instantiate places a new one (the "spawn"
// trace line, the template's local scale under the parent, the world pose)
// and, when an ended copy of the same template waits, plays that one again
// as a fresh copy: its objects' local placement, active flags, its
// components' enabled flags and registered member fields are set back to
// the template's (properties, values behind accessors, are left: nothing
// sets one on a projectile in flight), each projectile's run-time state is cleared
// (PooledProjectile::ResetForReplay) and Awake, OnEnable and a queued Start
// come again (Lifecycle::Rewind).
//
// End takes the place of Scene::Destroy for a spawned copy: at the end of
// the frame it is due in (after the scene's own destruction of that frame),
// the copy writes the "destroy" line its destruction would, is turned off
// (OnDisable), each projectile runs EndFlight, what its OnDestroy would,
// and the copy waits at the scene's root, off the projectile storage. An end
// asked for one flight never ends the next flight of the same copy; a copy
// destroyed by other code (the storage's DestroyProjectiles, a level torn
// down) is simply forgotten.
//
// A template without a PooledProjectile at its root or whose components
// refer into its own objects, or a copy whose objects no longer match the
// template's, is not reused: it is made and destroyed as before. A copy
// finds its record through its PooledProjectile, so no end searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace rs {
class GameObject;
class Transform;
}  // namespace rs

// What the pool asks of a projectile component (ProjectileBase), so the pool
// sits below the projectile kinds, beside the flight pass.
class PooledProjectile {
public:
    // Played again: the run-time state its registered fields do not hold is
    // cleared as a new copy has it (its fields are the template's again;
    // Awake and Start come next).
    virtual void ResetForReplay() = 0;
    // Ended: what its OnDestroy does when it is destroyed.
    virtual void EndFlight() = 0;

protected:
    ~PooledProjectile() = default;

private:
    friend class ProjectilePool;
    int32_t poolMember_ = -1;  // the pool's record of this copy; -1: none
};

class ProjectilePool final : public rs::EngineSystem {
public:
    const char* name() const override { return "projectile pool"; }
    // Its ends run first at the end of the frame, right after the scene's
    // own destruction, where the destruction they stand for ran.
    rs::SystemOrder order() const override { return rs::SystemOrder::Input; }
    void EndFrame() override;
    void Shutdown() override;

    // The pool of the current engine (made on first use).
    static ProjectilePool& Get();

    rs::GameObject& Spawn(const rs::GameObject& original, const rs::Vec3& position, const rs::Quat& rotation,
                          rs::Transform* parent);
    // At least `count` copies of `original`, flying or waiting: the missing
    // ones made now, ahead of any shot (Scene::CopyAhead: detached, nothing
    // woken, nothing traced), so the shooters' set-up, not their fight,
    // grows the pool. A spawn takes them as it takes a new copy.
    void Reserve(const rs::GameObject& original, size_t count);
    // The end of a spawned copy after `delay` game seconds (as
    // Scene::Destroy(copy, delay)); a copy the pool did not make is destroyed.
    void End(rs::GameObject& copy, float delay = 0);
    // Ended copies of `original` waiting to fly again (for tests).
    size_t IdleCopies(const rs::GameObject& original) const;

private:
    struct Pool {
        const rs::GameObject* original = nullptr;
        rs::Ref<rs::GameObject> originalRef;  // empties when the template goes
        bool reusable = true;
        std::vector<rs::Ref<rs::GameObject>> idle;
        std::vector<rs::Ref<rs::GameObject>> ahead;  // made ahead, never spawned
    };
    struct Member {
        rs::Ref<rs::GameObject> copy;
        uint32_t pool = 0;    // index into pools_
        uint32_t flight = 0;  // how many times the copy has been spawned
        bool ending = false;  // an end of this flight is queued
    };
    struct DueEnd {
        rs::Ref<rs::GameObject> copy;
        double due = 0;
        uint32_t flight = 0;
    };

    Pool& PoolOf(const rs::GameObject& original);
    Member* MemberOf(const rs::GameObject& copy);
    // A new copy's record (its index kept in its PooledProjectile).
    void Join(rs::GameObject& copy, uint32_t pool);
    // An idle copy made the template's again and placed; false when it no
    // longer matches the template (it is destroyed instead).
    bool Replay(const rs::GameObject& original, rs::GameObject& copy, const rs::Vec3& position,
                const rs::Quat& rotation, rs::Transform* parent);
    void Park(rs::GameObject& copy, uint32_t pool);

    std::vector<Pool> pools_;
    std::vector<Member> members_;
    std::vector<DueEnd> due_;
    std::vector<DueEnd> now_;  // ends taken from due_ this frame (kept for its capacity)
};
