// game/projectiles/projectile_flight.h
// Every live projectile flown in one pass per frame, right after the
// components' Update (where each bullet's own Update ran before), over flat
// arrays: position, direction, step length, kind and owner, one slot per
// projectile in the order they started flying.
//
// A projectile joins at its Start (so it flies from the same frame its
// Update would have first run) or when it is enabled again after that, and
// leaves at OnDisable: deactivated, disabled or destroyed. Joining during
// the pass waits for the next frame; leaving during the pass (a hit that
// ends other bullets, a blast that turns them off) empties the slot, and
// the arrays are compacted once the pass is over (a slot emptied between
// passes, before the next one), keeping the order.
//
// Per slot and frame, the kind says how far it goes:
//   Fixed      step = direction * (frame time at creation * _speed); the hit
//              test runs two steps ahead (every stretch is tested twice);
//   FrameTime  step = direction * (this frame's time * _speed); the test
//              covers this frame's move (the rocket).
// With a hit effect set, one Physics::Linecast over that segment; a hit calls
// the projectile's DamageTracker (virtual). Then the projectile moves one
// step: its transform is written, and its direction is read back from the
// transform only after a hit (a bounce turns it). The arrays are the truth
// for position and direction between hits; the transform mirrors them.
// Registered contact volumes (the shield) are tested against the same
// segment, with or without a hit effect.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"

class ProjectileContactReceiver;

// What the pass flies: a projectile component (ProjectileBase) answering
// its hits through this virtual.
class FlightClient {
public:
    // The component that flies (its transform is the projectile's).
    virtual rs::Component& flyingComponent() = 0;
    // A hit of this frame's test: `next` is where the move ends, `ahead` the
    // far end of the test.
    virtual void OnFlightHit(const rs::RaycastHit& hit, const rs::Vec3& next, const rs::Vec3& ahead) = 0;

protected:
    ~FlightClient() = default;
    int32_t flightSlot_ = -1;  // in the pass; -1: not flying

private:
    friend class ProjectileFlight;
};

class ProjectileFlight final : public rs::EngineSystem {
public:
    enum class Kind : uint8_t { Fixed, FrameTime };

    const char* name() const override { return "projectile flight"; }
    void AfterUpdate() override;
    void Shutdown() override;

    // The flight system of the current engine (made on first use).
    static ProjectileFlight& Get();

    // Joins `p` at its transform's place and facing; returns its slot.
    int32_t Add(FlightClient& p, Kind kind, float speed, float creationDelta, bool testsHits);
    void Remove(int32_t slot);
    // One frame of one projectile, as the pass flies it.
    void Fly(int32_t slot);

    // Contact volumes (see projectile_contact.h).
    bool AddVolume(rs::BoxCollider& volume, ProjectileContactReceiver& receiver);
    void RemoveVolume(ProjectileContactReceiver& receiver);

    int liveCount() const { return live_; }

private:
    struct Volume {
        rs::Ref<rs::BoxCollider> box;
        ProjectileContactReceiver* receiver = nullptr;
        // Filled at the start of each pass.
        bool on = false;
        rs::Mat4 toLocal{1.0f};          // world to the collider's object frame
        rs::Vec3 lo{0, 0, 0}, hi{0, 0, 0};  // the box in that frame
        rs::Vec3 worldLo{0, 0, 0}, worldHi{0, 0, 0};  // its world bounds
    };

    void FlySlot(size_t i);
    void Contacts(size_t i, const rs::Vec3& from, const rs::Vec3& to);
    void PrepareVolumes();
    void Compact();

    // One entry per slot, all the same length.
    std::vector<rs::Vec3> pos_;
    std::vector<rs::Vec3> dir_;
    std::vector<float> step_;  // metres per frame (Fixed), metres per second (FrameTime)
    std::vector<Kind> kind_;
    std::vector<uint8_t> tests_;    // 1: has a hit effect, casts for hits
    std::vector<uint32_t> inside_;  // bit v: the segment met volume v last frame
    std::vector<FlightClient*> owner_;  // null: an emptied slot
    std::vector<rs::Transform*> xf_;     // the owner's transform, written every frame
    std::vector<Volume> volumes_;
    rs::RaycastHit castHit_;  // each slot's cast writes here
    int live_ = 0;
    bool flying_ = false;
    bool holes_ = false;
    bool anyVolume_ = false;
    rs::Transform* parent_ = nullptr;  // the parent whose inverse is cached this pass
    rs::Mat4 parentInverse_{1.0f};
};
