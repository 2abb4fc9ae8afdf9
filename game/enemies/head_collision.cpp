// game/enemies/head_collision.cpp
#include "game/enemies/head_collision.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/enemies/enemy.h"

void HeadCollision::Awake() { rs::Audio::Prepare(hitSound); }

// The sound plays on every call, before the enemy decides whether the shot counts, so an ignored
// head shot is heard too. The enemy reference must be set.
void HeadCollision::Headshot(float damage) {
    rs::Audio::Play(hitSound, transform().position());
    enemy->Headshot(damage);
}

RS_COMPONENT(HeadCollision, "HeadCollision") {
    t.field("enemy", &HeadCollision::enemy)
        .field("hitSound", &HeadCollision::hitSound)
        .operation("Headshot", &HeadCollision::Headshot);
}
