// game/core/ui_manager.cpp
#include "game/core/ui_manager.h"

#include "engine/core/reflect.h"
#include "game/core/panel.h"

// Keeps one panel per screen state and moves between screens by toggling two panels. Init fills
// the map, and a state change looks up both the old and the new state with at(), which throws for
// a state that has no entry, so a new State value needs a line in Init too.
RS_ENUM(UIManager::State, "UIManager.State", {"MainMenu", 0}, {"Play", 1}, {"Failed", 2}, {"Win", 3});

// The constructor registers the panels as they are (still unset); creation
// registers them again with the values from the scene.
UIManager::UIManager() { Init(); }

void UIManager::Awake() { Init(); }

void UIManager::Init() {
    _default = rs::Ref<UIManager>(this);
    panels[State::MainMenu] = panelMainMenu;
    panels[State::Play] = panelProgress;
    panels[State::Win] = panelLevelWin;
    panels[State::Failed] = panelLevelFailed;
}

void UIManager::CurState(State value) {
    if (value == curState) return;
    panels.at(curState)->TogglePanel(false);
    panels.at(value)->TogglePanel(true);
    // Written last: while the new panel's show handler runs, CurState() still returns the old
    // state.
    curState = value;
}

// The curState property writes the field directly, so a value set through it toggles no panel.
void UIManager::Fields(rs::TypeBuilder<UIManager>& t) {
    t.field("panelProgress", &UIManager::panelProgress)
        .field("panelLevelFailed", &UIManager::panelLevelFailed)
        .field("panelLevelWin", &UIManager::panelLevelWin)
        .field("panelMainMenu", &UIManager::panelMainMenu)
        .property<State>(
            "curState", [](const UIManager& u) { return u.curState; },
            [](UIManager& u, State s) { u.curState = s; });
}

RS_COMPONENT(UIManager, "UIManager") { UIManager::Fields(t); }
