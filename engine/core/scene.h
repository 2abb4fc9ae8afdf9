// engine/core/scene.h
// The loaded scene: its root objects, lookups, spawning copies of objects
// and templates, destruction at the end of the frame or after a delay of
// game time, and objects kept across scene loads.
#pragma once

#include <deque>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/slot_list.h"

namespace rs {

class Engine;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // A new object in the scene, as a root or under parent; it wakes at once.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A new object outside the scene (for builders and templates). It wakes
    // when it is put into the scene with Attach or SetParent.
    GameObject& CreateDetached(std::string name);
    // Puts a detached tree into the scene under parent (or as a root); its
    // active objects wake, parents first.
    void Attach(GameObject& root, Transform* parent = nullptr, bool worldPositionStays = false);

    const std::vector<GameObject*>& roots() const { return roots_; }

    // An active object by name, or by path "A/B/C" from a root.
    GameObject* Find(std::string_view nameOrPath) const;
    // Any object (active or not) by path from a root.
    GameObject* FindByPath(std::string_view path) const;
    // The first component of type T on an active object, depth first over the
    // roots in order; inactive objects are not searched.
    template <class T>
    T* FindFirstActive() const;
    template <class T>
    std::vector<T*> FindAllActive() const;
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;

    // A copy of an object or template under parent. The copy is named
    // "<name>(Clone)"; references inside the original point to the copy.
    // If the original's root is active, every Awake/OnEnable of the copy runs
    // before this returns.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    // Under parent, keeping the original's world placement (position,
    // rotation and scale) when worldPositionStays, else its local one (as
    // the overload above does).
    GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays);
    GameObject& Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    template <class T>
    T& Instantiate(const T& originalComponent, Transform* parent = nullptr);
    template <class T>
    T& Instantiate(const T& originalComponent, Transform* parent, bool worldPositionStays);
    template <class T>
    T& Instantiate(const T& originalComponent, const Vec3& position, const Quat& rotation,
                   Transform* parent = nullptr);

    // Destroys the object at the end of this frame, or after `delay` seconds
    // of game time. Destroying a component removes only that component.
    void Destroy(GameObject& obj, float delay = 0);
    void Destroy(Component& c);
    // At once (tests, scene teardown). Runs OnDisable/OnDestroy.
    void DestroyImmediate(GameObject& obj);

    void DontDestroyOnLoad(GameObject& obj);
    // Destroys every root except those kept across loads.
    void Clear(bool keepPersistent = true);

    // Engine internals.
    void RunPendingStarts();
    void RunUpdate();
    void RunLateUpdate();
    void RunFixedUpdate();
    void FlushDestroyed();

    // Every enabled T on an active object of this scene, in enable order (see
    // component_set.h; T declares EnabledSetOf).
    template <class T>
    EnabledSet<T> Enabled() {
        static_assert(requires { typename T::EnabledSetOf; }, "T declares no enabled set");
        return EnabledSet<T>(&SetItems(EnabledSetIdOf<T>()));
    }
    // Enabled<T>() of the current engine's scene; empty when none runs.
    template <class T>
    static EnabledSet<T> EnabledInCurrent() {
        Scene* s = Current();
        return s ? s->Enabled<T>() : EnabledSet<T>();
    }
    // The current engine's scene, or null.
    static Scene* Current();
    void ForEachActiveComponent(const std::function<void(Component&)>& fn) const;
    // The one tree copier: a detached copy of `original` under `parent` (or
    // as a detached root), keeping its name; references that point into the
    // original point into the copy, others are kept. Nothing wakes and
    // nothing is traced. Instantiate and template instances in files use it.
    GameObject& CopyDetached(const GameObject& original, Transform* parent);
    size_t objectCount() const { return objects_.size(); }

    // Copies made ahead, so that a pool (the fx system's) grows outside the
    // frames that play its copies: a detached copy named as Instantiate
    // names its copy, nothing woken and nothing traced, with room kept among
    // the roots for it.
    GameObject& CopyAhead(const GameObject& original);
    // Puts a copy made ahead into the scene as Instantiate puts a new copy
    // at the pose under parent: the "spawn" line, then every Awake and
    // OnEnable before it returns.
    GameObject& SpawnAhead(GameObject& copy, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
    // A copy made ahead and never spawned, freed without a trace line.
    void DiscardAhead(GameObject& copy);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Lifecycle;

    using UpdateList = SlotList<Component>;
    // A component's slot in the Update (0), LateUpdate (1) or FixedUpdate (2) list.
    template <int K>
    static int32_t& ListSlot(Component& c) {
        return c.listSlot_[K];
    }
    void Track(Component& c);    // on OnEnable: join the per-frame lists
    void Untrack(Component& c);  // on OnDisable
    void RunList(UpdateList& list, void (Component::*fn)(), const char* what);
    void AddRoot(GameObject& g);
    void RemoveRoot(GameObject& g);
    GameObject& NewObject(std::string name);
    void DestroyTree(GameObject& g, bool top, bool traced = true);
    void FreeObject(GameObject& g);
    GameObject& CloneTree(const GameObject& original, Transform* parent, const Vec3* pos, const Quat* rot,
                          const Vec3* worldScale = nullptr);
    // A detached copy into the scene at the pose: the "spawn" line, then
    // every Awake and OnEnable.
    GameObject& Place(GameObject& root, Transform* parent, const Vec3* pos, const Quat* rot,
                      const Vec3* worldScale = nullptr);
    // The component of `copy` in the place originalComponent has on its object.
    template <class T>
    static T& SameComponentIn(const T& originalComponent, GameObject& copy);

    Engine& engine_;
    std::string name_ = "Scene";
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    UpdateList update_{&ListSlot<0>}, lateUpdate_{&ListSlot<1>}, fixedUpdate_{&ListSlot<2>};
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;  // the starts being run (RunPendingStarts)
    size_t ahead_ = 0;                         // copies made ahead and not yet spawned
    std::vector<Ref<GameObject>> destroyQueue_;
    struct Delayed {
        Ref<GameObject> obj;
        double due;
    };
    std::vector<Delayed> delayedDestroy_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    // Sets by EnabledSetIdOf (index 0 unused); a deque keeps each set in
    // place as new ones are added, so views stay valid.
    std::deque<detail::EnabledSetItems> enabledSets_;
    detail::EnabledSetItems& SetItems(int id);
    // The activation walk's pending children (Lifecycle::RefreshActive);
    // nested walks push and pop their own part.
    std::vector<Ref<GameObject>> walk_;
};

template <class T>
T* Scene::FindFirstActive() const {
    for (GameObject* r : roots_) {
        if (!r->activeInHierarchy()) continue;
        if (T* c = r->GetComponentInChildren<T>(false)) return c;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindAllActive() const {
    std::vector<T*> out;
    for (GameObject* r : roots_) {
        if (!r->activeInHierarchy()) continue;
        for (T* c : r->GetComponentsInChildren<T>(false)) out.push_back(c);
    }
    return out;
}

template <class T>
T& Scene::SameComponentIn(const T& originalComponent, GameObject& copy) {
    const GameObject& src = originalComponent.gameObject();
    size_t index = 0;
    for (; index < src.components().size(); ++index)
        if (src.components()[index].get() == &originalComponent) break;
    return static_cast<T&>(*copy.components()[index]);
}

template <class T>
T& Scene::Instantiate(const T& originalComponent, Transform* parent) {
    return SameComponentIn(originalComponent, Instantiate(originalComponent.gameObject(), parent));
}

template <class T>
T& Scene::Instantiate(const T& originalComponent, Transform* parent, bool worldPositionStays) {
    return SameComponentIn(originalComponent,
                           Instantiate(originalComponent.gameObject(), parent, worldPositionStays));
}

template <class T>
T& Scene::Instantiate(const T& originalComponent, const Vec3& position, const Quat& rotation,
                      Transform* parent) {
    return SameComponentIn(originalComponent,
                           Instantiate(originalComponent.gameObject(), position, rotation, parent));
}

}  // namespace rs
