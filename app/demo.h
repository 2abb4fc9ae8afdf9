// app/demo.h
// Components of the demo scene (content/scenes/demo.json): something that
// turns, something that spawns template copies at random places and lets
// them expire, something that echoes input, and the tuning asset the
// spawner reads. They exercise scene
// files, templates, assets, stored settings and the trace end to end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

class DemoTuning : public rs::Asset {
public:
    float interval = 0.5f;  // seconds of game time between spawns
    float lifetime = 1.0f;  // seconds of game time a copy lives; 0: forever
};

// Turns `target` (itself when unset) about `axis` at `speed` degrees per second.
class DemoSpinner : public rs::Component {
public:
    float speed = 90;
    rs::Vec3 axis{0, 1, 0};
    rs::Ref<rs::Transform> target;
    void Update() override;
};

// Spawns copies of `prefab` under itself, each at a random point of the box
// +-`area` around it, every tuning interval; counts its runs in the stored
// setting `prefsKey` when one is named.
class DemoSpawner : public rs::Component {
public:
    rs::Ref<rs::GameObject> prefab;
    std::shared_ptr<DemoTuning> tuning;
    rs::Vec3 area{1, 0, 1};
    int maxCount = 0;  // 0: no limit
    std::string prefsKey;
    int spawned = 0;

    void Start() override;
    void Update() override;

private:
    float timer_ = 0;
};

// Logs the input it sees: presses and releases of the primary and secondary
// pointer with their position, and presses and releases of `keys`.
class DemoInputEcho : public rs::Component {
public:
    std::vector<std::string> keys;
    void Update() override;
};
