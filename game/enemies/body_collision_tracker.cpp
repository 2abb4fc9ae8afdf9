// game/enemies/body_collision_tracker.cpp
#include "game/enemies/body_collision_tracker.h"

#include "engine/core/reflect.h"

RS_COMPONENT(BodyCollisionTracker, "BodyCollisionTracker") {
    t.field("enemy", &BodyCollisionTracker::enemy).operation("BodyShot", &BodyCollisionTracker::BodyShot);
}
