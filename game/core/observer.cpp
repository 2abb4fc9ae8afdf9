// game/core/observer.cpp
#include "game/core/observer.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"

Observer::Observer() {
    OnLoseLevel.Add([] { rs::Log::Debug("OnLoseLevel trigerred"); });
    OnWinLevel.Add([] { rs::Log::Debug("OnWinLevel trigerred"); });
    OnStartGame.Add([] { rs::Log::Debug("OnStartGame trigerred"); });
    OnRestartGame.Add([] { rs::Log::Debug("OnRestart trigerred"); });
    OnLoadMainMenu.Add([] { rs::Log::Debug("OnLoadMainMenu trigerred"); });
    OnLevelManagerLoaded.Add([](int) { rs::Log::Debug("OnLevelManagerLoaded trigerred"); });
    OnLoadNextLevel.Add([] { rs::Log::Debug("OnLoadNextLevel trigerred"); });
    OnAddingScore.Add([](int) { rs::Log::Debug("OnAddingScore trigerred"); });
    OnGetStimulationText.Add([](StimulType) { rs::Log::Debug("OnGetStimulationText triggered"); });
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
