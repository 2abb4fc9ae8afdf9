// engine/core/game_object.h
// A scene object: name, tag, layer (0-31), active flag, a Transform and an
// ordered list of components. Objects are owned by the scene (or, for
// templates, by the template cache, where they never wake up).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_set.h"
#include "engine/core/transform.h"

namespace rs {

class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer);  // clamped to 0..31

    bool activeSelf() const { return activeSelf_; }
    // Active itself, all its parents active, and part of the loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }
    bool isTemplate() const { return templateRoot_ != nullptr || isTemplateRoot_; }
    // Name of the template file when this is a template's root ("ui/GetMoney").
    const std::string& templateName() const { return templateName_; }
    bool destroyPending() const { return destroyPending_; }

    // Adds a component; on an object active in the scene it wakes at once.
    template <class T>
    T& AddComponent();
    // Adds a component of a registered type by name; null when unknown.
    Component* AddComponentByName(std::string_view typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Depth first from this object (itself first). Inactive objects are
    // skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object, then its parents.
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Path from the root of its tree, "Level/Packs/Pack1".
    std::string Path() const;

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    friend class TemplateCache;
    friend struct ObjectBuilder;
    friend class Lifecycle;
    template <class T>
    friend struct ComponentFactory;

    Component& AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t callbacks,
                               int enabledSet);
    void RecomputeActive();  // recursive; see Lifecycle::RefreshActive
    void SetSceneRecursive(Scene* s);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool dontDestroyOnLoad_ = false;
    bool isTemplateRoot_ = false;
    GameObject* templateRoot_ = nullptr;
    std::string templateName_;
    Scene* scene_ = nullptr;
    size_t storeIndex_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

// The registered type of T, set by its registration (null when unregistered).
template <class T>
struct TypeKey {
    static inline const TypeInfo* info = nullptr;
};

template <class T>
struct ComponentFactory {
    static T& Add(GameObject& go) {
        auto up = std::make_unique<T>();
        T& ref = *up;
        go.AttachComponent(std::move(up), TypeKey<T>::info, CallbackMaskOf<T>(), EnabledSetIdOf<T>());
        return ref;
    }
};

template <class T>
T& GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    return ComponentFactory<T>::Add(*this);
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (T* p = GetComponent<T>()) return p;
    for (Transform* child : transform_->children()) {
        GameObject& g = child->gameObject();
        if (!includeInactive && !g.activeSelf()) continue;
        if (T* p = g.GetComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    struct Walk {
        static void Run(const GameObject& g, bool inc, std::vector<T*>& out) {
            for (auto& c : g.components_)
                if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
            for (Transform* child : g.transform_->children()) {
                const GameObject& cg = child->gameObject();
                if (!inc && !cg.activeSelf()) continue;
                Run(cg, inc, out);
            }
        }
    };
    if (!includeInactive && !(scene_ ? activeInHierarchy_ : activeSelf_)) return out;
    Walk::Run(*this, includeInactive, out);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* p = t->gameObject().GetComponent<T>()) return p;
    return nullptr;
}

}  // namespace rs
