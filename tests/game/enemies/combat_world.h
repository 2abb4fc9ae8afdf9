// tests/game/enemies/combat_world.h
// A small fight for the enemy, prop and projectile tests, read from JSON:
// a run controller (no ride: its creation steps are left out), a player
// standing at the origin with its first-person camera and gun, the HUD
// holder's labels, the projectile parent, a main camera and packs of enemies
// and props spawned from the game's own templates with field overrides.
// The harness steps 1/64 s frames, so timings land exactly on frames.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/testing/harness.h"
#include "game/core/canvas.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/projectiles/projectile_storage.h"

// The run controller without its level set-up (tuning, path, HUD lookups).
class StillRun : public GameManager {
public:
    void Awake() override {}
    void Start() override {}
};

// A player that only holds the members enemies and projectiles read.
class StillPlayer : public Player {
public:
    void Awake() override {}
    void OnEnable() override {}
    void OnDisable() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
};

class StillGun : public Gun {
public:
    void Awake() override {}
    void OnEnable() override {}
    void OnDisable() override {}
    void Start() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
};

using Packs = std::vector<nlohmann::json>;

struct CombatWorld {
    static constexpr float kDt = 1.0f / 64.0f;
    rs::Harness h{kDt};

    // packs: the objects of each pack (template instances with overrides);
    // extra: other objects of the level (walls, props, walk targets).
    // Every pack is registered in shootingGoals; pack 0 is current.
    explicit CombatWorld(std::vector<nlohmann::json> packs, nlohmann::json extra = nlohmann::json::array());
    // No fight in these tests writes an error line.
    ~CombatWorld();

    rs::Scene& scene() { return h.scene(); }
    GameManager& run() { return *GameManager::Instance(); }
    StillPlayer& player() { return *player_; }
    StillGun& gun() { return *gun_; }
    ProjectileStorage& storage() { return *ProjectileStorage::Instance(); }
    rs::GameObject& Find(const std::string& path);
    template <class T>
    T& Get(const std::string& path) {
        return *Find(path).GetComponent<T>();
    }
    Enemy& enemy(const std::string& path) { return Get<Enemy>("World/Level/" + path); }

    // Seconds of game time at which new projectiles appeared under the
    // storage while stepping `frames` frames.
    std::vector<float> StepAndClockShots(int frames);

    rs::GameObject* world = nullptr;

private:
    StillPlayer* player_ = nullptr;
    StillGun* gun_ = nullptr;
};

// An enemy from the game's template: {"template", "name", "position", "override"}.
nlohmann::json EnemyAt(const std::string& name, rs::Vec3 position, nlohmann::json enemyFields = nlohmann::json::object());
// A template instance at a position.
nlohmann::json Instance(const std::string& templ, const std::string& name, rs::Vec3 position,
                        nlohmann::json overrides = nlohmann::json::object());
// A static box (a wall) of the given size.
nlohmann::json Wall(const std::string& name, rs::Vec3 position, rs::Vec3 size, nlohmann::json components = nlohmann::json::array());

// A registered field of a component as its table writes it (private fields too).
nlohmann::json FieldOf(const rs::Component& c, const std::string& field);
// The state an animator is in or fading to.
std::string AnimState(const rs::Animator& a);
