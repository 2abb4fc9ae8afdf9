// engine/core/game_object.cpp
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace rs {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    MarkDead();
    for (auto& c : components_) c->MarkDead();
}

void GameObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

std::string GameObject::Path() const {
    std::string p = name_;
    for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t callbacks) {
    Component& ref = *c;
    c->gameObject_ = this;
    c->type_ = type;
    c->callbacks_ = callbacks;
    components_.push_back(std::move(c));
    if (activeInHierarchy_ && scene_) {
        // Waking a component added at run time: Awake, then OnEnable.
        ref.awoken_ = true;
        Engine::Guard("Awake", &ref, [&] { ref.Awake(); });
        if (ref.enabled_ && ref.alive() && activeInHierarchy_) {
            ref.liveEnabled_ = true;
            scene_->Track(ref);
            Engine::Guard("OnEnable", &ref, [&] { ref.OnEnable(); });
        }
    }
    return ref;
}

Component* GameObject::AddComponentByName(std::string_view typeName) {
    const TypeInfo* t = TypeRegistry::Get().FindComponent(typeName);
    if (!t || !t->addTo) return nullptr;
    return &t->addTo(*this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RecomputeActive();
}

void GameObject::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (Transform* c : transform_->children()) c->gameObject().SetSceneRecursive(s);
}

// Brings activeInHierarchy of this subtree up to date and delivers the
// transitions: on activation, parents first, Awake (first time) then
// OnEnable per component; on deactivation, OnDisable and routines stop.
void GameObject::RecomputeActive() {
    Transform* p = transform_->parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    bool now = activeSelf_ && parentActive && scene_ != nullptr;
    if (now == activeInHierarchy_) {
        // Children may still differ (a child moved under a new parent).
        for (size_t i = 0; i < transform_->children().size(); ++i)
            transform_->children()[i]->gameObject().RecomputeActive();
        return;
    }
    activeInHierarchy_ = now;
    Ref<GameObject> self(this);
    if (now) {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (&c == transform_) continue;
            if (!c.awoken_) {
                c.awoken_ = true;
                Engine::Guard("Awake", &c, [&] { c.Awake(); });
                if (!self || !activeInHierarchy_) return;
            }
            if (c.enabled_ && !c.liveEnabled_) {
                c.liveEnabled_ = true;
                scene_->Track(c);
                Engine::Guard("OnEnable", &c, [&] { c.OnEnable(); });
                if (!self || !activeInHierarchy_) return;
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (&c == transform_) continue;
            if (c.liveEnabled_) {
                c.liveEnabled_ = false;
                if (Scene* s = Engine::Exists() ? &Engine::Get().scene() : nullptr) s->Untrack(c);
                Engine::Guard("OnDisable", &c, [&] { c.OnDisable(); });
            }
            c.StopAllCoroutines();
        }
    }
    if (!self) return;
    // Children in order; a callback may change the list, so index it.
    for (size_t i = 0; i < transform_->children().size(); ++i)
        transform_->children()[i]->gameObject().RecomputeActive();
}

}  // namespace rs
