// engine/core/game_object.cpp
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace rs {

// Builds scene objects, tears them down and passes on changes to their state. The constructor puts
// the Transform first in the component list, which owns it, and keeps a raw pointer for quick
// access. Attaching a component or flipping the active flag records the change here, then
// Lifecycle decides which callbacks are due and runs them before the call returns.
GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

// Marks all components dead before the list frees the first one.
GameObject::~GameObject() {
    MarkDead();
    for (auto& c : components_) c->MarkDead();
}

void GameObject::SetLayer(int layer) {
    // Clamping comes before the comparison, so 40 on an object already at 31 notifies nobody.
    layer = std::clamp(layer, 0, 31);
    if (layer == layer_) return;
    layer_ = layer;
    if (transform_ && transform_->listener()) transform_->listener()->OnLayerChanged(*transform_);
}

std::string GameObject::Path() const {
    std::string p = name_;
    // Grows from the leaf upwards: "Pack1", "Packs/Pack1", "Level/Packs/Pack1".
    for (const Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t callbacks,
                                       int enabledSet) {
    Component& ref = *c;
    // Sync asserts on this pointer and may run Awake at once.
    c->gameObject_ = this;
    c->type_ = type;
    c->callbacks_ = callbacks;
    c->enabledSet_ = static_cast<int16_t>(enabledSet);
    components_.push_back(std::move(c));
    // On an object active in the scene it wakes at once: Awake, then OnEnable.
    Lifecycle::Sync(ref, Lifecycle::Wake::Yes);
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

void GameObject::RecomputeActive() { Lifecycle::RefreshActive(*this); }

}  // namespace rs
