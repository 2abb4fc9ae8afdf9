// game/projectiles/projectile_base.cpp
#include "game/projectiles/projectile_base.h"

#include "engine/core/reflect.h"

RS_COMPONENT(ProjectileBase, "ProjectileBase") { t.field("ReboundDamage", &ProjectileBase::ReboundDamage); }
