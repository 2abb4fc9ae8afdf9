// game/feedback/blast_shake.cpp
#include "game/feedback/blast_shake.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/core/level_run.h"
#include "game/player/camera_shake.h"
#include "game/player/player.h"

void BlastShake::Start() {
    const rs::Ref<Player>& player = LevelRun::Current().GetPlayer();
    if (!player || !player->cameraFollowBy || range <= 0) return;
    CameraShake* shake = player->cameraFollowBy->gameObject().GetComponent<CameraShake>();
    if (!shake) return;
    const float distance = rs::Distance(transform().position(), player->cameraFollowBy->position());
    if (distance >= range) return;
    shake->ShakeCamera(duration, magnitude * (1 - distance / range), noize);
}

RS_COMPONENT(BlastShake, "BlastShake") {
    t.field("duration", &BlastShake::duration)
        .field("magnitude", &BlastShake::magnitude)
        .field("noize", &BlastShake::noize)
        .field("range", &BlastShake::range);
}
