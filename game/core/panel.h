// game/core/panel.h
// A screen's root: shows and hides its direct children with the animation
// states "Panel In" and "Panel Out", and raises OnPanelShow / OnPanelHide.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/ui/button.h"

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
    // From the moment a close starts, the buttons under the panel take no
    // press; opening again cancels a close still waiting and makes them
    // pressable again.
    void TogglePanel(bool arg);
    // True from the start of a close until the panel opens again.
    bool closing() const { return _closing; }

    static void Fields(rs::TypeBuilder<Panel>& t);

private:
    void SetActiveChild(bool arg);
    rs::Routine OpenPanel();
    rs::Routine ClosePanel();

    void SetButtonsPressable(bool pressable);

    rs::Event<> OnPanelShow;
    rs::Event<> OnPanelHide;
    rs::Coroutine _closeRoutine;
    bool _closing = false;
    // The buttons a close made unpressable, given back at the next open (a
    // button the scene made unpressable stays so).
    std::vector<rs::Ref<rs::Button>> _heldButtons;
};
