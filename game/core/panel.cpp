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
        StartCoroutine(OpenPanel());
    } else {
        // Screens share the spot of their buttons: a closing panel keeps its
        // children visible for its clip and must not take a second press.
        _closing = true;
        SetButtonsPressable(false);
        _closeRoutine = StartCoroutine(ClosePanel());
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
    _closeRoutine = {};
}

void Panel::Fields(rs::TypeBuilder<Panel>& t) {
    t.field("animator", &Panel::animator)
        .field("hideOnStart", &Panel::hideOnStart)
        .operation("TogglePanel", &Panel::TogglePanel);
}

RS_COMPONENT(Panel, "Panel") { Panel::Fields(t); }
