// game/enemies/head_collision.cpp
#include "game/enemies/head_collision.h"

#include "engine/core/reflect.h"

RS_COMPONENT(HeadCollision, "HeadCollision") {
    t.field("enemy", &HeadCollision::enemy).operation("Headshot", &HeadCollision::Headshot);
}
