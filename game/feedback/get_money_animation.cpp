// game/feedback/get_money_animation.cpp
#include "game/feedback/get_money_animation.h"

#include "engine/core/reflect.h"

RS_COMPONENT(GetMoneyAnimation, "GetMoneyAnimation") {}
