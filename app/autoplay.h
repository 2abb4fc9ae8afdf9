// app/autoplay.h
// The autoplayer (railshot --autoplay): a bot that plays the start scene's
// levels through the same input state as a person. It reads the game only
// through the public members of its components and acts only by queueing
// pointer events, which the next frame's input phase applies:
//   - main menu: clicks ButtonStart;
//   - a shooting phase: presses the touch area, drags the crosshair onto the
//     head zone of a living enemy of the current pack (closed loop: the head
//     projected by the main camera against the crosshair's screen position,
//     the pointer moved by the difference / dragSensetivity), holds to fire,
//     lifts to take cover while the gun reloads;
//   - win screen: clicks ButtonNext; fail screen: clicks ButtonRestart.
// It prints one line per level attempt and asks the game to quit once the
// last level of the catalogue is won. A level not won in `maxAttempts`
// tries, or an attempt longer than `attemptSeconds`, ends the run as failed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/io/app_hooks.h"
#include "engine/math/math.h"

class Enemy;
class GameManager;

namespace rs::app {

// One attempt at one level.
struct LevelResult {
    int level = 0;        // the 1-based level number the catalogue reported
    bool won = false;
    double seconds = 0;   // real seconds from the start click to the win or fail screen
    int kills = 0;
    int shots = 0;        // player shots fired
    int hitsTaken = 0;    // points of health the player lost
    int money = 0;        // stored money when the screen showed
    int moneyEarned = 0;  // of it, paid during this attempt
};

// What the last autoplay run of this process did.
struct AutoplayReport {
    std::vector<LevelResult> attempts;
    int levelsInCatalogue = 0;
    bool finished = false;  // every level it set out to play was won
    std::string failure;    // why it gave up, when it did
};
const AutoplayReport& LastAutoplayReport();

struct AutoplaySettings {
    int maxAttempts = 3;           // tries per level before the run fails
    double attemptSeconds = 300;   // real seconds one attempt may take
    bool print = true;             // one line per attempt on standard output
    int levels = 0;                // levels to win; 0: the rest of the catalogue
};

// "level 1: won, time 23.4 s, kills 3, shots 12, hits taken 1, money 5 (+5)"
std::string FormatResult(const LevelResult& r);

class Autoplayer : public EngineSystem {
public:
    Autoplayer(RunContext* run, AutoplaySettings settings);
    const char* name() const override { return "autoplay"; }
    // After the frame: looks at the screens and queues the next input.
    void EndFrame() override;

private:
    enum class Phase { Menu, Playing, Result, Leaving, Done };

    void OnMenu();
    void OnPlay(GameManager& gm);
    void OnResult(GameManager* gm, bool won);
    void Aim(GameManager& gm, const Vec2& crosshair, Vec2& pointer);
    Enemy* PickTarget(GameManager& gm, const Vec2& crosshair);
    bool HeadOnScreen(Enemy& enemy, Vec2& out) const;
    bool PressPoint(GameObject& area, const Vec2& want, Vec2& out) const;
    bool Click(const std::string& button);
    void Press(const Vec2& at);
    void Release();
    void Finish(const std::string& failure);
    GameManager* FindGameManager();
    double Now() const;

    RunContext* run_;
    AutoplaySettings settings_;
    Phase phase_ = Phase::Menu;
    Ref<GameManager> gm_;
    Ref<Enemy> target_;
    bool holding_ = false;
    Vec2 pointer_{0, 0};
    bool clickPending_ = false;  // a click's press was queued; its release goes next frame
    Vec2 clickAt_{0, 0};
    double lastClick_ = -1;
    bool startClicked_ = false;
    double clampedSince_ = -1;   // the pointer has been held at the screen's edge since
    // The attempt in progress.
    LevelResult current_;
    double attemptStart_ = 0;
    int moneyAtStart_ = 0;
    int lastBullets_ = -1;
    int lastHealth_ = -1;
    int triesOfLevel_ = 0;
    int winsWanted_ = 0;
    int wins_ = 0;
};

// Adds the autoplayer to a run.
void StartAutoplay(RunContext& run, AutoplaySettings settings);
// The settings --autoplay starts the autoplayer with (defaults unless set).
void SetAutoplaySettings(const AutoplaySettings& settings);

}  // namespace rs::app
