// game/core/game_starter.cpp
#include "game/core/game_starter.h"

#include "engine/core/reflect.h"
#include "game/core/observer.h"

void GameStarter::OnEnable() {
    // Added again on every enabling and never removed: each callback only
    // sets the flag, so repeats are harmless.
    rs::Ref<Observer> hub = Observer::Instance();
    hub->OnStartGame.Add([] { isGameStarted = true; });
    hub->OnWinLevel.Add([] { isGameStarted = false; });
    hub->OnLoseLevel.Add([] { isGameStarted = false; });
}

void GameStarter::Start() { Observer::Instance()->OnLoadMainMenu.Invoke(); }

RS_COMPONENT(GameStarter, "GameStarter") {}
