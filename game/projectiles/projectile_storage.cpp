// game/projectiles/projectile_storage.cpp
#include "game/projectiles/projectile_storage.h"

#include "engine/core/reflect.h"

// Ends all direct children; because destruction waits for the frame's end, the child list isn't
// cut short under the running loop.
void ProjectileStorage::DestroyProjectiles() {
    for (rs::Transform* child : transform().children())
        rs::Engine::Get().scene().Destroy(child->gameObject());
}

RS_COMPONENT(ProjectileStorage, "ProjectileStorage") {
    t.operation("DestroyProjectiles", &ProjectileStorage::DestroyProjectiles);
}
