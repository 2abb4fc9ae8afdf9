// game/player/player.cpp
#include "game/player/player.h"

#include "engine/core/reflect.h"

RS_COMPONENT(Player, "Player") {
    t.field("IsShootable", &Player::IsShootable)
        .field("useSheild", &Player::useSheild)
        .field("CurrentGun", &Player::CurrentGun)
        .field("Shield", &Player::Shield)
        .field("firsFaceCam", &Player::firsFaceCam);
}
