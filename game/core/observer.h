// game/core/observer.h
// The event hub: the game's broadcast events as public callback lists. The
// constructor puts a log handler first on every event but the mouse-button
// one, so raising an event with no listener still leaves a line in the log.
// CallOnWinLevel/CallOnLoseLevel end the level at most once per hub.
#pragma once

#include "engine/core/event.h"
#include "game/core/singleton.h"
#include "game/feedback/stimul_type.h"

class Observer : public Singleton::Singleton<Observer> {
public:
    Observer();

    rs::Event<> OnLoseLevel;
    rs::Event<> OnWinLevel;
    rs::Event<> OnStartGame;
    rs::Event<> OnRestartGame;
    rs::Event<> OnLoadMainMenu;
    rs::Event<int> OnLevelManagerLoaded;  // level number
    rs::Event<> OnLoadNextLevel;
    rs::Event<int> OnAddingScore;  // score to add
    rs::Event<StimulType> OnGetStimulationText;
    rs::Event<> OnLeftMouseButtonDown;  // starts empty

    // Raise OnWinLevel / OnLoseLevel unless either has been raised through
    // these guards before; bindable from scene files.
    void CallOnWinLevel();
    void CallOnLoseLevel();

private:
    bool isLevelCompleted = false;
};
