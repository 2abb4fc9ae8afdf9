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

// The controls drawn and pressed are the engine's enabled images, labels
// and buttons, put in hierarchy order here; the scene is never walked.
//
// Hierarchy order: a parent before its children, earlier siblings (and
// earlier roots) before later ones with everything below them.
int Depth(const Transform* t) {
    int d = 0;
    while ((t = t->parent())) ++d;
    return d;
}

bool BeforeInHierarchy(const Transform* a, const Transform* b) {
    if (a == b) return false;
    int da = Depth(a), db = Depth(b);
    for (; da > db; --da) {
        a = a->parent();
        if (a == b) return false;  // b is a's ancestor
    }
    for (; db > da; --db) {
        b = b->parent();
        if (b == a) return true;  // a is b's ancestor
    }
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    return a->GetSiblingIndex() < b->GetSiblingIndex();
}

size_t ComponentIndex(const Component& c) {
    const auto& list = c.gameObject().components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) return i;
    return list.size();
}

// Draw order of two controls: hierarchy order, and on one object the
// order of its components.
bool DrawsBefore(const Component& a, const Component& b) {
    if (&a.gameObject() == &b.gameObject()) return ComponentIndex(a) < ComponentIndex(b);
    return BeforeInHierarchy(&a.transform(), &b.transform());
}

// The RectTransform of a control that is on the screen or a world canvas,
// and which of the two (`world`); null when its object has no RectTransform
// or it or a parent is destroyed during this frame: those are gone before
// the frame is drawn, as game code expects of a destroyed control (bullet
// icons rebuilt in one frame show only the new ones). The topmost
// RectTransform of the unbroken chain above the control says whether it is
// on a world-space canvas.
RectTransform* ShownRect(const Component& c, bool& world) {
    GameObject& g = c.gameObject();
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (!rt) return nullptr;
    RectTransform* top = rt;
    bool chain = true;
    for (Transform* t = &g.transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (o.destroyPending()) return nullptr;
        if (chain && &o != &g) {
            if (RectTransform* r = o.GetComponent<RectTransform>())
                top = r;
            else
                chain = false;
        }
    }
    world = top->placement() == RectTransform::Placement::WorldCanvas;
    return rt;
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
    // Later in drawing order is on top: the last hit in hierarchy order wins.
    const Component* top = nullptr;
    auto consider = [&](const Component& c) {
        bool world = false;
        RectTransform* rt = ShownRect(c, world);
        if (!rt || world || !rt->worldRect().Contains(p)) return;
        if (!top || DrawsBefore(*top, c)) top = &c;
    };
    Scene& scene = Engine::Get().scene();
    for (Graphic* gr : scene.Enabled<Graphic>())
        if (gr->raycastTarget) consider(*gr);
    // A button takes presses itself only on an object without a graphic.
    for (Button* b : scene.Enabled<Button>())
        if (!b->gameObject().GetComponent<Graphic>()) consider(*b);
    return top ? &top->gameObject() : nullptr;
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
    for (Graphic* gr : Engine::Get().scene().Enabled<Graphic>()) {
        bool world = false;
        RectTransform* rt = ShownRect(*gr, world);
        if (!rt) continue;
        if (auto* img = dynamic_cast<Image*>(gr))
            out.push_back({UIDrawItem::Kind::Image, img, nullptr, rt, world});
        else if (auto* txt = dynamic_cast<Text*>(gr))
            out.push_back({UIDrawItem::Kind::Text, nullptr, txt, rt, world});
    }
    // std::sort works in place: no allocation once `out` has grown.
    std::sort(out.begin(), out.end(), [](const UIDrawItem& a, const UIDrawItem& b) {
        const Component& ca = a.image ? static_cast<const Component&>(*a.image) : *a.text;
        const Component& cb = b.image ? static_cast<const Component&>(*b.image) : *b.text;
        return DrawsBefore(ca, cb);
    });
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
