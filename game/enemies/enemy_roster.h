// game/enemies/enemy_roster.h
// The enemies of a level as the HUD's gauges read them, without the Enemy
// class: listed once under the level's root, then each read for whether it
// still exists, whether it is dead, and its object and transform. Whether an
// enemy is in the pack being fought is the level run's answer
// (LevelRun::InCurrentPack). Gauges that include only this header are not
// rebuilt when enemy.h changes; the reads are defined beside the enemy.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace rs {
class GameObject;
}

class Enemy;

class EnemyRoster {
public:
    // Lists every Enemy under root, root included and inactive objects too,
    // depth first in child order, in place of what was listed before.
    void List(const rs::GameObject& root);
    size_t size() const { return enemies_.size(); }
    // The i-th listed enemy while it still exists, else null.
    const Enemy* at(size_t i) const;

private:
    std::vector<rs::Ref<rs::Component>> enemies_;
};

// The enemy has died (Enemy::Dead).
bool EnemyDead(const Enemy& enemy);
// The enemy as the component it is: its object and transform.
const rs::Component& EnemyComponent(const Enemy& enemy);
