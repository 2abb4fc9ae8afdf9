// engine/core/scene.cpp
#include "engine/core/scene.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/trace.h"

namespace rs {

Scene::Scene(Engine& engine) : engine_(engine) {}

// Clears everything, persistent and detached objects included, in the destructor body, so the
// callbacks this triggers still find the scene's lists in place.
Scene::~Scene() { Clear(false); }

// The scene owns the object from here on, but it is not yet a root and has no scene. Its index in
// objects_ is stored so FreeObject can take it out without a search.
GameObject& Scene::NewObject(std::string name) {
    auto g = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *g;
    ref.storeIndex_ = objects_.size();
    objects_.push_back(std::move(g));
    return ref;
}

GameObject& Scene::CreateDetached(std::string name) { return NewObject(std::move(name)); }

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    GameObject& g = NewObject(std::move(name));
    Attach(g, parent, false);
    return g;
}

// The tree is linked first, then given its scene, and only then activated, so callbacks that run
// on waking see the final parent and scene.
void Scene::Attach(GameObject& root, Transform* parent, bool worldPositionStays) {
    if (parent) {
        root.transform().SetParent(parent, worldPositionStays);
        if (!parent->gameObject().scene()) return;  // under a detached tree: stays detached
        // SetParent may already have brought the tree into this scene; then there is nothing left
        // to do.
        if (root.scene() != this) {
            root.SetSceneRecursive(this);
            root.RecomputeActive();
        }
        return;
    }
    // A root has no parent, so an old link is cut before the object joins roots_.
    if (root.transform().parent()) root.transform().SetParent(nullptr, worldPositionStays);
    if (root.scene() != this) {
        AddRoot(root);
        root.SetSceneRecursive(this);
        root.RecomputeActive();
    }
}

void Scene::AddRoot(GameObject& g) {
    // Adding a root twice has no effect. The order of roots_ is also the order in which lookups
    // search.
    if (std::find(roots_.begin(), roots_.end(), &g) == roots_.end()) roots_.push_back(&g);
}

void Scene::RemoveRoot(GameObject& g) { roots_.erase(std::remove(roots_.begin(), roots_.end(), &g), roots_.end()); }

static GameObject* FindIn(GameObject& g, std::string_view name, bool activeOnly) {
    // With activeOnly, an inactive object ends the search for its whole subtree.
    if (activeOnly && !g.activeInHierarchy()) return nullptr;
    if (g.name() == name) return &g;
    for (Transform* c : g.transform().children())
        if (GameObject* f = FindIn(c->gameObject(), name, activeOnly)) return f;
    return nullptr;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* g = FindByPath(nameOrPath);
        // Only the first path match is tested for being active; if it is inactive the result is
        // null.
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    for (GameObject* r : roots_)
        if (GameObject* f = FindIn(*r, nameOrPath, true)) return f;
    return nullptr;
}

GameObject* Scene::FindByPath(std::string_view path) const {
    // For "/A/B/C" the leading slash goes, first becomes "A", and "B/C" is handed to
    // Transform::Find. Without a slash, substr takes the whole text as the root's name.
    if (!path.empty() && path[0] == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        // A root with the right name but without the rest of the path does not end the search; a
        // later root of the same name may still match.
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    struct W {
        static void Run(GameObject& g, std::string_view tag, std::vector<GameObject*>& out) {
            if (!g.activeInHierarchy()) return;
            if (g.tag() == tag) out.push_back(&g);
            for (Transform* c : g.transform().children()) Run(c->gameObject(), tag, out);
        }
    };
    for (GameObject* r : roots_) W::Run(*r, tag, out);
    return out;
}

GameObject& Scene::CopyDetached(const GameObject& original, Transform* parent) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<Component*> copies;
    struct Copier {
        Scene& scene;
        std::unordered_map<const Object*, Object*>& map;
        std::vector<Component*>& copies;
        GameObject& Run(const GameObject& src) {
            GameObject& dst = scene.NewObject(src.name());
            dst.tag_ = src.tag_;
            dst.layer_ = src.layer_;
            dst.activeSelf_ = src.activeSelf_;
            Transform& dt = dst.transform();
            const Transform& st = src.transform();
            dt.localPosition_ = st.localPosition_;
            dt.localRotation_ = st.localRotation_;
            dt.localScale_ = st.localScale_;
            map[&src] = &dst;
            map[&st] = &dt;
            for (auto& c : src.components_) {
                if (c.get() == src.transform_) continue;
                if (!c->type_ || !c->type_->addTo) {
                    Log::Error("cannot copy an unregistered component on '" + src.Path() + "'");
                    continue;
                }
                Component& copy = c->type_->addTo(dst);
                copy.enabled_ = c->enabled_;
                for (auto& f : c->type_->fields()) f.copy(detail::ToVoid<Object>(&copy), detail::ToVoid<Object>(c.get()));
                map[c.get()] = &copy;
                copies.push_back(&copy);
            }
            for (Transform* child : st.children()) {
                GameObject& cc = Run(child->gameObject());
                cc.transform().parent_ = &dt;
                dt.children_.push_back(&cc.transform());
            }
            return dst;
        }
    };
    Copier copier{*this, map, copies};
    GameObject& root = copier.Run(original);
    // References into the original now point into the copy.
    RefVisitor remap = [&map](RefBase& r) {
        auto it = map.find(r.rawObject());
        if (it != map.end() && !r.empty()) r.Reset(it->second);
    };
    for (Component* c : copies)
        for (auto& f : c->type_->fields())
            f.visitRefs(detail::ToVoid<Object>(c), remap);
    if (parent) {
        root.transform().parent_ = parent;
        parent->children_.push_back(&root.transform());
    }
    root.transform().dirty_ = false;
    root.transform().MarkDirty();
    return root;
}

GameObject& Scene::CloneTree(const GameObject& original, Transform* parent, const Vec3* pos, const Quat* rot,
                             const Vec3* worldScale) {
    GameObject& root = CopyDetached(original, parent);
    root.SetName(original.name() + "(Clone)");
    return Place(root, parent, pos, rot, worldScale);
}

GameObject& Scene::Place(GameObject& root, Transform* parent, const Vec3* pos, const Quat* rot,
                         const Vec3* worldScale) {
    if (pos) root.transform().SetPosition(*pos);
    if (rot) root.transform().SetRotation(*rot);
    if (worldScale) {
        // The parent's scale divides out, axis by axis (a zero axis keeps the value).
        Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
        const Vec3& ws = *worldScale;
        root.transform().SetLocalScale(
            {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z});
    }
    if (Trace::Enabled()) Trace::Emit("spawn", {{"name", root.name()}, {"path", root.Path()}});
    // Into the scene: every Awake/OnEnable runs before we return.
    if (!parent) {
        AddRoot(root);
        root.SetSceneRecursive(this);
    } else {
        root.SetSceneRecursive(parent->gameObject().scene());
    }
    root.RecomputeActive();
    return root;
}

GameObject& Scene::CopyAhead(const GameObject& original) {
    GameObject& root = CopyDetached(original, nullptr);
    root.SetName(original.name() + "(Clone)");
    ++ahead_;
    if (roots_.capacity() < roots_.size() + ahead_) roots_.reserve(2 * (roots_.size() + ahead_));
    return root;
}

GameObject& Scene::SpawnAhead(GameObject& copy, const Vec3& position, const Quat& rotation, Transform* parent) {
    assert(!copy.scene() && !copy.transform().parent() && "a copy made ahead is spawned once");
    if (ahead_ > 0) --ahead_;
    // Under the parent as CopyDetached puts a new copy there.
    Transform& t = copy.transform();
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
        t.dirty_ = false;
        t.MarkDirty();
    }
    return Place(copy, parent, &position, &rotation);
}

void Scene::DiscardAhead(GameObject& copy) {
    assert(!copy.scene() && !copy.transform().parent() && "only a copy made ahead and never spawned");
    if (ahead_ > 0) --ahead_;
    DestroyTree(copy, true, false);
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
    return CloneTree(original, parent, nullptr, nullptr);
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    if (!worldPositionStays) return CloneTree(original, parent, nullptr, nullptr);
    const Transform& t = original.transform();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    Vec3 scale = t.lossyScale();
    return CloneTree(original, parent, &position, &rotation, &scale);
}

// Position and rotation are world values, even under a parent; the scale stays the original's
// local one.
GameObject& Scene::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    return CloneTree(original, parent, &position, &rotation);
}

void Scene::Destroy(GameObject& obj, float delay) {
    if (obj.isTemplate()) {
        Log::Error("Destroying assets is not permitted: '" + obj.name() + "' is a template");
        return;
    }
    if (delay > 0) {
        delayedDestroy_.push_back({Ref<GameObject>(&obj), engine_.time().time + delay});
        return;
    }
    if (obj.destroyPending_) return;
    obj.destroyPending_ = true;
    destroyQueue_.push_back(Ref<GameObject>(&obj));
    engine_.NotifyDestroyPending(obj);
}

void Scene::Destroy(Component& c) {
    // Destroying the transform means destroying the whole object.
    if (&c == &c.gameObject().transform()) {
        Destroy(c.gameObject());
        return;
    }
    componentDestroyQueue_.push_back(Ref<Component>(&c));
}

void Scene::DestroyImmediate(GameObject& obj) { DestroyTree(obj, true); }

void Scene::DestroyTree(GameObject& g, bool top, bool traced) {
    if (!g.alive()) return;
    Ref<GameObject> self(&g);
    if (top) {
        if (traced && Trace::Enabled()) Trace::Emit("destroy", {{"name", g.name()}, {"path", g.Path()}});
        // OnDisable for the whole subtree, routines stop.
        if (g.activeInHierarchy_) {
            g.activeSelf_ = false;
            g.RecomputeActive();
            if (!self) return;
        }
    }
    // Index the list: an OnDestroy may add components to the dying object.
    for (size_t i = 0; i < g.components_.size(); ++i) {
        Component* c = g.components_[i].get();
        if (c != g.transform_) Lifecycle::Finish(*c);
    }
    g.transform_->MarkDead();
    g.MarkDead();
    // Children in order; copy the list since it is taken apart below.
    std::vector<Transform*> kids = g.transform_->children();
    for (Transform* k : kids) DestroyTree(k->gameObject(), false);
    if (top) {
        g.transform_->DetachFromParent();
        RemoveRoot(g);
        FreeObject(g);
    }
}

// Frees children before their parent. The scene's raw pointers to the components are removed
// before the components themselves go.
void Scene::FreeObject(GameObject& g) {
    std::vector<Transform*> kids = g.transform_->children();
    for (Transform* k : kids) FreeObject(k->gameObject());
    for (auto& c : g.components_) Untrack(*c);
    size_t i = g.storeIndex_;
    if (i < objects_.size() && objects_[i].get() == &g) {
        std::unique_ptr<GameObject> dying = std::move(objects_[i]);
        // The last object fills the gap: with five objects, freeing index 1 moves index 4 there
        // and updates its storeIndex_. When the freed object is itself the last, nothing moves.
        if (i + 1 != objects_.size()) {
            objects_[i] = std::move(objects_.back());
            objects_[i]->storeIndex_ = i;
        }
        objects_.pop_back();
        // The children are already freed, so the links to them are dropped before the object's own
        // destructor runs at the end of this block.
        dying->transform_->children_.clear();
        dying->transform_->parent_ = nullptr;
    }
}

void Scene::DontDestroyOnLoad(GameObject& obj) {
    // The flag goes on the root because Clear looks at roots only; the whole tree is kept.
    Transform& root = obj.transform().root();
    root.gameObject().dontDestroyOnLoad_ = true;
}

void Scene::Clear(bool keepPersistent) {
    // Iterates over a copy, since DestroyTree removes entries from roots_.
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) {
        if (keepPersistent && r->dontDestroyOnLoad_) continue;
        if (r->alive()) DestroyTree(*r, true);
    }
    if (!keepPersistent) {
        // Detached objects and templates go too.
        while (!objects_.empty()) {
            GameObject& g = *objects_.back();
            GameObject& top = g.transform().root().gameObject();
            // DestroyTree returns at once for a dead object without freeing it, which would keep
            // this loop going forever; such a tree is freed directly.
            if (top.alive()) DestroyTree(top, true);
            else FreeObject(top);
        }
    }
}

Scene* Scene::Current() { return Engine::Exists() ? &Engine::Get().scene() : nullptr; }

namespace detail {
// Ids start at 1, which leaves 0 to mean that a class has no set. Each call uses up a new id.
int NextEnabledSetId() {
    static int last = 0;
    return ++last;
}
}  // namespace detail

detail::EnabledSetItems& Scene::SetItems(int id) {
    assert(id > 0 && "only classes that declare EnabledSetOf have a set");
    while (enabledSets_.size() <= static_cast<size_t>(id)) enabledSets_.emplace_back();
    return enabledSets_[static_cast<size_t>(id)];
}

void Scene::Track(Component& c) {
    assert(c.liveEnabled_ && "only live components join the frame's lists");
    if (c.enabledSet_ > 0) {
        detail::EnabledSetItems& set = SetItems(c.enabledSet_);
        set.items.push_back(&c);
        ++set.changes;
    }
    UpdateList* lists[3] = {&update_, &lateUpdate_, &fixedUpdate_};
    uint32_t bits[3] = {kCbUpdate, kCbLateUpdate, kCbFixedUpdate};
    for (int k = 0; k < 3; ++k)
        if ((c.callbacks_ & bits[k]) && c.listSlot_[k] < 0) lists[k]->Add(c);
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.push_back(Ref<Component>(&c));
    }
}

void Scene::Untrack(Component& c) {
    if (c.enabledSet_ > 0 && static_cast<size_t>(c.enabledSet_) < enabledSets_.size()) {
        // Order-keeping removal (enable order is part of the set's contract).
        detail::EnabledSetItems& set = enabledSets_[static_cast<size_t>(c.enabledSet_)];
        auto it = std::find(set.items.begin(), set.items.end(), &c);
        if (it != set.items.end()) {
            set.items.erase(it);
            ++set.changes;
        }
    }
    for (UpdateList* list : {&update_, &lateUpdate_, &fixedUpdate_}) list->Remove(c);
}

void Scene::RunList(UpdateList& list, void (Component::*fn)(), const char* what) {
    list.Walk([fn, what](Component& c) {
        if (!c.started_) return;
        assert(c.liveEnabled_ && "listed means live");
        Engine::Guard(what, &c, [&c, fn] { (c.*fn)(); });
    });
}

void Scene::RunPendingStarts() {
    // Starts may enable more components; run until none is waiting.
    // Two buffers taking turns, so a frame's starts allocate nothing once
    // they have grown.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>>& batch = startBatch_;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            Engine::Guard("Start", c, [c] { c->Start(); });
        }
        batch.clear();
    }
}

void Scene::RunUpdate() { RunList(update_, &Component::Update, "Update"); }
void Scene::RunLateUpdate() { RunList(lateUpdate_, &Component::LateUpdate, "LateUpdate"); }
void Scene::RunFixedUpdate() { RunList(fixedUpdate_, &Component::FixedUpdate, "FixedUpdate"); }

// Delayed objects that are due come first, since Destroy moves them into destroyQueue_ and they
// then go in this same flush. Single components follow, and whole objects come last.
void Scene::FlushDestroyed() {
    double now = engine_.time().time;
    for (size_t i = 0; i < delayedDestroy_.size();) {
        auto& d = delayedDestroy_[i];
        if (!d.obj) {
            // The index stays put after an erase, as the next entry has moved into its place.
            delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<long>(i));
        } else if (now + 1e-7 >= d.due) {
            // The small tolerance absorbs rounding: at 12.49999995 an object due at 12.5 counts as
            // due. The pointer is taken before the erase, which invalidates d.
            GameObject* g = d.obj.get();
            delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<long>(i));
            Destroy(*g);
        } else {
            ++i;
        }
    }
    while (!componentDestroyQueue_.empty()) {
        // Callbacks may queue more components, so the queue is moved out first and the loop
        // repeats until none is left.
        auto queue = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& r : queue) {
            Component* c = r.get();
            if (!c) continue;
            GameObject& g = c->gameObject();
            Lifecycle::Finish(*c);
            // Looked up only after Finish, since its callbacks may have changed the object's
            // component list.
            auto it = std::find_if(g.components_.begin(), g.components_.end(),
                                   [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            if (it != g.components_.end()) g.components_.erase(it);
        }
    }
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : queue)
            if (GameObject* g = r.get()) DestroyTree(*g, true);
    }
}

// Collects first and calls afterwards, so fn may change the tree. Each component is checked again
// before its call, because an earlier call may have destroyed or disabled it.
void Scene::ForEachActiveComponent(const std::function<void(Component&)>& fn) const {
    std::vector<Ref<Component>> all;
    struct W {
        static void Run(GameObject& g, std::vector<Ref<Component>>& out) {
            if (!g.activeInHierarchy()) return;
            for (auto& c : g.components()) out.emplace_back(c.get());
            for (Transform* k : g.transform().children()) Run(k->gameObject(), out);
        }
    };
    for (GameObject* r : roots_) W::Run(*r, all);
    for (auto& r : all)
        if (Component* c = r.get())
            if (c->isActiveAndEnabled()) fn(*c);
}

}  // namespace rs
