// game/projectiles/projectile_enemy.h
// An enemy's bullet: flies and hits as every projectile does and leaves a
// smoke puff wherever it is destroyed.
#pragma once

#include "game/projectiles/projectile_base.h"

class ProjectileEnemy : public ProjectileBase {
public:
    void DestoyPrijictile() override;
    bool HurtsPlayer() const override { return true; }
};
