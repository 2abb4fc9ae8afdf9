// engine/physics/physics_system.cpp
// Keeps the Bullet world in step with the scene.
//
// Every transform that carries a collider or a body has a node. The
// transform listener queues a node when its world placement changes; the
// queue is worked off before every physics step and every query (Sync), so
// something moved by its transform is found at its new place by the very
// next query. Changes made by the write-back of a dynamic body are told
// apart from the game's own: they move the trigger volumes and kinematic
// bodies under the body but leave its own compound alone.
//
// Colliders are placed lazily too: enabling one queues it, and Sync finds
// the body it belongs to (the nearest enabled Rigidbody on its object or a
// parent) once all components of a spawn have woken. Removal is immediate.
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/private/world.h"
#include "engine/physics/rigidbody.h"

namespace rs {

// A node is its transform's listener, so a move reaches it without a lookup.
struct PhysicsSystem::Node final : TransformListener {
    PhysicsSystem* system = nullptr;
    Transform* transform = nullptr;
    Rigidbody* body = nullptr;
    std::vector<Collider*> colliders;
    // True while the node sits in State::dirty, so it is listed there at most once and ReleaseNode
    // knows when the list must be searched.
    bool queued = false;
    bool external = false;  // moved by the game
    bool byWrite = false;   // moved by the write-back of a body

    void OnTransformChanged(Transform&) override { system->NodeMoved(*this); }
    void OnLayerChanged(Transform&) override { system->NodeLayerChanged(*this); }
};

namespace {

// Holds Refs rather than plain pointers because a callback run for one event can destroy a
// collider named by a later one. Triggers tests them again before it delivers.
struct TriggerEvent {
    Ref<Collider> a;
    Ref<Collider> b;
    bool enter;
};

// A destroy on a parent counts for the objects below it, so the whole chain up to the root is
// checked.
bool PendingDestroy(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().destroyPending()) return true;
    return false;
}

// Scale is left out on purpose: a pose is position and rotation, and scale goes into the built
// shape instead (see PlaceCollider).
phys::Pose ObjectPose(const Transform& t) { return {t.position(), t.rotation()}; }

// Number of ancestors, 0 for a root. PhysicsStep sorts bodies by it so that parents are written
// back before their children.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

// One trigger callback on every component of an object, inside the
// engine's failure boundary.
void Deliver(GameObject& go, Collider& other, bool enter) {
    Ref<GameObject> alive(&go);
    Ref<Collider> otherAlive(&other);
    for (size_t i = 0; i < go.components().size(); ++i) {
        if (!alive || !otherAlive || !go.activeInHierarchy()) return;
        Component* c = go.components()[i].get();
        if (c == &go.transform()) continue;
        Engine::Guard(enter ? "OnTriggerEnter" : "OnTriggerExit", c, [c, &other, enter] {
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        });
    }
}

}  // namespace

struct PhysicsSystem::State {
    phys::World world;
    std::unordered_map<const Transform*, Node> nodes;
    std::vector<Node*> dirty;
    std::vector<Collider*> pending;
    std::vector<Rigidbody*> bodies;
    std::vector<Rigidbody*> withVelocity;  // new bodies given a velocity before they joined
    std::vector<phys::Collider*> detached;  // RemoveBody's colliders taken off a body (room kept)
    bool bodiesUnsorted = false;
    bool writing = false;
    uint32_t step = 0;
    int colliders = 0;
    std::vector<phys::TriggerPair> pairs, current;
    std::vector<TriggerEvent> events;
};

namespace {
// Trigger contacts a frame holds without growing its lists.
constexpr size_t kTriggerPairsAhead = 256;

}  // namespace

namespace {
// One error line per collider or body that handed the world a value it had
// to hold within its limits (a file's huge position, a scale that overflowed).
void ReportBadInput(void* user, bool isBody, const char* what) {
    const Component* c = isBody ? static_cast<const Component*>(static_cast<Rigidbody*>(user))
                                : static_cast<const Component*>(static_cast<Collider*>(user));
    Log::Error(std::string("physics: ") + (isBody ? "Rigidbody" : "collider") + " on '" + c->gameObject().Path() +
               "' got " + what + "; held at the nearest limit");
}
}  // namespace

PhysicsSystem::PhysicsSystem() : s_(std::make_unique<State>()) {
    s_->world.SetBadInputReport(&ReportBadInput);
    Reserve();
}

// Called for each new State, from the constructor and from Shutdown, because a fresh State starts
// with lists that have no capacity.
void PhysicsSystem::Reserve() {
    s_->pairs.reserve(kTriggerPairsAhead);
    s_->current.reserve(kTriggerPairsAhead);
    s_->events.reserve(kTriggerPairsAhead);
}

PhysicsSystem::~PhysicsSystem() {
    // The listeners are the nodes themselves, which are freed with the State, so the transforms
    // must let go of them first.
    for (auto& [t, n] : s_->nodes) n.transform->SetListener(nullptr);
}


phys::World& PhysicsSystem::world() { return s_->world; }
int PhysicsSystem::bodyCount() const { return static_cast<int>(s_->bodies.size()); }
int PhysicsSystem::colliderCount() const { return s_->colliders; }
Vec3 PhysicsSystem::gravity() const { return s_->world.gravity(); }
void PhysicsSystem::SetGravity(const Vec3& g) { s_->world.SetGravity(g); }

void PhysicsSystem::Shutdown() {
    // The scene is gone by now; anything left is let go without callbacks.
    for (auto& [t, n] : s_->nodes) {
        // Transforms, colliders and bodies all point into the State that is replaced below, so
        // each link is cut before it goes.
        n.transform->SetListener(nullptr);
        for (Collider* c : n.colliders) {
            c->system_ = nullptr;
            c->slot_ = nullptr;
            c->owner_ = nullptr;
        }
        if (n.body) {
            n.body->system_ = nullptr;
            n.body->slot_ = nullptr;
        }
    }
    s_ = std::make_unique<State>();
    Reserve();
}

void PhysicsSystem::ObjectDestroyPending(GameObject& object) { MarkDestroying(object.transform()); }

void PhysicsSystem::MarkDestroying(const Transform& t) {
    if (Node* n = FindNode(&t))
        for (Collider* c : n->colliders)
            if (c->slot_) c->slot_->destroying = true;
    for (const Transform* child : t.children()) MarkDestroying(*child);
}

// ---------------------------------------------------------------------------
// Nodes and the transform listener

PhysicsSystem::Node& PhysicsSystem::NodeFor(Transform& t) {
    // A transform has one node, shared by its body and its colliders; a second component on the
    // same object gets the existing one.
    auto [it, inserted] = s_->nodes.try_emplace(&t);
    if (inserted) {
        it->second.system = this;
        it->second.transform = &t;
        t.SetListener(&it->second);
        t.localToWorldMatrix();  // clean, so the next change is heard
    }
    return it->second;
}

PhysicsSystem::Node* PhysicsSystem::FindNode(const Transform* t) const {
    auto it = s_->nodes.find(t);
    return it == s_->nodes.end() ? nullptr : &it->second;
}

void PhysicsSystem::ReleaseNode(Transform& t) {
    auto it = s_->nodes.find(&t);
    if (it == s_->nodes.end()) return;
    Node& n = it->second;
    // The node stays while a body or a collider still uses it. Callers therefore take their own
    // entry out first, or the node would be kept.
    if (n.body || !n.colliders.empty()) return;
    // dirty holds plain pointers, so a queued node has to leave it before the map frees the node.
    if (n.queued) {
        auto d = std::find(s_->dirty.begin(), s_->dirty.end(), &n);
        if (d != s_->dirty.end()) s_->dirty.erase(d);
    }
    t.SetListener(nullptr);
    s_->nodes.erase(it);
}

void PhysicsSystem::NodeMoved(Node& n) {
    // Both flags can be set before the node is worked off. ProcessDirty then lets the game's move
    // win over the write-back.
    if (s_->writing)
        n.byWrite = true;
    else
        n.external = true;
    if (!n.queued) {
        n.queued = true;
        s_->dirty.push_back(&n);
    }
}

void PhysicsSystem::NodeLayerChanged(Node& n) {
    // Placed again: a trigger moves to the tree of its new layer.
    for (Collider* c : n.colliders) QueueCollider(*c, false);
}

// ---------------------------------------------------------------------------
// Colliders

void PhysicsSystem::AddCollider(Collider& c) {
    c.system_ = this;
    c.slot_ = s_->world.CreateCollider(&c);
    c.slot_->layer = c.gameObject().layer();
    c.slot_->destroying = PendingDestroy(c.gameObject());
    c.owner_ = nullptr;
    NodeFor(c.transform()).colliders.push_back(&c);
    ++s_->colliders;
    QueueCollider(c, true);
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    State& s = *s_;
    // A collider that leaves the world leaves its trigger contacts silently.
    phys::Collider* slot = c.slot_;
    // pairs refers to colliders by slot, and Triggers would follow a stale one to its user
    // pointer, so the entries go before the slot is destroyed.
    std::erase_if(s.pairs,
                  [slot](const phys::TriggerPair& p) { return p.trigger == slot || p.other == slot; });
    s.world.DestroyCollider(slot);
    c.slot_ = nullptr;
    c.owner_ = nullptr;
    --s.colliders;
    if (c.queued_) {
        c.queued_ = false;
        auto it = std::find(s.pending.begin(), s.pending.end(), &c);
        if (it != s.pending.end()) s.pending.erase(it);
    }
    if (Node* n = FindNode(&c.transform())) {
        std::erase(n->colliders, &c);
        ReleaseNode(c.transform());
    }
}

void PhysicsSystem::QueueCollider(Collider& c, bool reshape) {
    // The wish for a new shape sticks: a later call with reshape false does not cancel it.
    // PlaceCollider clears it once the shape is built.
    if (reshape) c.reshape_ = true;
    if (c.queued_) return;
    c.queued_ = true;
    s_->pending.push_back(&c);
}

Rigidbody* PhysicsSystem::FindOwner(const Collider& c) const {
    return FindOwnerFrom(FindNode(&c.transform()), c);
}

Rigidbody* PhysicsSystem::FindOwnerFrom(const Node* own, const Collider& c) const {
    // A body counts only once it has a slot in the world. One on the collider's own object wins
    // over any parent's; with none found the result is null and the collider is placed as static.
    if (own && own->body && own->body->slot_) return own->body;
    for (const Transform* t = c.transform().parent(); t; t = t->parent()) {
        Node* n = FindNode(t);
        if (n && n->body && n->body->slot_) return n->body;
    }
    return nullptr;
}

void PhysicsSystem::PlaceCollider(Collider& c) {
    phys::World& w = s_->world;
    Rigidbody* owner = FindOwner(c);
    // RequeueSubtree queues freely and relies on this test: a collider whose owner, trigger state,
    // layer and shape are unchanged costs no more than the comparison.
    bool placed = c.slot_->place != phys::Collider::Place::None;
    if (placed && !c.reshape_ && owner == c.owner_ && c.placedAsTrigger_ == c.isTrigger_ &&
        c.slot_->layer == c.gameObject().layer())
        return;

    Transform& t = c.transform();
    if (c.reshape_) {
        // Taken out of the world before its shape is replaced; one of the two placing calls below
        // puts it back.
        w.Unplace(c.slot_);
        phys::ShapeDesc desc;
        Vec3 scale = t.lossyScale();
        // The last argument is true only under a dynamic body. Static colliders and those of
        // kinematic bodies count as not moved by the simulation.
        c.DescribeShape(desc, scale, owner && !owner->isKinematic());
        // Remembered so that ProcessDirty can tell a change of scale, which needs a new shape,
        // from a plain move.
        c.builtScale_ = scale;
        w.SetShape(c.slot_, desc);
        c.reshape_ = false;
    }
    c.slot_->layer = c.gameObject().layer();
    // The centre goes through the full transform, scale included, so an offset centre moves
    // outwards as the object grows.
    phys::Pose pose{t.TransformPoint(c.center_), t.rotation()};
    if (owner) {
        // The collider's pose as seen from the body. With an unrotated body at (10, 0, 0) and a
        // collider at (12, 1, 0), the local position is (2, 1, 0).
        phys::Pose local = phys::Inverse(ObjectPose(owner->transform())) * pose;
        w.PlaceInBody(c.slot_, owner->slot_, c.isTrigger_, local, pose);
    } else {
        w.PlaceStatic(c.slot_, c.isTrigger_, pose);
    }
    c.owner_ = owner;
    c.placedAsTrigger_ = c.isTrigger_;
}

void PhysicsSystem::RequeueSubtree(const Transform& t, bool onlyBodyKindDependent) {
    // Walks the whole subtree, past nested bodies too. Colliders below a nested body find the same
    // owner as before and fall out early in PlaceCollider.
    if (Node* n = FindNode(&t))
        for (Collider* c : n->colliders)
            if (!onlyBodyKindDependent || c->ShapeDependsOnBodyKind())
                QueueCollider(*c, c->ShapeDependsOnBodyKind());
    for (const Transform* child : t.children()) RequeueSubtree(*child, onlyBodyKindDependent);
}

// ---------------------------------------------------------------------------
// Bodies

void PhysicsSystem::AddBody(Rigidbody& r) {
    State& s = *s_;
    r.system_ = this;
    Node& n = NodeFor(r.transform());
    n.body = &r;
    r.slot_ = s.world.CreateBody(&r, r.Params(), ObjectPose(r.transform()));
    r.depth_ = Depth(r.transform());
    // Marks the body as up to date for this step, so a parent's write-back in the same step does
    // not make ProcessDirty write it back.
    r.writtenStep_ = s.step;
    s.bodies.push_back(&r);
    s.bodiesUnsorted = true;
    if (r.velocity_ != Vec3(0) || r.angularVelocity_ != Vec3(0)) s.withVelocity.push_back(&r);
    // The colliders below may belong to this body now.
    RequeueSubtree(r.transform(), false);
}

void PhysicsSystem::RemoveBody(Rigidbody& r) {
    State& s = *s_;
    if (!r.isKinematic_) {
        r.velocity_ = s.world.Velocity(r.slot_);
        r.angularVelocity_ = s.world.AngularVelocity(r.slot_);
    }
    std::vector<phys::Collider*>& detached = s.detached;
    detached.clear();
    s.world.DestroyBody(r.slot_, &detached);
    r.slot_ = nullptr;
    std::erase(s.bodies, &r);
    std::erase(s.withVelocity, &r);
    for (phys::Collider* pc : detached) {
        auto* c = static_cast<Collider*>(pc->user);
        c->owner_ = nullptr;
        QueueCollider(*c, c->ShapeDependsOnBodyKind());
    }
    if (Node* n = FindNode(&r.transform())) {
        n->body = nullptr;
        ReleaseNode(r.transform());
    }
}

void PhysicsSystem::BodyParamsChanged(Rigidbody& r, bool kindChanged) {
    s_->world.SetParams(r.slot_, r.Params());
    if (kindChanged) {
        // A concave mesh turns into its hull when the body starts moving, and back.
        RequeueSubtree(r.transform(), true);
        if (r.isKinematic_) s_->world.SetPose(r.slot_, ObjectPose(r.transform()));
    }
}

// ---------------------------------------------------------------------------
// Keeping up with the scene

void PhysicsSystem::Sync() {
    State& s = *s_;
    // Placing colliders can queue nodes and the reverse; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        if (s.dirty.empty() && s.pending.empty() && !s.world.pending() && s.withVelocity.empty()) return;
        // Moved nodes come first: a collider found there with a new owner or scale is queued and
        // placed in this same round.
        ProcessDirty();
        for (size_t i = 0; i < s.pending.size(); ++i) {
            Collider* c = s.pending[i];
            // Cleared before placing, so a collider queued again in the meantime is appended
            // rather than dropped. The indexed loop reaches such entries too.
            c->queued_ = false;
            PlaceCollider(*c);
        }
        s.pending.clear();
        s.world.Flush();
        // Set only after Flush, when the new bodies have joined the world.
        for (Rigidbody* r : s.withVelocity) {
            s.world.SetVelocity(r->slot_, r->velocity_);
            s.world.SetAngularVelocity(r->slot_, r->angularVelocity_);
        }
        s.withVelocity.clear();
    }
}

void PhysicsSystem::ProcessDirty() {
    State& s = *s_;
    phys::World& w = s.world;
    // Indexed: write-backs below may queue more nodes.
    for (size_t i = 0; i < s.dirty.size(); ++i) {
        Node& n = *s.dirty[i];
        bool external = n.external, byWrite = n.byWrite;
        n.queued = n.external = n.byWrite = false;
        Transform& t = *n.transform;

        if (Rigidbody* r = n.body; r && r->slot_) {
            if (external) {
                w.SetPose(r->slot_, ObjectPose(t));
                int d = Depth(t);
                if (d != r->depth_) {
                    r->depth_ = d;
                    s.bodiesUnsorted = true;
                }
            } else if (byWrite) {
                if (r->isKinematic_) w.SetPose(r->slot_, ObjectPose(t));
                // A dynamic body carried along by its parent's write-back
                // goes back to where the simulation has it.
                else if (r->writtenStep_ != s.step)
                    WriteBack(*r);
            }
        }
        for (Collider* c : n.colliders) {
            if (!c->slot_ || c->queued_) continue;
            bool follower = c->owner_ && c->placedAsTrigger_;
            if (external) {
                // Moved by the game, maybe to another parent: under a dying one or away from it.
                c->slot_->destroying = PendingDestroy(c->gameObject());
                Vec3 scale = t.lossyScale();
                if (FindOwnerFrom(&n, *c) != c->owner_ || scale != c->builtScale_) {
                    QueueCollider(*c, scale != c->builtScale_);
                    continue;
                }
                phys::Pose pose{t.TransformPoint(c->center_), t.rotation()};
                if (c->owner_ && !follower)
                    w.SetLocalPose(c->slot_, phys::Inverse(ObjectPose(c->owner_->transform())) * pose);
                else
                    w.SetWorldPose(c->slot_, pose);
            } else if (byWrite && follower) {
                w.SetWorldPose(c->slot_, {t.TransformPoint(c->center_), t.rotation()});
            }
        }
        t.localToWorldMatrix();  // clean, so the next change is heard
    }
    s.dirty.clear();
}

void PhysicsSystem::WriteBack(Rigidbody& r) {
    phys::Pose p = s_->world.GetPose(r.slot_);
    r.writtenStep_ = s_->step;
    // The listeners run inside the call that moves the transform, so the flag covers just that
    // call. Left on, it would make the game's next move look like a write-back.
    s_->writing = true;
    r.transform().SetPositionAndRotation(p.position, p.rotation);
    s_->writing = false;
}

void PhysicsSystem::PhysicsStep(float dt) {
    State& s = *s_;
    // Raised before the first Sync, so no writtenStep_ from an earlier step can match during this
    // one.
    ++s.step;
    Sync();
    s.world.Step(dt);
    if (s.bodiesUnsorted) {
        // A parent's write-back carries its children along. Written after it, a child ends where
        // the simulation has it; written before, it would be dragged off again.
        std::sort(s.bodies.begin(), s.bodies.end(),
                  [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
        s.bodiesUnsorted = false;
    }
    // A resting body is skipped. If its parent's write-back moves it all the same, ProcessDirty
    // puts it back.
    for (Rigidbody* r : s.bodies)
        if (s.world.Moving(r->slot_)) WriteBack(*r);
    // The write-backs moved triggers and kinematic bodies under the bodies; they must be at their
    // new places before contacts are gathered.
    Sync();
    Triggers();
}

// ---------------------------------------------------------------------------
// Trigger contacts

void PhysicsSystem::Triggers() {
    State& s = *s_;
    phys::Filter filter{Layers::AllLayers, true};
    s.current.clear();
    s.world.TriggerContacts(filter, s.current);
    auto less = [](const phys::TriggerPair& a, const phys::TriggerPair& b) {
        return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
    };
    std::sort(s.current.begin(), s.current.end(), less);
    s.current.erase(std::unique(s.current.begin(), s.current.end()), s.current.end());

    s.events.clear();
    auto user = [](phys::Collider* c) { return static_cast<Collider*>(c->user); };
    size_t i = 0, j = 0;
    while (i < s.current.size() || j < s.pairs.size()) {
        if (j == s.pairs.size() || (i < s.current.size() && less(s.current[i], s.pairs[j]))) {
            s.events.push_back({user(s.current[i].trigger), user(s.current[i].other), true});
            ++i;
        } else if (i == s.current.size() || less(s.pairs[j], s.current[i])) {
            Collider* a = user(s.pairs[j].trigger);
            Collider* b = user(s.pairs[j].other);
            // Leaving because of a destroy is not a leave.
            if (!s.pairs[j].trigger->destroying && !s.pairs[j].other->destroying)
                s.events.push_back({a, b, false});
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    s.pairs.swap(s.current);

    for (size_t k = 0; k < s.events.size(); ++k) {
        TriggerEvent& e = s.events[k];
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        Deliver(a->gameObject(), *b, e.enter);
        if (Rigidbody* ra = a->owner_; ra && &ra->gameObject() != &a->gameObject() && e.b)
            Deliver(ra->gameObject(), *b, e.enter);
        if (!e.a || !e.b) continue;
        Deliver(b->gameObject(), *a, e.enter);
        if (Rigidbody* rb = b->owner_; rb && &rb->gameObject() != &b->gameObject() && e.a)
            Deliver(rb->gameObject(), *a, e.enter);
    }
    s.events.clear();
}

// ---------------------------------------------------------------------------
// Queries

bool PhysicsSystem::Cast(const Vec3& from, const Vec3& to, RaycastHit& hit, int layerMask, bool hitTriggers,
                         RayTestPrecision precision) {
    Sync();
    phys::RayHit h;
    if (!s_->world.RayCast(from, to, phys::Filter{layerMask, hitTriggers}, precision, h))
        return false;
    auto* c = static_cast<Collider*>(h.collider->user);
    hit.collider = c;
    hit.rigidbody = c->owner_;
    hit.transform = c->owner_ ? &c->owner_->transform() : &c->transform();
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = glm::length(to - from) * h.fraction;
    return true;
}

void PhysicsSystem::Overlap(const Vec3& center, float radius, int layerMask, bool hitTriggers,
                            const std::function<bool(Collider&)>& out) {
    Sync();
    s_->world.OverlapSphere(center, radius, phys::Filter{layerMask, hitTriggers},
                            [&](phys::Collider* c) { return out(*static_cast<Collider*>(c->user)); });
}

int PhysicsSystem::OverlapInto(const Vec3& center, float radius, int layerMask, bool hitTriggers,
                               Collider** out, int capacity) {
    if (capacity <= 0) return 0;
    Sync();
    int n = 0;
    s_->world.OverlapSphere(center, radius, phys::Filter{layerMask, hitTriggers}, [&](phys::Collider* c) {
        out[n++] = static_cast<Collider*>(c->user);
        return n < capacity;
    });
    return n;
}

float PhysicsSystem::Reach(const Vec3& p) {
    Sync();
    Vec3 lo(0), hi(0);
    s_->world.Extent(lo, hi);
    // Takes the farther side of the world's box on each axis, which gives its farthest corner. For
    // p at the origin, lo (-5, 0, 0) and hi (3, 4, 0), far is (5, 4, 0), about 6.4 long, and the
    // result is about 7.4.
    Vec3 far = glm::max(glm::abs(p - lo), glm::abs(hi - p));
    return glm::length(far) + 1.0f;
}

}  // namespace rs
