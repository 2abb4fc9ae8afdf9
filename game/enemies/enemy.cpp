// game/enemies/enemy.cpp
#include "game/enemies/enemy.h"

#include "engine/core/reflect.h"

RS_COMPONENT(Enemy, "Enemy") { t.field("Dead", &Enemy::Dead).field("Reward", &Enemy::Reward); }
