// game/player/damage_vingette.cpp
#include "game/player/damage_vingette.h"

#include "engine/core/reflect.h"

RS_COMPONENT(DamageVingette, "DamageVingette") {}
