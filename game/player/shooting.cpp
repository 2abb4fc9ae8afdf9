// game/player/shooting.cpp
#include "game/player/shooting.h"

#include "engine/core/reflect.h"

RS_COMPONENT(Shooting, "Shooting") {}
