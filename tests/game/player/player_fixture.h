// tests/game/player/player_fixture.h
// A small world for the player's components, read from JSON: the main
// camera, the HUD holder with the touch area (crosshair, bullets label,
// magazine icons), the player's health slider and the vignette, the four
// screens, the projectile parent, and one level (run controller, the player
// template of content/, one pack 10 units ahead and a target box behind it).
// The clock is 50 frames a second, so every frame is one physics step.
#pragma once

#include <cstdio>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/testing/harness.h"
#include "engine/input/input.h"
#include "engine/ui/slider.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/game_manager.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shield.h"
#include "game/player/shooting.h"

class PlayerWorld : public ::testing::Test {
public:
    static constexpr float kDt = 0.02f;  // real seconds per frame
    static constexpr rs::Vec2 kCentre{270, 480};

protected:

    PlayerWorld();
    ~PlayerWorld() override;

    rs::Scene& scene() { return h.scene(); }
    GameManager& run() { return *GameManager::Instance(); }
    Player& player() { return *run().Player; }
    Shooting& touch() { return *Canvas::Instance()->CrosshairControllArea; }
    Gun& gun() { return *player().CurrentGun; }
    rs::Transform& shield() { return player().Shield->transform(); }
    ::Shield& shieldPose() { return *player().Shield->GetComponent<::Shield>(); }
    rs::Transform& pack() { return scene().FindByPath("World/Level/Packs/Pack1")->transform(); }
    rs::Transform& storage() { return scene().FindByPath("World/Storage")->transform(); }
    rs::Slider& healthSlider() { return *scene().FindByPath("World/Canvas/Health")->GetComponent<rs::Slider>(); }
    rs::GameObject& find(const std::string& path) { return *scene().FindByPath(path); }
    DataGameMain& tuning() { return *DataGameMain::Default(); }

    // Real seconds since the clock started.
    double now() const { return rs::Time::realtimeSinceStartup(); }

    // The level start and a stopping pack with the finger up, as the run
    // controller calls them.
    void StartLevel();
    void ArmPack();
    void EndPack();

    // Pointer on the touch area, then one frame.
    void Press(rs::Vec2 at = kCentre);
    void Move(rs::Vec2 to);
    void Release();

    // Steps frame by frame for `seconds` of real time, writing the real time
    // of every shot (the magazine count going down) and of every start and
    // end of a reload.
    struct Timeline {
        std::vector<double> shots, reloadStarts, reloadEnds;
    };
    void Record(float seconds, Timeline& out);
    static std::vector<double> Relative(const std::vector<double>& times, double origin);

    // The number of error lines so far; each is printed so a failure shows it.
    int errors() {
        auto lines = h.log().Lines(rs::LogLevel::Error);
        for (const auto& line : lines) std::fprintf(stderr, "error line: %s\n", line.c_str());
        return static_cast<int>(lines.size());
    }

    rs::Harness h{kDt};
    rs::GameObject* world = nullptr;
};

// Times equal to a tenth of a frame.
void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want);
