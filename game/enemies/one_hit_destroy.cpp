// game/enemies/one_hit_destroy.cpp
#include "game/enemies/one_hit_destroy.h"

#include "engine/core/reflect.h"

RS_COMPONENT(OneHitDestroy, "OneHitDestroy") {}
