// game/core/screens.h
// The per-screen components: each binds its handlers to its panel's show
// and hide events and to its button's click when it is created, and fills
// its screen's texts when the panel shows.
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class HealthBar;
class Panel;

// Main menu: header "Level n" naming the level the start button plays, the
// start button.
class PanelStartMenu : public rs::Component {
public:
    rs::Ref<Panel> panel;
    rs::Ref<rs::Button> buttonStart;
    rs::Ref<rs::Text> header;
    rs::Sound tapSound{"button_tap"};  // every click of the button

    void Awake() override;
    void OnDestroy() override;

private:
    void HandlePanelShow();
    void HandlePanelHide() {}
    void HandleOnButtonStart();
    // Writes the header from the catalogue's stored count.
    void ShowLevelNumber();

    // The button acts once per showing of the screen: set by its press,
    // cleared when the panel shows again.
    bool _pressed = false;
    rs::ScopedConnection panelShown_, panelHidden_;  // the panel's show and hide listeners
};

// Win screen: title, the money this level earned, the stored money, kills
// of the run, the next button.
class PanelWin : public rs::Component {
public:
    rs::Ref<Panel> panel;
    rs::Sound tapSound{"button_tap"};  // every click of the button

    void Awake() override;

    static void Fields(rs::TypeBuilder<PanelWin>& t);

private:
    void HandlePanelShow();
    void HandlePanelHide() {}
    void HandleNextButton();

    // The button acts once per showing of the screen: set by its press,
    // cleared when the panel shows again.
    bool _pressed = false;
    rs::ScopedConnection panelShown_, panelHidden_;  // the panel's show and hide listeners

    // Titles
    rs::Ref<rs::Text> title;
    rs::Ref<rs::Button> buttonNext;
    rs::Ref<rs::Text> money;
    rs::Ref<rs::Text> kills;
    // "+N": the stored money now less what it was when the run started
    // (may be empty).
    rs::Ref<rs::Text> earned;
};

// Fail screen: title, the restart button.
class PanelFailed : public rs::Component {
public:
    rs::Ref<Panel> panel;
    rs::Sound tapSound{"button_tap"};  // every click of the button

    void Awake() override;

    static void Fields(rs::TypeBuilder<PanelFailed>& t);

private:
    void HandlePanelShow();
    void HandlePanelHide() {}
    void HandleButtonRestart();

    // The button acts once per showing of the screen: set by its press,
    // cleared when the panel shows again.
    bool _pressed = false;
    rs::ScopedConnection panelShown_, panelHidden_;  // the panel's show and hide listeners

    rs::Ref<rs::Button> buttonRestart;
    rs::Ref<rs::Text> title;
};

namespace Morrowfen::Source {

// The in-play HUD screen. Self-registered: the constructor makes it the
// Default. When it shows (the run starts) it notes the stored money, so the
// win screen can tell what the level earned.
class PanelProgress : public rs::Component {
public:
    PanelProgress();

    static rs::Ref<PanelProgress> Default() { return _default; }

    rs::Ref<Panel> panel;
    rs::Ref<HealthBar> healthBar;  // the player's HUD health bar; read by nothing

    void Awake() override;

    // The stored "CurrentMoney" when the HUD last showed.
    int moneyAtStart() const { return _moneyAtStart; }

private:
    void HandlePanelShow();
    void HandlePanelHide() {}

    int _moneyAtStart = 0;

    static inline rs::Ref<PanelProgress> _default;
    rs::ScopedConnection panelShown_, panelHidden_;  // the panel's show and hide listeners
};

}  // namespace Morrowfen::Source
