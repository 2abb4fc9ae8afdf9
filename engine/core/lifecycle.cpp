// engine/core/lifecycle.cpp
// The lifecycle dispatcher: every transition's callbacks are decided here.
#include "engine/core/lifecycle.h"

#include <cassert>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace rs {

namespace {
Scene* SceneOf(const GameObject& g) {
    if (g.scene()) return g.scene();
    return Engine::Exists() ? &Engine::Get().scene() : nullptr;
}

// What a walk holds across a callback: a checked reference that reads empty
// once the callback destroyed its object, or, where the callbacks are known
// to leave it alone, nothing.
template <bool Checked, class T>
struct Hold {
    explicit Hold(T*) {}
    explicit operator bool() const { return true; }
};
template <class T>
struct Hold<true, T> {
    explicit Hold(T* p) : ref(p) {}
    explicit operator bool() const { return static_cast<bool>(ref); }
    Ref<T> ref;
};
}  // namespace

bool Lifecycle::Sync(Component& c, Wake wake) { return SyncAs<true>(c, wake); }

void Lifecycle::RefreshActive(GameObject& g) { RefreshAs<true>(g); }

void Lifecycle::SetActiveSelfContained(GameObject& g, bool active) {
    if (g.activeSelf_ == active) return;
    g.activeSelf_ = active;
    RefreshAs<false>(g);
}

template <bool Checked>
bool Lifecycle::SyncAs(Component& c, Wake wake) {
    assert(c.gameObject_ && "a component is always on an object");
    GameObject& g = *c.gameObject_;
    const Hold<Checked, Component> self(&c);
    auto active = [&g] { return g.activeInHierarchy_ && g.scene_ != nullptr; };
    if (!c.awoken_ && wake == Wake::Yes && active() && !c.destroying_) {
        c.awoken_ = true;
        Engine::Guard("Awake", &c, [&c] { c.Awake(); });
        if (!self) return false;
    }
    bool live = c.awoken_ && c.enabled_ && !c.destroying_ && active();
    assert((!c.liveEnabled_ || c.awoken_) && "OnEnable is only ever delivered after Awake");
    if (live && !c.liveEnabled_) {
        c.liveEnabled_ = true;
        g.scene_->Track(c);
        Engine::Guard("OnEnable", &c, [&c] { c.OnEnable(); });
        if (!self) return false;
    } else if (!live && c.liveEnabled_) {
        c.liveEnabled_ = false;
        if (Scene* s = SceneOf(g)) s->Untrack(c);
        Engine::Guard("OnDisable", &c, [&c] { c.OnDisable(); });
        if (!self) return false;
    }
    // Routines live with the object's activation, not the component's flag.
    if (!active() || c.destroying_) c.StopAllCoroutines();
    return true;
}

template <bool Checked>
void Lifecycle::RefreshAs(GameObject& g) {
    Transform* p = g.transform_->parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    bool now = g.activeSelf_ && parentActive && g.scene_ != nullptr;
    const Hold<Checked, GameObject> self(&g);
    if (now != g.activeInHierarchy_) {
        g.activeInHierarchy_ = now;
        // Index the list: a callback may add components. A callback that
        // turns the object back ends this walk; the walk it started has
        // already brought the rest up to date.
        for (size_t i = 0; i < g.components_.size(); ++i) {
            Component& c = *g.components_[i];
            if (&c == g.transform_) continue;
            if (!SyncAs<Checked>(c, Wake::Yes) && !self) return;
            if (!self || g.activeInHierarchy_ != now) return;
        }
    }
    if constexpr (!Checked) {
        // Nothing a callback did changed the tree: its own lists will do.
        for (Transform* k : g.transform_->children()) RefreshAs<false>(k->gameObject());
        return;
    }
    // Children in order, each checked against its parent of the moment. A
    // callback may reparent or destroy children, so walk a copy of the list
    // held by checked references (kept in a reused buffer: no allocation once
    // it has grown).
    Scene* s = SceneOf(g);
    if (!s || g.transform_->children().empty()) return;
    std::vector<Ref<GameObject>>& stack = s->walk_;
    size_t base = stack.size();
    for (Transform* k : g.transform_->children()) stack.emplace_back(&k->gameObject());
    for (size_t i = base; i < stack.size(); ++i)
        if (GameObject* k = stack[i].get()) RefreshAs<true>(*k);
    assert(stack.size() >= base && "a nested walk pops only what it pushed");
    stack.resize(base);
}

void Lifecycle::Finish(Component& c) {
    c.destroying_ = true;
    if (!Sync(c, Wake::No)) return;
    c.StopAllCoroutines();
    if (c.awoken_) Engine::Guard("OnDestroy", &c, [&c] { c.OnDestroy(); });
    if (Scene* s = SceneOf(*c.gameObject_)) s->Untrack(c);
    c.MarkDead();
}

void Lifecycle::Rewind(GameObject& g) {
    assert(!g.activeInHierarchy_ && "only an inactive object is made new again");
    for (auto& owned : g.components_) {
        Component& c = *owned;
        if (&c == g.transform_ || c.destroying_) continue;
        c.awoken_ = false;
        // A Start still queued from before runs as the new one.
        if (!c.startQueued_) c.started_ = false;
    }
    for (Transform* k : g.transform_->children()) Rewind(k->gameObject());
}

}  // namespace rs
