// game/core/game_constants.cpp
#include "game/core/game_constants.h"

#include "engine/core/reflect.h"

// Registers GameConstants by name; it has no fields to bind.
RS_COMPONENT(GameConstants, "GameConstants") {}
