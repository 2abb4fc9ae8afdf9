// game/core/ui_manager.h
// The screen state: writing CurState closes the current screen's panel and
// opens the new one's. Self-registered: Init() makes it the Default.
#pragma once

#include <map>

#include "engine/core/component.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Panel;

class UIManager : public rs::Component {
public:
    enum class State : int { MainMenu = 0, Play = 1, Failed = 2, Win = 3 };

    UIManager();

    static rs::Ref<UIManager> Default() { return _default; }

    rs::Ref<Panel> panelProgress;
    rs::Ref<Panel> panelLevelFailed;
    rs::Ref<Panel> panelLevelWin;
    rs::Ref<Panel> panelMainMenu;

    State CurState() const { return curState; }
    // Same state: nothing. Otherwise close the current panel, open the new
    // one (its show handler has run when this returns), then switch.
    void CurState(State value);

    void Awake() override;

    static void Fields(rs::TypeBuilder<UIManager>& t);

private:
    void Init();

    static inline rs::Ref<UIManager> _default;
    std::map<State, rs::Ref<Panel>> panels;
    State curState = State::MainMenu;
};
