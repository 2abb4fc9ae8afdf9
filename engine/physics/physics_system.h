// engine/physics/physics_system.h
// The engine system that runs physics: it keeps the Bullet world in step
// with the scene (colliders and bodies as they are enabled and disabled,
// transforms as they move and layers as they change, heard through a
// listener on each transform that carries physics), runs one
// simulation step per physics step, writes dynamic bodies back to their
// transforms (parents first) and delivers trigger contacts. Components and
// queries find it with Engine::Get().System<PhysicsSystem>().
#pragma once

#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_types.h"

namespace rs {

namespace phys {
class World;
}

class Collider;
class Rigidbody;
struct RaycastHit;

class PhysicsSystem final : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    const char* name() const override { return "physics"; }
    SystemOrder order() const override { return SystemOrder::Physics; }
    void PhysicsStep(float dt) override;
    void Shutdown() override;
    // Colliders of a dying subtree leave queries and contacts at once.
    void ObjectDestroyPending(GameObject& object) override;

    // Places waiting colliders and bodies and follows moved transforms.
    // Cheap when nothing changed.
    void Sync();

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    // The query flags (see Physics::queriesHitTriggers, rayTestPrecision):
    // this engine's, so a new engine starts with the defaults.
    bool queriesHitTriggers = true;
    RayTestPrecision rayTestPrecision = RayTestPrecision::Precise;

    // Queries (see physics.h); the world is synced first.
    bool Cast(const Vec3& from, const Vec3& to, RaycastHit& hit, int layerMask, bool hitTriggers,
              RayTestPrecision precision);
    // Calls out(collider) for each collider meeting the sphere until it returns false.
    void Overlap(const Vec3& center, float radius, int layerMask, bool hitTriggers,
                 const std::function<bool(Collider&)>& out);
    int OverlapInto(const Vec3& center, float radius, int layerMask, bool hitTriggers, Collider** out,
                    int capacity);
    // Distance from p past which no collider lies (for unbounded rays).
    float Reach(const Vec3& p);

    int bodyCount() const;
    int colliderCount() const;
    phys::World& world();

private:
    friend class Collider;
    friend class Rigidbody;
    struct State;
    struct Node;

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void QueueCollider(Collider& c, bool reshape);
    void AddBody(Rigidbody& r);
    void RemoveBody(Rigidbody& r);
    void BodyParamsChanged(Rigidbody& r, bool kindChanged);

    Node& NodeFor(Transform& t);
    Node* FindNode(const Transform* t) const;
    void ReleaseNode(Transform& t);
    Rigidbody* FindOwner(const Collider& c) const;
    // The same, starting from the node of the collider's own transform.
    Rigidbody* FindOwnerFrom(const Node* own, const Collider& c) const;
    void NodeMoved(Node& n);
    void NodeLayerChanged(Node& n);
    void PlaceCollider(Collider& c);
    void RequeueSubtree(const Transform& t, bool onlyBodyKindDependent);
    void MarkDestroying(const Transform& t);
    void ProcessDirty();
    void WriteBack(Rigidbody& r);
    void Triggers();
    void Reserve();

    std::unique_ptr<State> s_;
};

}  // namespace rs
