// tests/engine/io/io_types.h
// Small registered types for the io tests: one component with a field of
// every kind, a plain target component, one with a field named "type", a
// record and a tuning asset. The fixture files under tests/fixtures/io use
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace iotest {

enum class IoMode { Slow = 0, Fast = 1 };

struct IoTarget : rs::Component {
    std::string label = "none";
    rs::Ref<rs::GameObject> link;
    rs::Ref<rs::GameObject> other;
    int pings = 0;
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
    void Ping() { ++pings; }
};

struct IoTuning : rs::Asset {
    float speed = 1;
    int steps = 0;
    rs::Ref<rs::GameObject> ball;
    bool loaded = false;
    void OnLoaded() override { loaded = true; }
};

struct IoGun {
    IoMode kind = IoMode::Slow;
    float rate = 1;
    rs::Ref<rs::GameObject> prefab;
};

struct IoKinds : rs::Component {
    int count = 1;
    float ratio = 0.5f;
    bool flag = false;
    std::string label = "none";
    IoMode mode = IoMode::Slow;
    IoMode modeByNumber = IoMode::Slow;
    rs::Vec2 v2{0, 0};
    rs::Vec3 v3{0, 0, 0};
    rs::Vec4 v4{0, 0, 0, 0};
    rs::Color tint{1, 1, 1, 1};
    rs::Color hex{1, 1, 1, 1};
    rs::Quat turn{1, 0, 0, 0};
    std::vector<int> numbers;
    std::vector<rs::Ref<rs::Transform>> targets;
    std::vector<IoGun> guns;
    rs::Ref<rs::GameObject> object;
    rs::Ref<rs::Transform> place;
    rs::Ref<IoTarget> target;
    rs::Ref<IoKinds> self;
    rs::Ref<rs::GameObject> prefab;
    rs::Ref<rs::GameObject> prefabChild;
    std::shared_ptr<IoTuning> tuning;
    rs::BoundCalls onHit;

    int added = 0;
    rs::Ref<rs::Transform> taken;
    void Add(int n) { added += n; }
    void Take(rs::Transform* t) { taken = t; }
};

// Has a field named like the key that names a component in a file.
struct IoTyped : rs::Component {
    IoMode type = IoMode::Slow;
    int count = 0;
};

}  // namespace iotest
