// game/pooling/pool.h
// The pooler's tuning assets (content/resources, "type": "Pool" or
// "PoolGroup"). A pool hands out copies of one template; a group gathers
// pools with integer weights. The queue and the container live on the asset
// itself, so they are shared by every pooler listing it and outlive a scene
// while the asset stays loaded.
//
//   { "type": "Pool", "template": {"template": "pooling/Cube1"}, "nameAsTag": false, "poolTag": "1" }
//   { "type": "PoolGroup", "groupTag": "cubes",
//     "poolsInGroup": [ {"weight": 1, "pool": {"asset": "pooling/Pool1"}} ] }
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class Pool : public rs::Asset {
public:
    rs::Ref<rs::GameObject> template_;  // "template" in files
    bool nameAsTag = true;              // the template's name replaces poolTag at initialisation
    std::string poolTag;
    bool autoReturn = false;
    float autoReturnDelay = 1.0f;  // seconds of game time

    // Run-time state, not edited.
    std::deque<rs::Ref<rs::GameObject>> poolQueue;  // oldest return first
    rs::Ref<rs::Transform> parent;                  // "<tag>Pool", made on first need
};

struct WeightedPool {
    int weight = 0;
    rs::AssetRef<Pool> pool;
};

class PoolGroup : public rs::Asset {
public:
    std::string groupTag;
    std::vector<WeightedPool> poolsInGroup;  // in draw order
    int totalWeight = 0;                     // set by CalculateTotalWeight

    void CalculateTotalWeight();
};
