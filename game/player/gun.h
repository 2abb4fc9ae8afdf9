// game/player/gun.h
// A player weapon model's firing statistics. Stand-in with the members other
// subsystems reach; the gun issue builds its behaviour (rest pose, Shoot along
// a camera ray, recoil).
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

enum class GunTypes : int { Pistol = 0, Scar = 1, RPG = 2 };

class Gun : public rs::Component {
public:
    GunTypes gunType = GunTypes::Pistol;
    float damage = 0;
    float headShotDamage = 0;
    int maxBullets = 0;
    float reloadTime = 0;
    float firingRate = 0;
    float firstShotDelay = 0;
    rs::Vec3 rotationAmount{0, 0, 0};
    rs::Ref<rs::GameObject> RpgProjeclile;

    // Fires one projectile along a camera ray (through the crosshair).
    virtual void Shoot(const rs::Ray& /*ray*/) {}
};
