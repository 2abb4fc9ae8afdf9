// game/player/gun.cpp
#include "game/player/gun.h"

#include "engine/core/reflect.h"

RS_ENUM(GunTypes, "GunTypes", {"Pistol", 0}, {"Scar", 1}, {"RPG", 2});

RS_COMPONENT(Gun, "Gun") {
    t.field("gunType", &Gun::gunType)
        .field("damage", &Gun::damage)
        .field("headShotDamage", &Gun::headShotDamage)
        .field("maxBullets", &Gun::maxBullets)
        .field("reloadTime", &Gun::reloadTime)
        .field("firingRate", &Gun::firingRate)
        .field("firstShotDelay", &Gun::firstShotDelay)
        .field("rotationAmount", &Gun::rotationAmount)
        .field("RpgProjeclile", &Gun::RpgProjeclile);
}
