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
    if (arg)
        StartCoroutine(OpenPanel());
    else
        StartCoroutine(ClosePanel());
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
}

void Panel::Fields(rs::TypeBuilder<Panel>& t) {
    t.field("animator", &Panel::animator)
        .field("hideOnStart", &Panel::hideOnStart)
        .operation("TogglePanel", &Panel::TogglePanel);
}

RS_COMPONENT(Panel, "Panel") { Panel::Fields(t); }
