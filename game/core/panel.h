// game/core/panel.h
// A screen's root: shows and hides its direct children with the animation
// states "Panel In" and "Panel Out", and raises OnPanelShow / OnPanelHide.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Panel : public rs::Component {
public:
    Panel();

    rs::Ref<rs::Animator> animator;
    bool hideOnStart = true;

    // Listeners of the show and hide events (each starts with one empty
    // callback). Remove by the id Add returned.
    int AddOnPanelShow(std::function<void()> fn) { return OnPanelShow.Add(std::move(fn)); }
    bool RemoveOnPanelShow(int id) { return OnPanelShow.Remove(id); }
    int AddOnPanelHide(std::function<void()> fn) { return OnPanelHide.Add(std::move(fn)); }
    bool RemoveOnPanelHide(int id) { return OnPanelHide.Remove(id); }

    void Start() override;
    // true opens, false closes; the routine's first step runs inside the call.
    void TogglePanel(bool arg);

    static void Fields(rs::TypeBuilder<Panel>& t);

private:
    void SetActiveChild(bool arg);
    rs::Routine OpenPanel();
    rs::Routine ClosePanel();

    rs::Event<> OnPanelShow;
    rs::Event<> OnPanelHide;
};
