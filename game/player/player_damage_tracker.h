// game/player/player_damage_tracker.h
// On the player's hit colliders; declared beside the player it hurts.
#pragma once

#include "game/player/player.h"
