// game/projectiles/projectile_storage.h
// The parent of live projectiles. Stand-in: the projectile issue builds the
// projectiles; DestroyProjectiles destroys whatever lies under this object,
// which is all a projectile parent can hold.
#pragma once

#include "game/core/singleton.h"

class ProjectileStorage : public Singleton::Singleton<ProjectileStorage> {
public:
    virtual void DestroyProjectiles();
};
