// game/player/player_damage_tracker.cpp
#include "game/player/player_damage_tracker.h"

#include "engine/core/reflect.h"

RS_COMPONENT(PlayerDamageTracker, "PlayerDamageTracker") {}
