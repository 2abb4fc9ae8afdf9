// game/core/panel.cpp
#include "game/core/panel.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

Panel::Panel() {
    OnPanelShow.Add([] {});
    OnPanelHide.Add([] {});
}

void Panel::Start() {
    gameObject().SetActive(true);
    if (hideOnStart)
        SetActiveChild(false);
    else
        OnPanelShow.Invoke();
}

void Panel::TogglePanel(bool arg) {
    if (arg) {
        // A close still waiting would hide the panel just opened.
        StopCoroutine(_closeRoutine);
        _closeRoutine = {};
        _closing = false;
        SetButtonsPressable(true);
        SetChildrenDrawn(true);
        StartCoroutine(OpenPanel());
    } else {
        // Screens share the spot of their buttons: a closing panel keeps its
        // children visible for its clip and must not take a second press.
        _closing = true;
        SetButtonsPressable(false);
        _closeRoutine = StartCoroutine(ClosePanel());
        if (hideOnClose) SetChildrenDrawn(false);
    }
}

void Panel::SetButtonsPressable(bool pressable) {
    if (pressable) {
        for (const rs::Ref<rs::Button>& b : _heldButtons)
            if (b) b->interactable = true;
        _heldButtons.clear();
        return;
    }
    for (rs::Button* b : gameObject().GetComponentsInChildren<rs::Button>(true)) {
        if (!b->interactable) continue;
        b->interactable = false;
        _heldButtons.emplace_back(b);
    }
}

void Panel::SetChildrenDrawn(bool drawn) {
    if (drawn) {
        for (const Undrawn& u : _undrawn) {
            if (!u.graphic) continue;
            if (u.cleared)
                u.graphic->color.a = u.color.a;
            else
                u.graphic->SetEnabled(true);
        }
        _undrawn.clear();
        return;
    }
    // The children's subtrees only: the panel's own object is not hidden at
    // the end of a close either.
    for (rs::Transform* child : transform().children())
        for (rs::Graphic* g : child->gameObject().GetComponentsInChildren<rs::Graphic>(true)) {
            if (!g->enabled()) continue;
            _undrawn.push_back({rs::Ref<rs::Graphic>(g), g->color, g->raycastTarget});
            if (g->raycastTarget)
                g->color.a = 0;
            else
                g->SetEnabled(false);
        }
}

void Panel::SetActiveChild(bool arg) {
    for (rs::Transform* child : transform().children()) child->gameObject().SetActive(arg);
}

rs::Routine Panel::OpenPanel() {
    SetActiveChild(true);
    OnPanelShow.Invoke();
    animator->Play("Panel In");
    co_await rs::NextFrame{};
}

rs::Routine Panel::ClosePanel() {
    animator->Play("Panel Out");
    // One second per clip playing on the first layer: the "Panel Out" clip
    // lasts one second.
    float wait = static_cast<float>(animator->GetCurrentAnimatorClipInfo(0).size());
    if (wait > 0) co_await rs::WaitForSeconds{wait};
    OnPanelHide.Invoke();
    SetActiveChild(false);
    // Hidden with their objects now: drawn again when the panel next opens.
    SetChildrenDrawn(true);
    _closeRoutine = {};
}

void Panel::Fields(rs::TypeBuilder<Panel>& t) {
    t.field("animator", &Panel::animator)
        .field("hideOnStart", &Panel::hideOnStart)
        .field("hideOnClose", &Panel::hideOnClose)
        .operation("TogglePanel", &Panel::TogglePanel);
}

RS_COMPONENT(Panel, "Panel") { Panel::Fields(t); }
