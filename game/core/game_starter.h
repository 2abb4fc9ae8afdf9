// game/core/game_starter.h
// Keeps a process-wide flag telling whether a game is under way (set by the
// hub's start event, cleared by its win and lose events) and raises the
// main-menu event once before its first frame.
#pragma once

#include "engine/core/component.h"

class GameStarter : public rs::Component {
public:
    static bool IsGameStarted() { return isGameStarted; }

    void OnEnable() override;
    void Start() override;

private:
    static inline bool isGameStarted = false;
};
