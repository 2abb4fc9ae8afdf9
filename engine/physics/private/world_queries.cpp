// engine/physics/private/world_queries.cpp
// Queries on the Bullet world: the closest ray hit, sphere overlap, the
// colliders touching each trigger volume, the closest point of a body and
// the explosion push built on it. Every candidate goes through the
// caller's filter; a child of a compound is told apart by its index
// (Bullet reports it on ray hits and in the contact wrappers).
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <limits>

#include "engine/physics/private/world.h"
#include "engine/physics/private/world_internal.h"

namespace rs::phys {

namespace {

const Collider* AsCollider(const btCollisionObject* o) {
    return o->getUserIndex() == kKindCollider ? static_cast<const Collider*>(o->getUserPointer()) : nullptr;
}
const Body* AsBody(const btCollisionObject* o) {
    return o->getUserIndex() == kKindBody ? static_cast<const Body*>(o->getUserPointer()) : nullptr;
}

// Whether the object can hold anything the filter might take: standalone
// colliders are asked at once, bodies child by child later.
bool MayCollide(const btBroadphaseProxy* proxy, const Filter& filter) {
    if ((proxy->m_collisionFilterGroup & filter.layerMask) == 0) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (const Collider* c = AsCollider(o)) return filter.Accept(*c);
    if (const Body* b = AsBody(o)) return b->compound != nullptr;
    return false;
}

Collider* ChildAt(const Body* b, int index) {
    if (index >= 0 && index < static_cast<int>(b->solids.size()) &&
        b->solids[static_cast<size_t>(index)]->childIndex == index)
        return b->solids[static_cast<size_t>(index)];
    return nullptr;
}

// The collider behind one side of a contact: the standalone collider, or
// the compound child found by walking the wrappers up to the body's own.
Collider* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
    const btCollisionObject* o = w->getCollisionObject();
    if (const Collider* c = AsCollider(o)) return const_cast<Collider*>(c);
    const Body* b = AsBody(o);
    if (!b || !b->compound) return nullptr;
    for (const btCollisionObjectWrapper* x = w; x; x = x->m_parent)
        if (x->m_parent && x->m_parent->getCollisionShape() == b->compound.get())
            return ChildAt(b, x->m_index);
    return b->compound->getNumChildShapes() == 1 ? ChildAt(b, 0) : nullptr;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    const Filter& filter;
    btVector3 from, to;
    RayHit& hit;
    bool found = false;

    ClosestRay(const Filter& f, const btVector3& a, const btVector3& b, RayTestPrecision precision, RayHit& h)
        : filter(f), from(a), to(b), hit(h) {
        // Rays never hit a mesh from behind (so never from inside a closed
        // one). The GJK cast is Bullet's precise ray test for convex shapes
        // (about a millimetre; the default one is centimetres off on capsules);
        // without its flag Bullet takes its default, the sub-simplex cast.
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        if (precision == RayTestPrecision::Precise)
            m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return MayCollide(proxy, filter);
    }

    // Which compound child a ray result belongs to. Bullet numbers convex
    // children in the result; a hit on a triangle mesh reports the triangle
    // instead, so mesh children are told apart by casting at each one.
    Collider* ChildOfRay(const Body* b, btCollisionWorld::LocalRayResult& r) const {
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
            return ChildAt(b, r.m_localShapeInfo->m_triangleIndex);
        Collider* only = nullptr;
        int meshes = 0;
        for (Collider* c : b->solids)
            if (c->childIndex >= 0 && c->kind == ShapeKind::TriangleMesh) {
                only = c;
                ++meshes;
            }
        if (meshes <= 1) return only;
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        Collider* best = nullptr;
        btScalar bestDiff = std::numeric_limits<btScalar>::max();
        for (Collider* c : b->solids) {
            if (c->childIndex < 0 || c->kind != ShapeKind::TriangleMesh) continue;
            btTransform childWorld =
                r.m_collisionObject->getWorldTransform() * b->compound->getChildTransform(c->childIndex);
            btCollisionWorld::ClosestRayResultCallback one(from, to);
            one.m_flags = m_flags;
            btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(r.m_collisionObject),
                                            c->shape.get(), childWorld, one);
            if (!one.hasHit()) continue;
            btScalar diff = std::abs(one.m_closestHitFraction - r.m_hitFraction);
            if (diff < bestDiff) {
                bestDiff = diff;
                best = c;
            }
        }
        return best;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = nullptr;
        if (const Collider* s = AsCollider(r.m_collisionObject))
            c = const_cast<Collider*>(s);
        else if (const Body* b = AsBody(r.m_collisionObject)) {
            c = ChildOfRay(b, r);
            if (c && !filter.Accept(*c)) c = nullptr;
        }
        if (!c) return m_closestHitFraction;  // not taken: keep looking
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.collider = c;
        hit.fraction = r.m_hitFraction;
        hit.normal = FromBt(n.safeNormalize());
        found = true;
        return r.m_hitFraction;
    }
};

}  // namespace

bool World::RayCast(const Vec3& from, const Vec3& to, const Filter& filter, RayTestPrecision precision,
                    RayHit& hit) {
    Flush();
    btVector3 a = ToBt(from), b = ToBt(to);
    if ((b - a).length2() <= 0) return false;
    ClosestRay cb(filter, a, b, precision, hit);
    // One callback through every tree: it keeps the closest hit so far.
    ForEachTree(filter, [&](btCollisionWorld& w) { w.rayTest(a, b, cb); });
    if (!cb.found) return false;
    hit.point = from + (to - from) * hit.fraction;
    return true;
}

void World::OverlapSphereImpl(const Vec3& centre, float radius, const Filter& filter,
                              bool (*out)(Collider*, void*), void* ctx) {
    Flush();
    querySphere_->setUnscaledRadius(std::max(radius, 1e-4f));
    queryObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    uint32_t stamp = ++stamp_;

    struct Overlap : btCollisionWorld::ContactResultCallback {
        const Filter& filter;
        const btCollisionObject* self;
        uint32_t stamp;
        bool (*out)(Collider*, void*);
        void* ctx;
        bool stopped = false;
        Overlap(const Filter& f, const btCollisionObject* s, uint32_t st, bool (*o)(Collider*, void*),
                void* c)
            : filter(f), self(s), stamp(st), out(o), ctx(c) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return !stopped && o != self && MayCollide(proxy, filter);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (stopped || cp.getDistance() > kTouchDistance) return 0;
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
            Collider* c = ColliderOfWrapper(other);
            if (!c || c->stamp == stamp) return 0;
            if (c->place == Collider::Place::Child && !filter.Accept(*c)) return 0;
            c->stamp = stamp;
            if (!out(c, ctx)) stopped = true;
            return 0;
        }
    } cb(filter, queryObject_.get(), stamp, out, ctx);
    ForEachTree(filter, [&](btCollisionWorld& w) {
        if (!cb.stopped) w.contactTest(queryObject_.get(), cb);
    });
}

void World::TriggerContacts(const Filter& filter, std::vector<TriggerPair>& out) {
    Flush();
    // The contacts of one trigger volume with one other object.
    struct Touching : btCollisionWorld::ContactResultCallback {
        const Filter& filter;
        Collider* trigger = nullptr;
        std::vector<TriggerPair>& out;
        Touching(const Filter& f, std::vector<TriggerPair>& o) : filter(f), out(o) {}
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > kTouchDistance) return 0;
            const btCollisionObjectWrapper* other =
                w0->getCollisionObject() == trigger->object.get() ? w1 : w0;
            Collider* c = ColliderOfWrapper(other);
            if (!c || c == trigger) return 0;
            // Contacts need a body on one side, and never pair a body with itself.
            if (!c->body && !trigger->body) return 0;
            if (c->body && c->body == trigger->body) return 0;
            if (c->place == Collider::Place::Child && !filter.Accept(*c)) return 0;
            if (c->trigger && c < trigger)
                out.push_back({c, trigger});
            else
                out.push_back({trigger, c});
            return 0;
        }
    };
    // Broadphase pairs of a trigger tree with another tree (itself
    // included: each pair once), each handed to the narrowphase.
    struct Pairs : btDbvt::ICollide {
        btCollisionWorld& world;
        Touching touching;
        Pairs(btCollisionWorld& w, const Filter& f, std::vector<TriggerPair>& o) : world(w), touching(f, o) {}
        void Process(const btDbvtNode* a, const btDbvtNode* b) override {
            auto* pa = static_cast<const btBroadphaseProxy*>(a->data);
            auto* pb = static_cast<const btBroadphaseProxy*>(b->data);
            // The tree's leaves are padded for motion; the objects' own boxes
            // must meet too.
            if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) return;
            auto* ta = static_cast<btCollisionObject*>(pa->m_clientObject);
            auto* ob = static_cast<btCollisionObject*>(pb->m_clientObject);
            auto* t = const_cast<Collider*>(AsCollider(ta));
            if (!t || !t->inWorld || !touching.filter.Accept(*t) || !MayCollide(pb, touching.filter)) return;
            touching.trigger = t;
            world.contactPairTest(ta, ob, touching);
        }
    } pairs(*world_, filter, out);

    auto collide = [&pairs](btDbvtBroadphase& a, btDbvtBroadphase& b, bool same) {
        for (int i = 0; i < 2; ++i)
            for (int j = same ? i : 0; j < 2; ++j)
                if (a.m_sets[i].m_root && b.m_sets[j].m_root)
                    // The tree keeps its walk stack: no allocation once it has grown.
                    a.m_sets[i].collideTTpersistentStack(a.m_sets[i].m_root, b.m_sets[j].m_root, pairs);
    };
    for (int la = 0; la < 32; ++la) {
        TriggerLayer& ta = triggerTrees_[static_cast<size_t>(la)];
        if (ta.proxies <= 0 || !filter.MaySeeTriggersOn(la)) continue;
        collide(*ta.broadphase, *broadphase_, false);  // with scenery and bodies
        for (int lb = la; lb < 32; ++lb) {             // with triggers
            TriggerLayer& tb = triggerTrees_[static_cast<size_t>(lb)];
            if (tb.proxies > 0 && filter.MaySeeTriggersOn(lb)) collide(*ta.broadphase, *tb.broadphase, la == lb);
        }
    }
}

bool World::Aabb(const Collider* c, Vec3& min, Vec3& max) const {
    if (!c->shape) return false;
    btTransform t;
    if (c->place == Collider::Place::Child) {
        const Body* b = c->body;
        t = b->rb->getWorldTransform() * ToBt(Pose{-b->com, QuatIdentity()} * c->local);
    } else if (c->place != Collider::Place::None) {
        t = ToBt(c->worldPose);
    } else {
        return false;
    }
    btVector3 mn, mx;
    c->shape->getAabb(t, mn, mx);
    min = FromBt(mn);
    max = FromBt(mx);
    return true;
}

bool World::ClosestPoint(const Body* b, const Vec3& p, Vec3& closest) const {
    if (!b->compound) return false;
    btSphereShape point(0);
    btTransform pointT(btQuaternion::getIdentity(), ToBt(p));
    bool found = false;
    btScalar best = std::numeric_limits<btScalar>::max();
    for (int i = 0; i < b->compound->getNumChildShapes(); ++i) {
        const btCollisionShape* s = b->compound->getChildShape(i);
        if (!s->isConvex()) continue;
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(&point, static_cast<const btConvexShape*>(s), &simplex, &epa);
        btGjkPairDetector::ClosestPointInput in;
        in.m_transformA = pointT;
        in.m_transformB = b->rb->getWorldTransform() * b->compound->getChildTransform(i);
        in.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        btPointCollector pc;
        gjk.getClosestPoints(in, pc, nullptr);
        if (!pc.m_hasResult) continue;
        if (pc.m_distance <= 0) {  // the point is inside this child
            closest = p;
            return true;
        }
        if (pc.m_distance < best) {
            best = pc.m_distance;
            closest = FromBt(pc.m_pointInWorld);
            found = true;
        }
    }
    return found;
}

// The push of an explosion: strength falls linearly from `force` at the
// centre to 0 at `radius` (no falloff when radius is 0), measured to the
// body's closest point, where the push is applied (so it may spin the
// body). It points from a centre lowered by upwardsModifier to the body's
// centre of mass, which lifts bodies when the modifier is positive.
bool World::AddExplosionForce(Body* b, float force, const Vec3& centre, float radius, float upwardsModifier,
                              ForceMode mode) {
    if (b->params.kinematic || !b->inWorld) return false;
    Vec3 com = WorldCenterOfMass(b);
    Vec3 at;
    if (!ClosestPoint(b, centre, at)) at = com;
    float distance = glm::length(at - centre);
    if (radius > 0 && distance > radius) return false;
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    Vec3 dir = com - (centre - Vec3(0, upwardsModifier, 0));
    float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    AddForceAtPosition(b, dir * (force * falloff), at, mode);
    return true;
}

}  // namespace rs::phys
