// game/player/health_bar.cpp
#include "game/player/health_bar.h"

#include "engine/core/reflect.h"

RS_COMPONENT(HealthBar, "HealthBar") {}
