// game/enemies/fatal_hit.h
// Throws a body up and back relative to its facing. Bound to an event in
// scene files; nothing in the game calls it on its own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

class FatalHit : public rs::Component {
public:
    float force = 100;  // impulse strength

    // target carries a rigid body; its constraints are removed first.
    void OnFatalHit(rs::Transform& target);
};
