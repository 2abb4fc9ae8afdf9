// game/player/shield.cpp
#include "game/player/shield.h"

#include "engine/core/reflect.h"

RS_COMPONENT(Shield, "Shield") {
    t.field("Offset", &Shield::Offset)
        .field("RotationY", &Shield::RotationY)
        .field("Ease", &Shield::Ease)
        .field("shieldoffset", &Shield::shieldoffset);
}
