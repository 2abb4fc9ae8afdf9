// engine/physics/private/world.cpp
// The Bullet world: creation, placing colliders, bodies with their compound
// shape and mass, body parameters (drag, gravity, kinematic, constraints),
// forces and the simulation step. Queries live in world_queries.cpp.
#include "engine/physics/private/world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/private/world_internal.h"

namespace rs::phys {

namespace {

// Keeps body-less placeholders and pairs that cannot move each other
// (static or kinematic on both sides) out of the simulation's pair cache.
// Queries do not use the pair cache, so they still see everything.
struct SimPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return false;
        if ((a->getUserIndex2() | b->getUserIndex2()) & (kFlagTrigger | kFlagEmpty)) return false;
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
        return true;
    }
};

// The trigger trees never pair anything: trigger contacts are asked for
// trigger by trigger (World::TriggerContacts).
struct NoPairs : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override { return false; }
};

int GroupOf(int layer) { return static_cast<int>(1u << static_cast<unsigned>(layer & 31)); }

// Bullet's damping multiplies velocity by (1 - d)^dt each step; drag here
// multiplies it by 1 / (1 + drag * dt), which never reverses motion.
btScalar DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    double f = 1.0 / (1.0 + static_cast<double>(drag) * dt);
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(f, 1.0 / dt), 0.0, 1.0));
}

// Holds v within [-limit, limit]; NaN becomes 0. True when v changed.
bool Hold(float& v, float limit) {
    if (v >= -limit && v <= limit) return false;
    v = v > limit ? limit : v < -limit ? -limit : 0.0f;
    return true;
}
bool Hold(Vec3& v, float limit) {
    bool x = Hold(v.x, limit), y = Hold(v.y, limit), z = Hold(v.z, limit);
    return x || y || z;
}
bool Hold(Pose& p) {
    bool changed = Hold(p.position, kReach);
    float n = glm::dot(p.rotation, p.rotation);  // NaN or infinite when any part is
    if (!(n > 1e-12f && n < 1e12f)) {
        p.rotation = QuatIdentity();
        changed = true;
    }
    return changed;
}
bool ShapeInRange(const ShapeDesc& d) {
    auto fits = [](float v) { return v >= 0 && v <= kLargestSize; };
    auto fitsPoint = [](const Vec3& p) {
        return std::abs(p.x) <= kLargestSize && std::abs(p.y) <= kLargestSize && std::abs(p.z) <= kLargestSize;
    };
    if (!fits(d.halfExtents.x) || !fits(d.halfExtents.y) || !fits(d.halfExtents.z)) return false;
    if (!fits(d.radius) || !fits(d.height)) return false;
    return std::all_of(d.points.begin(), d.points.end(), fitsPoint);
}
void HoldShape(ShapeDesc& d) {
    auto size = [](float& v) {
        Hold(v, kLargestSize);
        v = std::max(v, 0.0f);
    };
    size(d.halfExtents.x);
    size(d.halfExtents.y);
    size(d.halfExtents.z);
    size(d.radius);
    size(d.height);
    for (Vec3& p : d.points) Hold(p, kLargestSize);
}

}  // namespace

void World::Report(void* user, bool& reported, bool isBody, const char* what) {
    if (reported) return;
    reported = true;
    if (report_) report_(user, isBody, what);
}

Pose World::Checked(Collider* c, const Pose& p, const char* what) {
    Pose held = p;
    if (Hold(held)) Report(c->user, c->reportedBadInput, false, what);
    return held;
}

Pose World::Checked(Body* b, const Pose& p, const char* what) {
    Pose held = p;
    if (Hold(held)) Report(b->user, b->reportedBadInput, true, what);
    return held;
}

Vec3 World::Checked(Body* b, const Vec3& v, const char* what) {
    Vec3 held = v;
    if (Hold(held, kStrongest)) Report(b->user, b->reportedBadInput, true, what);
    return held;
}

BodyParams World::Checked(Body* b, const BodyParams& p) {
    BodyParams held = p;
    bool bad = false;
    if (!(held.mass >= kLightest && held.mass <= kHeaviest)) {
        held.mass = held.mass > kHeaviest ? kHeaviest : kLightest;
        // A mass below the floor is the floor, as always; only NaN or a huge one is news.
        bad = !(p.mass <= kHeaviest);
    }
    for (float* drag : {&held.drag, &held.angularDrag})
        if (!(*drag >= 0 && *drag <= kStrongest)) {
            bad = bad || !(*drag <= kStrongest);
            *drag = *drag > kStrongest ? kStrongest : 0.0f;
        }
    if (bad) Report(b->user, b->reportedBadInput, true, "a mass or drag that is not a finite number in range");
    return held;
}

World::World() {
    // Bullet's recycled heap is in place before any world exists.
    [[maybe_unused]] static const bool pooled = BulletMemoryPooled();
    // Bullet's default pools hold 4096 contact manifolds and 4096 pair
    // algorithms (about 4 MB, every page written as the pools are linked up:
    // some 2 ms of each start). The levels' busiest moment keeps about 260
    // manifolds; past the pools Bullet takes blocks from its heap as usual.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static scenery and triggers sleep; their boxes are updated when they move.
    world_->setForceUpdateAllAabbs(false);
    pairFilter_ = std::make_unique<SimPairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
    emptyBodyShape_ = std::make_unique<btSphereShape>(0.05f);
    querySphere_ = std::make_unique<btSphereShape>(1.0f);
    queryObject_ = std::make_unique<btCollisionObject>();
    queryObject_->setCollisionShape(querySphere_.get());
    noPairs_ = std::make_unique<NoPairs>();
}

World::~World() {
    for (auto& b : bodies_) RemoveBodyFromWorld(b.get());
    for (auto& c : colliders_) RemoveStandalone(c.get());
}

btCollisionWorld& World::TriggerTree(int layer) {
    TriggerLayer& t = triggerTrees_[static_cast<size_t>(layer & 31)];
    if (!t.world) {
        t.broadphase = std::make_unique<btDbvtBroadphase>();
        // No pair search when a proxy is made or moved (the world is never
        // stepped, so no deferred one either).
        t.broadphase->m_deferedcollide = true;
        t.broadphase->getOverlappingPairCache()->setOverlapFilterCallback(noPairs_.get());
        t.world = std::make_unique<btCollisionWorld>(dispatcher_.get(), t.broadphase.get(), config_.get());
        t.world->setForceUpdateAllAabbs(false);
    }
    return *t.world;
}

int World::simulatedProxyCount() const { return world_->getNumCollisionObjects(); }

int World::triggerProxyCount() const {
    int n = 0;
    for (const TriggerLayer& t : triggerTrees_) n += t.proxies;
    return n;
}

bool World::Extent(Vec3& min, Vec3& max) const {
    bool any = false;
    auto take = [&](const btCollisionWorld& w) {
        if (w.getNumCollisionObjects() == 0) return;
        btVector3 mn, mx;
        w.getBroadphase()->getBroadphaseAabb(mn, mx);
        min = any ? glm::min(min, FromBt(mn)) : FromBt(mn);
        max = any ? glm::max(max, FromBt(mx)) : FromBt(mx);
        any = true;
    };
    take(*world_);
    for (const TriggerLayer& t : triggerTrees_)
        if (t.world) take(*t.world);
    return any;
}

Vec3 World::gravity() const { return gravity_; }

void World::SetGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (auto& b : bodies_) ApplyParams(b.get());
}

// ---------------------------------------------------------------------------
// Colliders

Collider* World::CreateCollider(void* user) {
    auto c = std::make_unique<Collider>();
    c->user = user;
    c->index = colliders_.size();
    colliders_.push_back(std::move(c));
    return colliders_.back().get();
}

void World::DestroyCollider(Collider* c) {
    if (!c) return;
    Unplace(c);
    // Swap-remove by the kept index.
    size_t i = c->index;
    if (i >= colliders_.size() || colliders_[i].get() != c) return;
    std::swap(colliders_[i], colliders_.back());
    colliders_[i]->index = i;
    colliders_.pop_back();
}

void World::SetShape(Collider* c, const ShapeDesc& given) {
    ShapeDesc held;
    bool inRange = ShapeInRange(given);
    if (!inRange) {
        held = given;
        HoldShape(held);
        Report(c->user, c->reportedBadInput, false, "a size that is not a finite number in range");
    }
    const ShapeDesc& desc = inRange ? given : held;
    switch (c->place) {
        case Collider::Place::None:
            BuildShape(*c, desc);
            break;
        case Collider::Place::Static:
        case Collider::Place::Follower:
            RemoveStandalone(c);
            BuildShape(*c, desc);
            AddStandalone(c, c->worldPose);
            break;
        case Collider::Place::Child: {
            Body* b = c->body;
            if (b->compound && c->shape) b->compound->removeChildShape(c->shape.get());
            BuildShape(*c, desc);
            MarkDirty(b);
            break;
        }
    }
}

void World::PlaceStatic(Collider* c, bool trigger, const Pose& given) {
    Pose world = Checked(c, given, "a position or rotation that is not a finite number in range");
    Unplace(c);
    c->trigger = trigger;
    c->place = Collider::Place::Static;
    AddStandalone(c, world);
}

void World::PlaceInBody(Collider* c, Body* b, bool trigger, const Pose& givenLocal, const Pose& givenWorld) {
    Pose local = Checked(c, givenLocal, "a position or rotation that is not a finite number in range");
    Pose world = Checked(c, givenWorld, "a position or rotation that is not a finite number in range");
    Unplace(c);
    c->trigger = trigger;
    c->body = b;
    c->local = local;
    if (trigger) {
        c->place = Collider::Place::Follower;
        b->followers.push_back(c);
        AddStandalone(c, world);
    } else {
        c->place = Collider::Place::Child;
        b->solids.push_back(c);
        MarkDirty(b);
    }
}

void World::Unplace(Collider* c) {
    switch (c->place) {
        case Collider::Place::None:
            return;
        case Collider::Place::Static:
            RemoveStandalone(c);
            break;
        case Collider::Place::Follower:
            RemoveStandalone(c);
            if (c->body) {
                auto& f = c->body->followers;
                if (auto it = std::find(f.begin(), f.end(), c); it != f.end()) {
                    *it = f.back();
                    f.pop_back();
                }
            }
            break;
        case Collider::Place::Child:
            DetachFromBody(c);
            break;
    }
    c->place = Collider::Place::None;
    c->body = nullptr;
    c->childIndex = -1;
}

void World::DetachFromBody(Collider* c) {
    Body* b = c->body;
    // The compound lets go of the shape at once, so the collider may be
    // deleted before the body is rebuilt.
    if (b->compound && c->shape) b->compound->removeChildShape(c->shape.get());
    auto it = std::find(b->solids.begin(), b->solids.end(), c);
    if (it != b->solids.end()) b->solids.erase(it);
    MarkDirty(b);
}

void World::AddStandalone(Collider* c, const Pose& world) {
    c->worldPose = world;
    if (!c->shape) return;  // empty geometry: placed, but nothing to meet
    if (!c->object) {
        c->object = std::make_unique<btCollisionObject>();
        c->object->setUserPointer(c);
        c->object->setUserIndex(kKindCollider);
    }
    btCollisionObject& o = *c->object;
    o.setCollisionShape(c->shape.get());
    int flags = o.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= c->place == Collider::Place::Follower ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                   : btCollisionObject::CF_STATIC_OBJECT;
    if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setUserIndex2(c->trigger ? kFlagTrigger : 0);
    o.setWorldTransform(ToBt(world));
    btCollisionWorld& home = c->trigger ? TriggerTree(c->layer) : *world_;
    home.addCollisionObject(&o, GroupOf(c->layer), btBroadphaseProxy::AllFilter);
    // Bullet pads the broadphase box of every object it updates by its
    // contact threshold (2 cm), and so does every move here; a fresh object
    // gets its bare box. Pad it now, so a collider answers queries the same
    // whether it was placed where it stands or moved there (ray tests near
    // an edge depend on which objects the broadphase lets through).
    home.updateSingleAabb(&o);
    o.forceActivationState(ISLAND_SLEEPING);
    c->inWorld = true;
    c->home = &home;
    if (c->trigger) {
        ++triggerTrees_[static_cast<size_t>(c->layer & 31)].proxies;
        triggerLayers_ |= 1u << static_cast<unsigned>(c->layer & 31);
    }
}

void World::RemoveStandalone(Collider* c) {
    if (!c->inWorld) return;
    c->home->removeCollisionObject(c->object.get());
    if (c->home != world_.get())
        for (size_t l = 0; l < triggerTrees_.size(); ++l) {
            TriggerLayer& t = triggerTrees_[l];
            if (t.world.get() != c->home) continue;
            if (--t.proxies <= 0) triggerLayers_ &= ~(1u << l);
        }
    c->inWorld = false;
    c->home = nullptr;
}

void World::SetWorldPose(Collider* c, const Pose& given) {
    Pose world = Checked(c, given, "a position or rotation that is not a finite number in range");
    Vec3 moved = world.position - c->worldPose.position;
    c->worldPose = world;
    if (!c->inWorld) return;
    c->object->setWorldTransform(ToBt(world));
    if (c->home == world_.get())
        c->home->updateSingleAabb(c->object.get());
    else
        MoveTriggerProxy(c, moved);
}

// A trigger's box in its tree, padded ahead along its last move: a bullet
// moving a fixed step each frame is put back into the tree every few
// frames instead of every frame. The proxy keeps the exact box (with
// Bullet's contact threshold, as every object gets), which the trigger
// contacts test before the narrowphase; queries test the shape itself.
void World::MoveTriggerProxy(Collider* c, const Vec3& moved) {
    constexpr float kStepsAhead = 4;
    constexpr float kLongestStep = 2;  // metres; a longer move is a jump, padded for nothing
    btCollisionObject& o = *c->object;
    btVector3 mn, mx;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    mn -= threshold;
    mx += threshold;
    auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    proxy->m_aabbMin = mn;
    proxy->m_aabbMax = mx;
    auto& bp = static_cast<btDbvtBroadphase&>(*c->home->getBroadphase());
    // The trees are never stepped, so every proxy stays in the moving set.
    btDbvt& tree = bp.m_sets[0];
    btDbvtVolume box = btDbvtVolume::FromMM(mn, mx);
    btVector3 ahead = glm::length(moved) <= kLongestStep ? ToBt(moved * kStepsAhead) : btVector3(0, 0, 0);
    tree.update(proxy->leaf, box, ahead, 0);
}

void World::SetLocalPose(Collider* c, const Pose& given) {
    Pose local = Checked(c, given, "a position or rotation that is not a finite number in range");
    Body* b = c->body;
    if (!b || c->place != Collider::Place::Child) {
        c->local = local;
        return;
    }
    // Moving a body's object moves its own colliders along: nothing changed inside.
    constexpr float kSame = 1e-6f;
    if (glm::length(local.position - c->local.position) < kSame &&
        std::abs(glm::dot(local.rotation, c->local.rotation)) > 1 - kSame)
        return;
    c->local = local;
    if (b->shapeDirty || !b->compound || c->childIndex < 0) {
        MarkDirty(b);
        return;
    }
    Pose rel = Pose{-b->com, QuatIdentity()} * local;
    b->compound->updateChildTransform(c->childIndex, ToBt(rel), true);
    if (b->inWorld) world_->updateSingleAabb(b->rb.get());
}

int World::standaloneCount() const {
    int n = 0;
    for (auto& c : colliders_) n += c->inWorld ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// Bodies

Body* World::CreateBody(void* user, const BodyParams& givenParams, const Pose& givenPose) {
    auto b = std::make_unique<Body>();
    b->user = user;
    b->params = Checked(b.get(), givenParams);
    Pose objectPose = Checked(b.get(), givenPose, "a position or rotation that is not a finite number in range");
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, emptyBodyShape_.get(), btVector3(1, 1, 1));
    b->rb = std::make_unique<btRigidBody>(info);
    b->rb->setUserPointer(b.get());
    b->rb->setUserIndex(kKindBody);
    b->rb->setWorldTransform(ToBt(objectPose));
    b->rb->setInterpolationWorldTransform(ToBt(objectPose));
    // Bodies at rest fall asleep after Bullet's 2 s at these speeds (m/s, rad/s).
    b->rb->setSleepingThresholds(0.1f, 0.1f);
    Body* raw = b.get();
    raw->index = bodies_.size();
    bodies_.push_back(std::move(b));
    MarkDirty(raw);
    return raw;
}

void World::DestroyBody(Body* b, std::vector<Collider*>* detached) {
    if (!b) return;
    RemoveBodyFromWorld(b);
    // Unplacing takes a collider off the body's lists: walk a copy. The
    // triggers following it come from its own list, not a walk over every
    // collider.
    for (const std::vector<Collider*>* list : {&b->solids, &b->followers}) {
        destroyList_.assign(list->begin(), list->end());
        for (Collider* c : destroyList_) {
            Unplace(c);
            if (detached) detached->push_back(c);
        }
    }
    destroyList_.clear();
    auto d = std::find(dirtyBodies_.begin(), dirtyBodies_.end(), b);
    if (d != dirtyBodies_.end()) dirtyBodies_.erase(d);
    b->rb->setCollisionShape(emptyBodyShape_.get());
    size_t i = b->index;
    if (i >= bodies_.size() || bodies_[i].get() != b) return;
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
    bodies_.pop_back();
}

void World::MarkDirty(Body* b) {
    if (b->shapeDirty && std::find(dirtyBodies_.begin(), dirtyBodies_.end(), b) != dirtyBodies_.end()) return;
    b->shapeDirty = true;
    dirtyBodies_.push_back(b);
}

void World::Flush() {
    if (dirtyBodies_.empty()) return;
    for (size_t i = 0; i < dirtyBodies_.size(); ++i) RebuildBody(dirtyBodies_[i]);
    dirtyBodies_.clear();
}

// Shares the mass among the solid colliders by volume, finds the centre of
// mass and the inertia about it (parallel axes; the diagonal in the body's
// axes is kept), and rebuilds the compound around the centre of mass.
void World::RebuildBody(Body* b) {
    Pose objectPose = GetPose(b);
    bool wasInWorld = b->inWorld;
    if (wasInWorld) RemoveBodyFromWorld(b);

    std::vector<Collider*>& solids = rebuildSolids_;
    solids.clear();
    for (Collider* c : b->solids)
        if (c->shape) solids.push_back(c);

    float totalVolume = 0;
    for (Collider* c : solids) totalVolume += c->volume;
    auto share = [&](const Collider* c) {
        if (totalVolume > 0) return c->volume / totalVolume;
        return 1.0f / static_cast<float>(solids.size());
    };
    Vec3 com(0);
    for (Collider* c : solids) com += share(c) * (c->local.position + c->local.rotation * c->centroid);
    Mat3 tensor(0.0f);
    for (Collider* c : solids) {
        float m = share(c);
        Mat3 r = glm::mat3_cast(c->local.rotation);
        Mat3 own(0.0f);
        own[0][0] = c->unitInertia.x * m;
        own[1][1] = c->unitInertia.y * m;
        own[2][2] = c->unitInertia.z * m;
        Vec3 d = c->local.position + c->local.rotation * c->centroid - com;
        Mat3 shift = Mat3(glm::dot(d, d)) - glm::outerProduct(d, d);
        tensor += r * own * glm::transpose(r) + m * shift;
    }
    b->com = solids.empty() ? Vec3(0) : com;
    b->unitInertia =
        solids.empty() ? Vec3(0.1f) : glm::max(Vec3(tensor[0][0], tensor[1][1], tensor[2][2]), Vec3(1e-6f));

    btCollisionShape* shape = emptyBodyShape_.get();
    std::unique_ptr<btCompoundShape> compound;
    b->layerBits = 0;
    if (!solids.empty()) {
        compound = std::make_unique<btCompoundShape>(solids.size() > 4, static_cast<int>(solids.size()));
        for (size_t i = 0; i < solids.size(); ++i) {
            Collider* c = solids[i];
            c->childIndex = static_cast<int>(i);
            compound->addChildShape(ToBt(Pose{-b->com, QuatIdentity()} * c->local), c->shape.get());
            b->layerBits |= GroupOf(c->layer);
        }
        shape = compound.get();
    }
    // Colliders without geometry stay listed (they may get some later) but
    // after the ones in the compound, so child index i is solids[i].
    for (Collider* c : b->solids)
        if (!c->shape) {
            c->childIndex = -1;
            solids.push_back(c);
        }
    b->solids.swap(solids);  // the old list's room is kept for the next rebuild
    b->rb->setCollisionShape(shape);
    b->compound = std::move(compound);
    b->rb->setUserIndex2(b->compound ? 0 : kFlagEmpty);
    b->shapeDirty = false;

    btTransform t = ToBt(objectPose * Pose{b->com, QuatIdentity()});
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    (void)wasInWorld;  // a rebuilt body always goes (back) into the world
    AddBodyToWorld(b);
    // Queries drop objects by their broadphase group: keep it the bits of the children.
    if (btBroadphaseProxy* proxy = b->rb->getBroadphaseHandle(); proxy && b->inWorld)
        proxy->m_collisionFilterGroup = b->layerBits ? b->layerBits : 1;
}

void World::AddBodyToWorld(Body* b) {
    if (b->inWorld) return;
    if (b->params.kinematic && !b->compound) {
        // Nothing to push and nothing to meet: the simulation need not know it.
        ApplyParams(b);
        return;
    }
    int group = b->layerBits ? b->layerBits : 1;
    world_->addRigidBody(b->rb.get(), group, btBroadphaseProxy::AllFilter);
    b->inWorld = true;
    ApplyParams(b);  // addRigidBody resets gravity and activation
}

void World::RemoveBodyFromWorld(Body* b) {
    if (!b->inWorld) return;
    world_->removeRigidBody(b->rb.get());
    b->inWorld = false;
}

void World::SetParams(Body* b, const BodyParams& given) {
    BodyParams p = Checked(b, given);
    bool kinematicChanged = p.kinematic != b->params.kinematic;
    b->params = p;
    // A built body out of the world (kinematic with nothing solid) may have to join it now.
    if (kinematicChanged && (b->inWorld || !b->shapeDirty)) {
        // Bullet sorts bodies into static and moving lists when they are added.
        RemoveBodyFromWorld(b);
        ApplyParams(b);
        if (!p.kinematic) {
            b->rb->setLinearVelocity(btVector3(0, 0, 0));
            b->rb->setAngularVelocity(btVector3(0, 0, 0));
        }
        AddBodyToWorld(b);
    } else {
        ApplyParams(b);
    }
}

void World::ApplyParams(Body* b) {
    btRigidBody& rb = *b->rb;
    const BodyParams& p = b->params;
    int flags = rb.getCollisionFlags();
    if (p.kinematic) {
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        float mass = std::max(p.mass, 1e-7f);
        rb.setMassProps(mass, ToBt(b->unitInertia * mass));
        if (rb.getActivationState() == DISABLE_DEACTIVATION || rb.getActivationState() == ISLAND_SLEEPING) {
            rb.forceActivationState(ACTIVE_TAG);
            rb.setDeactivationTime(0);
        }
    }
    rb.updateInertiaTensor();
    if (p.useGravity && !p.kinematic) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(ToBt(gravity_));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    rb.setDamping(DampingFor(p.drag, stepDt_), DampingFor(p.angularDrag, stepDt_));
    auto free = [&](RigidbodyConstraints f) { return HasFlag(p.constraints, f) ? 0.0f : 1.0f; };
    rb.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                 free(RigidbodyConstraints::FreezePositionY),
                                 free(RigidbodyConstraints::FreezePositionZ)));
    rb.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                  free(RigidbodyConstraints::FreezeRotationY),
                                  free(RigidbodyConstraints::FreezeRotationZ)));
    // Motion already under way along a frozen axis stops too.
    rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
}

Pose World::GetPose(const Body* b) const {
    Pose p = FromBt(b->rb->getWorldTransform());
    return p * Pose{-b->com, QuatIdentity()};
}

Vec3 World::WorldCenterOfMass(const Body* b) const { return FromBt(b->rb->getCenterOfMassPosition()); }

void World::SetPose(Body* b, const Pose& given) {
    Pose objectPose = Checked(b, given, "a position or rotation that is not a finite number in range");
    btTransform t = ToBt(objectPose * Pose{b->com, QuatIdentity()});
    btRigidBody& rb = *b->rb;
    rb.setWorldTransform(t);
    // A kinematic body keeps its previous pose for the step, which turns
    // the move into a velocity that pushes what it meets.
    if (!b->params.kinematic) {
        rb.setInterpolationWorldTransform(t);
        rb.activate(true);
    }
    if (b->inWorld) world_->updateSingleAabb(&rb);
}

Vec3 World::Velocity(const Body* b) const { return FromBt(b->rb->getLinearVelocity()); }
Vec3 World::AngularVelocity(const Body* b) const { return FromBt(b->rb->getAngularVelocity()); }

void World::SetVelocity(Body* b, const Vec3& given) {
    if (b->params.kinematic) return;
    Vec3 v = Checked(b, given, "a velocity that is not a finite number in range");
    b->rb->setLinearVelocity(ToBt(v) * b->rb->getLinearFactor());
    b->rb->activate(true);
}

void World::SetAngularVelocity(Body* b, const Vec3& given) {
    if (b->params.kinematic) return;
    Vec3 w = Checked(b, given, "a velocity that is not a finite number in range");
    b->rb->setAngularVelocity(ToBt(w) * b->rb->getAngularFactor());
    b->rb->activate(true);
}

void World::AddForce(Body* b, const Vec3& given, ForceMode mode) {
    if (b->params.kinematic) return;
    Vec3 f = Checked(b, given, "a force that is not a finite number in range");
    btRigidBody& rb = *b->rb;
    float mass = std::max(b->params.mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            rb.applyCentralForce(ToBt(f * mass));
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            rb.applyCentralImpulse(ToBt(f * mass));
            break;
    }
    rb.activate(true);
}

void World::AddForceAtPosition(Body* b, const Vec3& given, const Vec3& worldPoint, ForceMode mode) {
    if (b->params.kinematic) return;
    Vec3 f = Checked(b, given, "a force that is not a finite number in range");
    btRigidBody& rb = *b->rb;
    float mass = std::max(b->params.mass, 1e-7f);
    Vec3 at = worldPoint;
    Hold(at, kReach);
    btVector3 rel = ToBt(at) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb.applyForce(ToBt(f), rel);
            break;
        case ForceMode::Acceleration:
            rb.applyForce(ToBt(f * mass), rel);
            break;
        case ForceMode::Impulse:
            rb.applyImpulse(ToBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            rb.applyImpulse(ToBt(f * mass), rel);
            break;
    }
    rb.activate(true);
}

void World::AddTorque(Body* b, const Vec3& given, ForceMode mode) {
    if (b->params.kinematic) return;
    Vec3 t = Checked(b, given, "a force that is not a finite number in range");
    btRigidBody& rb = *b->rb;
    auto inertiaWorld = [&](const Vec3& v) {
        // I_world * v with I_world = R diag(I) R^T.
        Quat r = FromBt(rb.getWorldTransform().getRotation());
        Vec3 local = glm::inverse(r) * v;
        Vec3 inertia = b->unitInertia * std::max(b->params.mass, 1e-7f);
        return r * (local * inertia);
    };
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(ToBt(t));
            break;
        case ForceMode::Acceleration:
            rb.applyTorque(ToBt(inertiaWorld(t)));
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(ToBt(t));
            break;
        case ForceMode::VelocityChange:
            rb.applyTorqueImpulse(ToBt(inertiaWorld(t)));
            break;
    }
    rb.activate(true);
}

bool World::IsSleeping(const Body* b) const { return b->rb->getActivationState() == ISLAND_SLEEPING; }

void World::Sleep(Body* b) {
    if (b->params.kinematic) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->forceActivationState(ISLAND_SLEEPING);
}

void World::WakeUp(Body* b) {
    if (!b->params.kinematic) b->rb->activate(true);
}

bool World::Moving(const Body* b) const { return b->inWorld && !b->params.kinematic && b->rb->isActive(); }

// Bullet's broadphase keeps two trees: objects that moved lately and still
// ones. Each step it moves every object that has not moved for two steps
// into the still tree, inserting them one at a time (newest first), and for
// a while afterwards reinserts 1% of that tree's leaves per step. Built so
// from a whole scene, the tree overlaps badly and stays so: the projectile
// storm's casts cost about four times as much after ten steps as in the tree
// the scenery was placed in. So the still tree is rebuilt top-down whenever
// it has grown by a tenth since its last rebuild; a few objects coming to
// rest are left to Bullet's insertion.
void World::RebuildStillTreeIfGrown() {
    btDbvt& still = broadphase_->m_sets[1];
    if (still.m_leaves < stillLeavesAtRebuild_) stillLeavesAtRebuild_ = still.m_leaves;
    if (still.m_leaves <= stillLeavesAtRebuild_ + stillLeavesAtRebuild_ / 10) return;
    still.optimizeTopDown();
    // Bullet's own improvement of the tree (reinserting leaves one by one)
    // would only undo the rebuild: nothing is left for it to do.
    broadphase_->m_fixedleft = 0;
    stillLeavesAtRebuild_ = still.m_leaves;
}

void World::Step(float dt) {
    if (dt != stepDt_) {
        stepDt_ = dt;
        for (auto& b : bodies_) ApplyParams(b.get());
    }
    Flush();
    // One internal step of exactly dt: no sub-stepping, no interpolation.
    world_->stepSimulation(dt, 0);
    RebuildStillTreeIfGrown();
    // The trigger trees are never stepped: keep them in shape as Bullet's
    // step keeps its own moving tree.
    for (TriggerLayer& t : triggerTrees_)
        if (t.proxies > 0) t.broadphase->m_sets[0].optimizeIncremental(1);
}

}  // namespace rs::phys
