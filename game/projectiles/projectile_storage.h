// game/projectiles/projectile_storage.h
// The scene-wide parent of live projectiles. DestroyProjectiles ends them
// all at the end of a shooting phase; each enemy projectile leaves a puff.
#pragma once

#include "game/core/singleton.h"

class ProjectileStorage : public Singleton::Singleton<ProjectileStorage> {
public:
    // Destroys every direct child (at the end of the frame).
    virtual void DestroyProjectiles();
};
