// game/projectiles/projectile_enemy.cpp
#include "game/projectiles/projectile_enemy.h"

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"

void ProjectileEnemy::DestoyPrijictile() {
    rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(puff->gameObject(), transform().position(), rs::QuatIdentity());
}

RS_COMPONENT(ProjectileEnemy, "ProjectileEnemy") { t.inherit("ProjectileBase"); }
