// game/enemies/fatal_hit.h
// Throws a body up and back relative to its facing. On an enemy, with
// `body` set, the enemy's death throws that body (the killing blow); scene
// files may also bind OnFatalHit to an event of their own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

class Enemy;

class FatalHit : public rs::Component {
public:
    float force = 100;  // impulse strength
    rs::Ref<rs::Transform> body;  // thrown when the enemy on this object dies; empty: nothing by itself

    void OnEnable() override;
    void OnDisable() override;

    // target carries a rigid body; its constraints are removed first.
    void OnFatalHit(rs::Transform& target);

private:
    void EnemyKilled(Enemy& enemy, bool headshot);
};
