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
#include "engine/ui/graphic.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Panel : public rs::Component {
public:
    Panel();

    rs::Ref<rs::Animator> animator;
    bool hideOnStart = true;
    // Screens that share the screen: the children's images and labels stop
    // drawing at the start of a close, so the panel closing never shows over
    // the one opening. Controls that take presses are made clear instead of
    // turned off, so they still keep a second tap from the buttons of the
    // screen under them. The children stay active until the close ends, as
    // without it; the wait and OnPanelHide keep their time.
    bool hideOnClose = false;

    // Listeners of the show and hide events (each starts with one empty
    // callback). Keep the connection (a ScopedConnection leaves with its
    // holder), or remove by its id.
    rs::Connection AddOnPanelShow(std::function<void()> fn) { return OnPanelShow.Add(std::move(fn)); }
    bool RemoveOnPanelShow(int id) { return OnPanelShow.Remove(id); }
    rs::Connection AddOnPanelHide(std::function<void()> fn) { return OnPanelHide.Add(std::move(fn)); }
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
    // hideOnClose: turns the children's drawn controls off (false) or gives
    // back the ones it turned off (true).
    void SetChildrenDrawn(bool drawn);

    rs::Event<> OnPanelShow;
    rs::Event<> OnPanelHide;
    rs::Coroutine _closeRoutine;
    bool _closing = false;
    // The buttons a close made unpressable, given back at the next open (a
    // button the scene made unpressable stays so).
    std::vector<rs::Ref<rs::Button>> _heldButtons;
    // The controls a close turned off or made clear (with their colour).
    struct Undrawn {
        rs::Ref<rs::Graphic> graphic;
        rs::Color color;
        bool cleared;
    };
    std::vector<Undrawn> _undrawn;
};
