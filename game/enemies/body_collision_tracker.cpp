// game/enemies/body_collision_tracker.cpp
#include "game/enemies/body_collision_tracker.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/enemies/enemy.h"

void BodyCollisionTracker::Awake() { rs::Audio::Prepare(hitSound); }

// The sound plays before the damage is passed on, so a hit that the enemy ignores, such as one on
// a dead enemy, is still heard. The enemy reference must be set.
void BodyCollisionTracker::BodyShot(float damage) {
    rs::Audio::Play(hitSound, transform().position());
    enemy->SetDamage(damage);
}

RS_COMPONENT(BodyCollisionTracker, "BodyCollisionTracker") {
    t.field("enemy", &BodyCollisionTracker::enemy)
        .field("hitSound", &BodyCollisionTracker::hitSound)
        .operation("BodyShot", &BodyCollisionTracker::BodyShot);
}
