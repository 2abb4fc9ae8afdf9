// game/core/observer.cpp
#include "game/core/observer.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"

// Gives the hub's events their log lines and ends a level through two guarded raises that share
// one flag. Whichever of win or loss comes first shuts out the other, and nothing here clears the
// flag again. Invoking OnWinLevel or OnLoseLevel directly bypasses it.
Observer::Observer() {
    OnLoseLevel.Add([] { rs::Log::Info("OnLoseLevel trigerred"); });
    OnWinLevel.Add([] { rs::Log::Info("OnWinLevel trigerred"); });
    OnStartGame.Add([] { rs::Log::Info("OnStartGame trigerred"); });
    OnRestartGame.Add([] { rs::Log::Info("OnRestart trigerred"); });
    OnLoadMainMenu.Add([] { rs::Log::Info("OnLoadMainMenu trigerred"); });
    OnLevelManagerLoaded.Add([](int) { rs::Log::Info("OnLevelManagerLoaded trigerred"); });
    OnLoadNextLevel.Add([] { rs::Log::Info("OnLoadNextLevel trigerred"); });
    OnAddingScore.Add([](int) { rs::Log::Info("OnAddingScore trigerred"); });
    OnGetStimulationText.Add([](StimulType) { rs::Log::Info("OnGetStimulationText triggered"); });
}

void Observer::CallOnWinLevel() {
    if (isLevelCompleted) return;
    // Set before the raise, so a listener that calls either guard from inside the event returns at
    // once.
    isLevelCompleted = true;
    OnWinLevel.Invoke();
}

void Observer::CallOnLoseLevel() {
    if (isLevelCompleted) return;
    isLevelCompleted = true;
    OnLoseLevel.Invoke();
}

RS_COMPONENT(Observer, "Observer") {
    t.operation("CallOnWinLevel", &Observer::CallOnWinLevel)
        .operation("CallOnLoseLevel", &Observer::CallOnLoseLevel);
}
