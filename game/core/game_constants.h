// game/core/game_constants.h
// Constants of the game: the stored-settings key of the designer's level
// number.
#pragma once

#include "engine/core/component.h"

class GameConstants : public rs::Component {
public:
    static constexpr const char* PrefsCurrentLevel = "currentLevel";
};
