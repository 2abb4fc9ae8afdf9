// engine/physics/private/world.h
// The Bullet side of physics. One btDiscreteDynamicsWorld holds:
//   - a btRigidBody per body, whose shape is a compound of the body's solid
//     colliders (children placed relative to the body's centre of mass);
//   - a standalone collision object per collider that belongs to no body
//     (static scenery) and per trigger volume (triggers never join a
//     compound, so they never push anything; one attached to a body follows
//     it).
// Queries (closest ray hit, sphere overlap, trigger contacts, closest point)
// test every candidate collider with a Filter that reads only the
// collider's own fields (layer, trigger, being destroyed), which the
// physics system keeps current. Nothing here knows scene objects: colliders
// and bodies carry an opaque user pointer.
//
// Broadphase groups are 1 << layer (a body: the bits of its solid
// children) with a full mask: a query's callback drops an object whose
// group meets none of its layer mask before looking any further, and a
// pair filter keeps body-less shapes and static/kinematic pairs out of the
// simulation.
//
// Trigger volumes never take part in the simulation, so they are not in
// its broadphase at all: each layer's triggers have a tree of their own
// (a collision world that is never stepped, so nothing searches it for
// pairs). A query walks the trees of the layers its mask takes in, and
// only when it sees triggers: a line cast that leaves out a layer never
// visits that layer's triggers (bullets on the IgnoreRaycast layer, each
// with a trigger sphere, cost the casts nothing). A kinematic body with no
// solid collider pushes nothing and is kept out of the simulation too;
// its triggers still follow it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

namespace rs::phys {

// An unscaled placement: world position and rotation.
struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule, ConvexHull, TriangleMesh };

// Geometry of one collider in its own frame, already scaled to world units
// and centred on the collider's pose.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    float radius = 0.5f;                 // sphere, capsule
    float height = 2.0f;                 // capsule: total height, caps included
    int axis = 1;                        // capsule: 0 X, 1 Y, 2 Z
    std::vector<Vec3> points;            // hull and triangle mesh
    std::vector<uint32_t> indices;       // triangle mesh: three per triangle
};

struct Body;

struct Collider {
    void* user = nullptr;
    ShapeKind kind = ShapeKind::None;
    std::unique_ptr<btCollisionShape> shape;  // null when the geometry is empty
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    float volume = 0;           // m^3, for sharing a body's mass
    Vec3 centroid{0, 0, 0};     // collider frame
    Vec3 unitInertia{0, 0, 0};  // per kilogram, collider frame, diagonal
    int layer = 0;              // the object's layer, kept by the physics system; also the broadphase group bit
    bool trigger = false;
    bool destroying = false;    // its object or a parent is being destroyed: queries and contacts skip it

    enum class Place : uint8_t { None, Static, Child, Follower };
    Place place = Place::None;
    Body* body = nullptr;                       // the body it belongs to (or follows, when a trigger)
    Pose local;                                 // pose relative to the body's object (solid children)
    Pose worldPose;                             // standalone pose
    int childIndex = -1;                        // index in the body's compound (solid children)
    std::unique_ptr<btCollisionObject> object;  // standalone: static scenery or trigger
    bool inWorld = false;                       // the standalone object is in the Bullet world
    btCollisionWorld* home = nullptr;           // which one, while inWorld: the simulation or a trigger tree
    uint32_t stamp = 0;                         // per-query de-duplication
    size_t index = 0;                           // in the world's list of colliders
    bool reportedBadInput = false;              // a bad size or pose was reported once already
};

struct BodyParams {
    float mass = 1;             // kg
    float drag = 0;             // 1/s
    float angularDrag = 0.05f;  // 1/s
    bool useGravity = true;
    bool kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

struct Body {
    void* user = nullptr;
    BodyParams params;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> solids;  // in compound child order once built
    std::vector<Collider*> followers;  // trigger volumes that follow it
    size_t index = 0;                  // in the world's list of bodies
    Vec3 com{0, 0, 0};              // centre of mass in the body object's frame
    Vec3 unitInertia{1, 1, 1};      // principal moments per kilogram, m^2
    int layerBits = 0;
    bool shapeDirty = true;
    bool inWorld = false;
    bool reportedBadInput = false;  // a bad pose, velocity or parameter was reported once already
};

// Decides whether a query sees a collider, with nothing but the
// collider's own fields: its layer bit against the mask (the same bit is
// the broadphase group, so Bullet's tree walk can leave out whole objects),
// the trigger policy, and the flag set while its object (or a parent) is
// being destroyed. No call back into the scene.
struct Filter {
    int layerMask = ~0;
    bool triggers = true;
    bool TakesLayer(int layer) const {
        return ((static_cast<unsigned>(layerMask) >> static_cast<unsigned>(layer & 31)) & 1u) != 0;
    }
    bool Accept(const Collider& c) const { return !c.destroying && TakesLayer(c.layer) && (triggers || !c.trigger); }
    bool MaySeeTriggersOn(int layer) const { return triggers && TakesLayer(layer); }
};

struct RayHit {
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float fraction = 0;  // 0..1 along the segment
};

struct TriggerPair {
    Collider* trigger;  // the trigger volume (the lower address when both are)
    Collider* other;
    bool operator==(const TriggerPair&) const = default;
};

// What the world lets through to Bullet: every position within kReach of
// the origin, every shape's half-size within kLargestSize, velocities and
// forces within kStrongest, masses within [kLightest, kHeaviest], all
// finite. Bullet's trees corrupt the heap on infinite or absurd boxes, so a
// value outside is held at the nearest limit (NaN at 0, a broken rotation
// at none) and reported once per collider or body through the reporter.
inline constexpr float kReach = 1e6f;
inline constexpr float kLargestSize = 1e5f;
inline constexpr float kStrongest = 1e9f;
inline constexpr float kLightest = 1e-7f;
inline constexpr float kHeaviest = 1e9f;

class World {
public:
    // Called once per collider or body given a value outside the limits
    // above; `user` is the collider's or body's user pointer.
    using BadInputReport = void (*)(void* user, bool isBody, const char* what);
    void SetBadInputReport(BadInputReport report) { report_ = report; }

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    // Colliders. A new collider is nowhere until placed.
    Collider* CreateCollider(void* user);
    void DestroyCollider(Collider* c);
    // Rebuilds the geometry; a placed collider keeps its place.
    void SetShape(Collider* c, const ShapeDesc& desc);
    // Scenery or a free trigger, at a world pose.
    void PlaceStatic(Collider* c, bool trigger, const Pose& world);
    // Part of a body: a solid child at `local` (relative to the body's
    // object), or a trigger following the body at `world`.
    void PlaceInBody(Collider* c, Body* b, bool trigger, const Pose& local, const Pose& world);
    void Unplace(Collider* c);
    // Moves a standalone collider (scenery or trigger).
    void SetWorldPose(Collider* c, const Pose& world);
    // Moves a solid child inside its body.
    void SetLocalPose(Collider* c, const Pose& local);

    // Bodies.
    Body* CreateBody(void* user, const BodyParams& p, const Pose& objectPose);
    // Detaches its colliders (they become unplaced) and deletes it.
    void DestroyBody(Body* b, std::vector<Collider*>* detached = nullptr);
    void SetParams(Body* b, const BodyParams& p);
    // Places the body's object; velocities are kept.
    void SetPose(Body* b, const Pose& objectPose);
    Pose GetPose(const Body* b) const;
    Vec3 WorldCenterOfMass(const Body* b) const;
    Vec3 Velocity(const Body* b) const;
    Vec3 AngularVelocity(const Body* b) const;  // rad/s
    void SetVelocity(Body* b, const Vec3& v);
    void SetAngularVelocity(Body* b, const Vec3& w);
    void AddForce(Body* b, const Vec3& f, ForceMode mode);
    void AddForceAtPosition(Body* b, const Vec3& f, const Vec3& worldPoint, ForceMode mode);
    void AddTorque(Body* b, const Vec3& t, ForceMode mode);
    // Explosion push: see world_queries.cpp. Returns false when out of reach.
    bool AddExplosionForce(Body* b, float force, const Vec3& centre, float radius, float upwardsModifier,
                           ForceMode mode);
    bool IsSleeping(const Body* b) const;
    void Sleep(Body* b);
    void WakeUp(Body* b);
    // True when the simulation may have moved the body in the last step.
    bool Moving(const Body* b) const;

    // Rebuilds the compounds and mass of bodies whose colliders changed.
    void Flush();
    bool pending() const { return !dirtyBodies_.empty(); }
    void Step(float dt);

    // Queries.
    bool RayCast(const Vec3& from, const Vec3& to, const Filter& filter, RayTestPrecision precision,
                 RayHit& hit);
    // Calls out(collider) once per collider that meets the sphere, in the
    // order Bullet finds them; stops when out returns false.
    template <class Out>
    void OverlapSphere(const Vec3& centre, float radius, const Filter& filter, Out&& out);
    // Every collider touching a trigger volume this moment (pairs with no
    // body on either side, and pairs within one body, are left out).
    void TriggerContacts(const Filter& filter, std::vector<TriggerPair>& out);
    // World AABB of a placed collider.
    bool Aabb(const Collider* c, Vec3& min, Vec3& max) const;
    // Closest point of the body's convex children to p; false when it has none.
    bool ClosestPoint(const Body* b, const Vec3& p, Vec3& closest) const;

    int bodyCount() const { return static_cast<int>(bodies_.size()); }
    int standaloneCount() const;
    // Objects in the simulation's broadphase (scenery and bodies that can
    // meet something), and in the trigger trees.
    int simulatedProxyCount() const;
    int triggerProxyCount() const;
    btDiscreteDynamicsWorld& bullet() { return *world_; }
    // A box around everything placed, triggers included; false when empty.
    bool Extent(Vec3& min, Vec3& max) const;

private:
    void RebuildBody(Body* b);
    void AddBodyToWorld(Body* b);
    void RemoveBodyFromWorld(Body* b);
    void ApplyParams(Body* b);
    void AddStandalone(Collider* c, const Pose& world);
    void RemoveStandalone(Collider* c);
    void DetachFromBody(Collider* c);
    void MarkDirty(Body* b);
    void RebuildStillTreeIfGrown();
    void MoveTriggerProxy(Collider* c, const Vec3& moved);
    // The tree of the triggers on a layer, made on first use.
    btCollisionWorld& TriggerTree(int layer);
    // Runs visit(world) for the simulation's world, then each trigger tree
    // the filter may see something in.
    template <class Visit>
    void ForEachTree(const Filter& filter, Visit&& visit);
    void OverlapSphereImpl(const Vec3& centre, float radius, const Filter& filter,
                           bool (*out)(Collider*, void*), void* ctx);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;  // outlives the world that calls it
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btSphereShape> emptyBodyShape_;  // stands in for a body with no solid collider
    std::unique_ptr<btSphereShape> querySphere_;
    std::unique_ptr<btCollisionObject> queryObject_;
    struct TriggerLayer {
        std::unique_ptr<btDbvtBroadphase> broadphase;
        std::unique_ptr<btCollisionWorld> world;
        int proxies = 0;
    };
    std::array<TriggerLayer, 32> triggerTrees_;
    uint32_t triggerLayers_ = 0;  // bit l: the tree of layer l holds a trigger
    std::unique_ptr<btOverlapFilterCallback> noPairs_;  // the trigger trees' pair filter: nothing pairs
    // Hold a value within the limits above; report when it was not.
    Pose Checked(Collider* c, const Pose& p, const char* what);
    Pose Checked(Body* b, const Pose& p, const char* what);
    Vec3 Checked(Body* b, const Vec3& v, const char* what);
    BodyParams Checked(Body* b, const BodyParams& p);
    void Report(void* user, bool& reported, bool isBody, const char* what);

    BadInputReport report_ = nullptr;
    std::vector<std::unique_ptr<Collider>> colliders_;
    std::vector<std::unique_ptr<Body>> bodies_;
    std::vector<Body*> dirtyBodies_;
    // Kept lists of a body's colliders for RebuildBody and DestroyBody: their
    // room stays, so rebuilding or removing a body allocates nothing.
    std::vector<Collider*> rebuildSolids_;
    std::vector<Collider*> destroyList_;
    Vec3 gravity_{0, -9.81f, 0};
    float stepDt_ = 0.02f;
    uint32_t stamp_ = 0;
    int stillLeavesAtRebuild_ = 0;  // leaves of the broadphase's still tree at its last rebuild
};

template <class Out>
void World::OverlapSphere(const Vec3& centre, float radius, const Filter& filter, Out&& out) {
    OverlapSphereImpl(
        centre, radius, filter, [](Collider* c, void* ctx) -> bool { return (*static_cast<Out*>(ctx))(c); },
        const_cast<void*>(static_cast<const void*>(&out)));
}

template <class Visit>
void World::ForEachTree(const Filter& filter, Visit&& visit) {
    visit(static_cast<btCollisionWorld&>(*world_));
    if (!filter.triggers) return;
    // Only the layers that hold triggers, lowest first.
    for (uint32_t left = triggerLayers_ & static_cast<uint32_t>(filter.layerMask); left != 0; left &= left - 1) {
        int layer = std::countr_zero(left);
        visit(*triggerTrees_[static_cast<size_t>(layer)].world);
    }
}

// Bullet <-> engine math.
inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }

// Pose algebra: a * b applies b in a's frame.
inline Pose operator*(const Pose& a, const Pose& b) {
    return {a.position + a.rotation * b.position, glm::normalize(a.rotation * b.rotation)};
}
inline Pose Inverse(const Pose& p) {
    Quat inv = glm::inverse(p.rotation);
    return {inv * -p.position, inv};
}

// Builds the Bullet shape and mass properties of a collider.
void BuildShape(Collider& c, const ShapeDesc& desc);

}  // namespace rs::phys
