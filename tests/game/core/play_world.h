// tests/game/core/play_world.h
// The game as it is played, for tests of what the player sees and does: the
// start scene (HUD, screens, touch area, catalogue) with the "TwoPacks" level
// of tests/fixtures/levels (a stopping pack of one pistol enemy, then one of
// three), stepped at 1/64 s frames with the finger and keys played through
// the input system. Stored settings are whatever the test opened before
// Launch(): in memory, or a folder, so a test can launch again and read what
// the last launch stored.
#pragma once

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/ui_system.h"
#include "game/core/canvas.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/player/shooting.h"

class PlayWorld {
public:
    static constexpr float kDt = 1.0f / 64.0f;
    // Whole frames until `seconds` have passed.
    static long Frames(double seconds) { return static_cast<long>(std::ceil(seconds / kDt - 1e-6)); }

    PlayWorld() { Launch(); }
    ~PlayWorld() {
        h.reset();
        rs::Input::Reset();
        rs::Screen::SetSize(540, 960);
    }

    // A new engine on the same stored settings: the game launched again.
    void Launch() {
        h.reset();
        rs::Input::Reset();
        h = std::make_unique<rs::Harness>(kDt);
        rs::Time::SetTimeScale(1);
        rs::Screen::SetSize(540, 960);
        h->engine().System<rs::UISystem>();
        input = &h->engine().System<rs::InputSystem>();
        nlohmann::json start = rs::ReadJsonFile(RAILSHOT_CONTENT_DIR "/scenes/start.json");
        for (nlohmann::json& child : start["root"]["children"])
            if (child["name"] == "LevelManagement") child["active"] = false;
        rs::GameObject& root = rs::BuildTreeDetached(h->scene(), start, "start");
        rs::GameObject& level = rs::LoadTreeDetached(h->scene(), RAILSHOT_TEST_FIXTURES "/levels/TwoPacks.json");
        h->scene().Attach(root);
        rs::GameObject& catalogue = root.transform().Find("LevelManagement")->gameObject();
        Level entry;
        entry.LevelPrefab = &level;
        catalogue.GetComponent<LevelManagement>()->Levels = {entry};
        catalogue.SetActive(true);
        h->Step();
    }

    rs::Harness& harness() { return *h; }
    rs::Scene& scene() { return h->scene(); }
    long frame() { return h->engine().time().frameCount; }
    void Step(long frames = 1) { h->Step(static_cast<int>(frames)); }
    template <class Pred>
    bool StepUntil(Pred pred, int maxFrames) { return h->StepUntil(pred, maxFrames); }

    GameManager& run() { return *GameManager::Instance(); }
    Shooting& touch() { return *Canvas::Instance()->CrosshairControllArea; }
    // Any object, active or not, by its path under the start scene's root.
    rs::GameObject* Find(const std::string& path) { return h->scene().FindByPath("Start/" + path); }

    // Events at real-time offsets from now, played through the input system.
    void Play(nlohmann::json events) {
        input->Play(rs::InputScript::Parse({{"events", std::move(events)}}, "play"));
    }
    // Presses Start and steps until pack `index` is armed.
    bool UntilPack(int index) {
        return h->StepUntil(
            [&] { return GameManager::Instance() && run().ShootingIndex == index && !touch()._Untouchable(); },
            64 * 8);
    }
    int errors() {
        auto lines = h->log().Lines(rs::LogLevel::Error);
        for (const auto& line : lines) std::fprintf(stderr, "error line: %s\n", line.c_str());
        return static_cast<int>(lines.size());
    }

private:
    std::unique_ptr<rs::Harness> h;
    rs::InputSystem* input = nullptr;
};
