// tests/game/core/flow_fixture.h
// A small world for the run controller and the screens, read from JSON in
// the test: the HUD holder with its touch area and labels, the four screens,
// the projectile parent and one level (controller, player on a path, packs of
// enemies). The player, enemies and money flight are recording doubles of
// the roster classes; the touch area is the real one, its operations the
// controller drives followed through Shooting::controlWatch.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "game/core/canvas.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"
#include "game/enemies/enemy.h"
#include "game/feedback/get_money_animation.h"
#include "game/player/player.h"
#include "game/player/shooting.h"

// Calls the doubles saw, in order ("Player.StartGame", "Enemy.StartShooting E1").
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class RecPlayer : public Player {
public:
    void Awake() override {}  // a double: no guns or cameras to set up
    void StartGame() override { Calls().push_back("Player.StartGame"); }
    void StartShooting(rs::Transform& p) override {
        Calls().push_back("Player.StartShooting " + p.gameObject().name());
    }
    void StartRunShooting(rs::Transform& p) override {
        Calls().push_back("Player.StartRunShooting " + p.gameObject().name());
    }
    void EndShooting() override { Calls().push_back("Player.EndShooting"); }
    void OnWin() override { Calls().push_back("Player.OnWin"); }
};

class RecEnemy : public Enemy {
public:
    void StartShooting() override { Calls().push_back("Enemy.StartShooting " + gameObject().name()); }
    void FullStop() override { Calls().push_back("Enemy.FullStop " + gameObject().name()); }
};

// Keeps the callback so the test decides when the coins arrive.
class RecMoneyFlight : public GetMoneyAnimation {
public:
    static inline std::function<void()> pending;
    static inline std::string target;
    void Initialize(rs::Transform& t, std::function<void()> callback) override {
        target = t.gameObject().name();
        pending = std::move(callback);
    }
};

struct FlowWorld {
    rs::Harness h;
    rs::GameObject* world = nullptr;

    // packs: enemy names per pack; triggers: [percent, call, pack name or ""];
    // stored: settings stored before the world wakes ({"CurrentMoney": 37}).
    struct Trigger {
        float at;
        std::string call;
        std::string pack;
    };
    FlowWorld(std::vector<std::vector<std::string>> packs, std::vector<Trigger> triggers,
              nlohmann::json runFields = {}, int levelCount = 2,
              nlohmann::json stored = nlohmann::json::object());
    // Leaves the touch area's operations to themselves again.
    ~FlowWorld() { Shooting::controlWatch = nullptr; }
    FlowWorld(const FlowWorld&) = delete;
    FlowWorld& operator=(const FlowWorld&) = delete;

    rs::Scene& scene() { return h.scene(); }
    GameManager& run() { return *GameManager::Instance(); }
    Canvas& canvas() { return *Canvas::Instance(); }
    Shooting& touch() { return *canvas().CrosshairControllArea; }
    rs::PathFollower& follower();
    RecEnemy& enemy(const std::string& name);
    std::string text(const std::string& path);
    UIManager::State state() { return UIManager::Default()->CurState(); }
    // Respawns the current level through the catalogue (a restart).
    void SpawnLevel();
    LevelManagement* levels = nullptr;

    nlohmann::json levelJson;
};

// The progression reports sent while it lives: (status, level name).
struct AnalyticsLog {
    std::vector<std::pair<std::string, std::string>> events;
    AnalyticsLog() {
        rs::Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            if (kind == "analytics") events.emplace_back(f.value("status", ""), f.value("name", ""));
        });
    }
    ~AnalyticsLog() { rs::Trace::SetSink({}); }
    int Count(const std::string& status) const {
        int n = 0;
        for (auto& e : events) n += e.first == status;
        return n;
    }
};

// A field of a component as its table writes it (private fields too).
nlohmann::json FieldOf(const rs::Component& c, const std::string& field);
