// engine/ui/ui_system.cpp
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/click_target.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_canvas.h"

namespace rs {

namespace {

// Calls fn(object, rect, worldSpace) for every active object with a
// RectTransform below `g` (itself included), parents before children.
// Objects destroyed during this frame are left out with everything below
// them: they are gone before the frame is drawn, as game code expects of a
// destroyed control (bullet icons rebuilt in one frame show only the new
// ones).
template <class Fn>
void WalkControls(GameObject& g, bool parentIsControl, bool world, Fn& fn) {
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (rt) {
        if (!parentIsControl) world = rt->placement() == RectTransform::Placement::WorldCanvas;
        fn(g, *rt, world);
    }
    for (Transform* child : g.transform().children()) {
        GameObject& cg = child->gameObject();
        if (cg.activeSelf() && !cg.destroyPending()) WalkControls(cg, rt != nullptr, rt ? world : false, fn);
    }
}

template <class Fn>
void WalkScene(const Scene& scene, Fn& fn) {
    for (GameObject* root : scene.roots())
        if (root->activeInHierarchy() && !root->destroyPending()) WalkControls(*root, false, false, fn);
}

// Parts of a control that do not handle presses themselves: a press on
// them climbs on to the parent.
bool IsPassive(const Component& c) {
    return dynamic_cast<const Transform*>(&c) || dynamic_cast<const RectTransform*>(&c) ||
           dynamic_cast<const Graphic*>(&c) || dynamic_cast<const UICanvas*>(&c) ||
           dynamic_cast<const Slider*>(&c) || dynamic_cast<const HorizontalLayoutGroup*>(&c);
}

struct Delivery {
    Component* component;
    const PointerEventData* data;
    bool down;
};

void Deliver(GameObject& g, bool down, const PointerEventData& data) {
    if (!g.activeInHierarchy()) return;
    Ref<GameObject> keep(g);
    // By index: a callback may add components to the object.
    for (size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        Delivery d{c, &data, down};
        Engine::Guard(down ? "OnPointerDown" : "OnPointerUp", c, [&d] {
            if (d.down)
                d.component->OnPointerDown(*d.data);
            else
                d.component->OnPointerUp(*d.data);
        });
        if (!keep || !g.activeInHierarchy()) return;
    }
}

void LayoutBelow(GameObject& g) {
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (rt && !rt->parentRect()) rt->LayoutTree();
    for (Transform* child : g.transform().children()) LayoutBelow(child->gameObject());
}

}  // namespace

UISystem::UISystem() {
    // Presses are routed from the input phase's events: the input system
    // must come first in the frame.
    Engine::Get().System<InputSystem>();
    screenW_ = Screen::width();
    screenH_ = Screen::height();
    groups_.reserve(8);
    SetClickTargetResolver([](const std::string& name) -> std::optional<Vec2> {
        if (!Engine::Exists()) return std::nullopt;
        UISystem* ui = Engine::Get().GetSystem<UISystem>();
        return ui ? ui->ClickTarget(name) : std::nullopt;
    });
}

UISystem::~UISystem() { SetClickTargetResolver({}); }

void UISystem::Shutdown() {
    pressed_ = nullptr;
    pressing_ = false;
    groups_.clear();
}

void UISystem::PreFrame() {
    if (Screen::width() != screenW_ || Screen::height() != screenH_) {
        screenW_ = Screen::width();
        screenH_ = Screen::height();
        LayoutAll();
    }
    RunLayoutGroups();
    for (const Input::PointerEvent& e : Input::PointerEventsThisFrame()) Route(e);
}

void UISystem::AfterRoutines() { RunLayoutGroups(); }

void UISystem::Route(const Input::PointerEvent& e) {
    if (e.button != 0 || e.kind == Input::PointerEvent::Move) return;
    PointerEventData data;
    data.position = e.position;
    data.button = e.button;
    if (e.kind == Input::PointerEvent::Down) {
        if (pressing_) return;  // the pointer is already down
        pressing_ = true;
        GameObject* receiver = PressReceiver(Raycast(e.position));
        pressed_ = receiver;
        if (receiver) Deliver(*receiver, true, data);
        return;
    }
    if (!pressing_) return;
    pressing_ = false;
    GameObject* receiver = pressed_.get();
    pressed_ = nullptr;
    if (!receiver) return;
    Ref<GameObject> keep(receiver);
    Deliver(*receiver, false, data);
    if (!keep) return;
    if (Button* b = receiver->GetComponent<Button>())
        if (PressReceiver(Raycast(e.position)) == receiver) b->Click();
}

GameObject* UISystem::Raycast(Vec2 p) const {
    GameObject* top = nullptr;
    auto visit = [&](GameObject& g, RectTransform& rt, bool world) {
        if (world) return;
        bool target = false, hasGraphic = false, button = false;
        for (auto& c : g.components()) {
            if (auto* gr = dynamic_cast<Graphic*>(c.get())) {
                hasGraphic = true;
                if (gr->raycastTarget && gr->isActiveAndEnabled()) target = true;
            } else if (auto* b = dynamic_cast<Button*>(c.get())) {
                if (b->isActiveAndEnabled()) button = true;
            }
        }
        if (!target && !(button && !hasGraphic)) return;
        // Later in drawing order is on top: the last hit wins.
        if (rt.worldRect().Contains(p)) top = &g;
    };
    WalkScene(Engine::Get().scene(), visit);
    return top;
}

GameObject* UISystem::PressReceiver(GameObject* hit) {
    if (!hit) return nullptr;
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        GameObject& g = t->gameObject();
        for (auto& c : g.components())
            if (c->isActiveAndEnabled() && !IsPassive(*c)) return &g;
    }
    return hit;
}

void UISystem::CollectDrawList(std::vector<UIDrawItem>& out) const {
    out.clear();
    auto visit = [&](GameObject& g, RectTransform& rt, bool world) {
        for (auto& c : g.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* img = dynamic_cast<Image*>(c.get()))
                out.push_back({UIDrawItem::Kind::Image, img, nullptr, &rt, world});
            else if (auto* txt = dynamic_cast<Text*>(c.get()))
                out.push_back({UIDrawItem::Kind::Text, nullptr, txt, &rt, world});
        }
    };
    WalkScene(Engine::Get().scene(), visit);
}

std::optional<Vec2> UISystem::ClickTarget(const std::string& name) const {
    GameObject* g = Engine::Get().scene().Find(name);
    if (!g) return std::nullopt;
    RectTransform* rt = g->GetComponent<RectTransform>();
    if (!rt || rt->inWorldCanvas()) return std::nullopt;
    Vec2 c = rt->worldRect().center();
    ScreenRect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (!screen.Contains(c)) return std::nullopt;
    return c;
}

void UISystem::LayoutAll() {
    for (GameObject* root : Engine::Get().scene().roots()) LayoutBelow(*root);
}

void UISystem::RunLayoutGroups() {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (HorizontalLayoutGroup* g = groups_[i].get()) g->Layout();
}

void UISystem::AddLayoutGroup(HorizontalLayoutGroup& group) {
    for (auto& g : groups_)
        if (g.get() == &group) return;
    groups_.emplace_back(&group);
}

void UISystem::RemoveLayoutGroup(HorizontalLayoutGroup& group) {
    groups_.erase(
        std::remove_if(groups_.begin(), groups_.end(),
                       [&](const Ref<HorizontalLayoutGroup>& g) { return !g || g.get() == &group; }),
        groups_.end());
}

}  // namespace rs
