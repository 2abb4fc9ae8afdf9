// game/pooling/spawner.h
// The pooler's demonstration: for as long as it lives, spawns one object
// from each of the pools "1", "2" and "3" and then three from the group
// "cubes", each at a random whole-metre offset up and right of itself.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

class Spawner : public rs::Component {
public:
    void Start() override { StartCoroutine(Spawning()); }

private:
    rs::Routine Spawning();
};
