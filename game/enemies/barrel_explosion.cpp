// game/enemies/barrel_explosion.cpp
#include "game/enemies/barrel_explosion.h"

#include "engine/core/reflect.h"

RS_COMPONENT(BarrelExplosion, "BarrelExplosion") {}
