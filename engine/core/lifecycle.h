// engine/core/lifecycle.h
// The lifecycle dispatcher (engine internal): the one place that decides
// which callbacks a change owes a component and delivers them in order.
// GameObject, Component and Scene call it for attach, activate, deactivate,
// enable, disable and destroy; the rules are in docs/ENGINE.md ("Lifecycle
// transitions").
#pragma once

namespace rs {

class Component;
class GameObject;

class Lifecycle {
public:
    enum class Wake { Yes, No };
    // Brings what `c` has been told (Awake, OnEnable/OnDisable, routines) in
    // line with its enabled flag, its object's activeInHierarchy and whether
    // it is being destroyed. With Wake::No a component that never woke stays
    // asleep (its Awake comes from its object's activation walk). Returns
    // false when a callback destroyed the component or its object.
    static bool Sync(Component& c, Wake wake);
    // activeInHierarchy of g's subtree brought up to date, parents first,
    // with Sync for every component on the way.
    static void RefreshActive(GameObject& g);
    // GameObject::SetActive for a tree whose components' callbacks change
    // nothing but the component itself (they destroy, activate, reparent
    // and add nothing): the same callbacks in the same order, without the
    // checked references the general walk holds across each callback. The
    // fx system parks and unparks pooled copies made of effects alone with
    // it, having checked the copy's components first.
    static void SetActiveSelfContained(GameObject& g, bool active);
    // A component's end: OnDisable if it is live, routines stop, OnDestroy
    // if it woke, then its references read empty.
    static void Finish(Component& c);
    // An inactive object's components, and those of its descendants, made
    // new again for their next activation: it delivers Awake, OnEnable and a
    // queued Start as to a fresh copy (pooled effects played again). A
    // component must then set itself up in those callbacks alone.
    static void Rewind(GameObject& g);

private:
    // Sync and RefreshActive, Checked: holding references that notice a
    // callback destroying what the walk is on.
    template <bool Checked>
    static bool SyncAs(Component& c, Wake wake);
    template <bool Checked>
    static void RefreshAs(GameObject& g);
};

}  // namespace rs
