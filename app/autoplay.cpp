// app/autoplay.cpp
#include "app/autoplay.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/io/player_prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"
#include "game/enemies/head_collision.h"
#include "game/player/player.h"
#include "game/player/shooting.h"

namespace rs::app {
namespace {

AutoplayReport gReport;
AutoplaySettings gSettings;

// Real seconds a person would take to see a screen before pressing on it.
constexpr double kLookSeconds = 0.5;
// A press that did not change the screen is tried again after this long.
constexpr double kRetrySeconds = 1.5;
// Held at the screen's edge this long without reaching the target, the
// finger lifts and presses again from a better place.
constexpr double kEdgeSeconds = 0.5;

bool InsideScreen(const Vec2& p) {
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::width()) &&
           p.y <= static_cast<float>(Screen::height());
}

Vec2 ClampToScreen(const Vec2& p) {
    const float w = static_cast<float>(Screen::width()) - 1;
    const float h = static_cast<float>(Screen::height()) - 1;
    return {std::fmin(std::fmax(p.x, 1.0f), w), std::fmin(std::fmax(p.y, 1.0f), h)};
}

}  // namespace

const AutoplayReport& LastAutoplayReport() { return gReport; }

std::string FormatResult(const LevelResult& r) {
    char line[256];
    std::snprintf(line, sizeof line, "level %d: %s, time %.1f s, kills %d, shots %d, hits taken %d, money %d (%+d)",
                  r.level, r.won ? "won" : "failed", r.seconds, r.kills, r.shots, r.hitsTaken, r.money,
                  r.moneyEarned);
    return line;
}

Autoplayer::Autoplayer(RunContext* run, AutoplaySettings settings) : run_(run), settings_(settings) {}

double Autoplayer::Now() const { return Engine::Get().time().realtime; }

GameManager* Autoplayer::FindGameManager() {
    if (!gm_) gm_ = Ref<GameManager>(Engine::Get().scene().FindFirstActive<GameManager>());
    return gm_.get();
}

void Autoplayer::EndFrame() {
    if (phase_ == Phase::Done) return;
    if (clickPending_) {
        // The second half of a click: the button clicks on this release.
        Input::QueuePointer(0, false, clickAt_);
        clickPending_ = false;
        return;
    }
    Ref<UIManager> ui = UIManager::Default();
    if (!ui) return;
    GameManager* gm = FindGameManager();
    switch (ui->CurState()) {
        case UIManager::State::MainMenu:
            OnMenu();
            break;
        case UIManager::State::Play:
            if (phase_ == Phase::Menu) {
                phase_ = Phase::Playing;
                startClicked_ = false;
            }
            if (phase_ == Phase::Playing && gm) OnPlay(*gm);
            break;
        case UIManager::State::Win:
            OnResult(gm, true);
            break;
        case UIManager::State::Failed:
            OnResult(gm, false);
            break;
    }
    if (phase_ == Phase::Playing && Now() - attemptStart_ > settings_.attemptSeconds) {
        char why[128];
        std::snprintf(why, sizeof why, "level %d: neither won nor failed after %.0f s", current_.level,
                      settings_.attemptSeconds);
        Finish(why);
    }
}

void Autoplayer::OnMenu() {
    Ref<LevelManagement> catalogue = LevelManagement::Default();
    if (!catalogue) return;
    if (winsWanted_ == 0) {
        // Levels still to play in order from the stored progress; once all
        // are done the catalogue picks at random, and a full round is played.
        const int n = static_cast<int>(catalogue->Levels.size());
        const int done = catalogue->CurrentLevelCount() - 1;
        winsWanted_ = settings_.levels > 0 ? settings_.levels : done < n ? n - done : n;
        gReport.levelsInCatalogue = n;
        lastClick_ = Now();
    }
    if (phase_ == Phase::Leaving) {
        if (current_.won && wins_ >= winsWanted_) {
            Finish("");
            return;
        }
        phase_ = Phase::Menu;
        startClicked_ = false;
        lastClick_ = Now();
    }
    if (holding_) Release();
    // A first look at the menu; or a start press that changed nothing yet.
    if (Now() - lastClick_ < (startClicked_ ? kRetrySeconds : kLookSeconds)) return;
    if (!Click("ButtonStart")) return;
    startClicked_ = true;
    current_ = LevelResult{};
    current_.level = catalogue->CurrentLevelCount();
    attemptStart_ = Now();
    moneyAtStart_ = PlayerPrefs::GetInt("CurrentMoney", 0);
    lastBullets_ = -1;
    lastHealth_ = -1;
    target_ = nullptr;
}

void Autoplayer::OnPlay(GameManager& gm) {
    Shooting* shooting = gm.Canvas ? gm.Canvas->CrosshairControllArea.get() : nullptr;
    if (shooting) {
        const int bullets = shooting->CurrentBulletsCount();
        if (lastBullets_ >= 0 && bullets < lastBullets_) current_.shots += lastBullets_ - bullets;
        lastBullets_ = bullets;
    }
    if (::Player* player = gm.Player.get()) {
        const int health = player->Health();
        if (lastHealth_ >= 0 && health < lastHealth_) current_.hitsTaken += lastHealth_ - health;
        lastHealth_ = health;
    }
    const bool armed = shooting && !shooting->_Untouchable() && shooting->gameObject().activeInHierarchy() &&
                       shooting->Crosshair;
    Enemy* target = nullptr;
    Vec2 head{0, 0};
    Vec2 crosshair{0, 0};
    if (armed) {
        const Vec3 c = shooting->Crosshair->transform().position();
        crosshair = {c.x, c.y};
        target = PickTarget(gm, crosshair);
    }
    // Cover between phases, with nobody left to shoot, and while reloading.
    if (!target || shooting->reloadStarted || !HeadOnScreen(*target, head)) {
        if (holding_) Release();
        return;
    }
    DataGameMain* tuning = DataGameMain::Default();
    const float sensitivity = tuning && tuning->dragSensetivity > 0 ? tuning->dragSensetivity : 1.0f;
    const Vec2 travel = (head - crosshair) / sensitivity;
    if (!holding_) {
        // Press where the drag to come stays on the screen.
        const Vec2 centre(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
        Vec2 at;
        if (PressPoint(shooting->gameObject(), ClampToScreen(centre - travel * 0.5f), at)) Press(at);
        return;
    }
    // The drag moves the crosshair by (pointer - pointerLastPosition) x
    // sensitivity at the next physics step; aiming from the last position the
    // area took keeps frames without a physics step from adding up.
    const Vec2 want = shooting->pointerLastPosition + travel;
    const Vec2 next = ClampToScreen(want);
    if (glm::length(next - want) > 1.0f) {
        if (clampedSince_ < 0) clampedSince_ = Now();
        if (Now() - clampedSince_ > kEdgeSeconds) {
            Release();
            return;
        }
    } else {
        clampedSince_ = -1;
    }
    if (next != pointer_) {
        pointer_ = next;
        Input::QueuePointerMove(pointer_);
    }
}

Enemy* Autoplayer::PickTarget(GameManager& gm, const Vec2& crosshair) {
    const int index = gm.ShootingIndex;
    if (index < 0 || index >= static_cast<int>(gm.shootingGoals.size())) return nullptr;
    const auto& pack = gm.shootingGoals[static_cast<size_t>(index)].Enemies;
    if (target_ && !target_->Dead)
        for (const Ref<Enemy>& e : pack)
            if (e.get() == target_.get()) return target_.get();
    Enemy* best = nullptr;
    float bestDistance = 0;
    for (const Ref<Enemy>& e : pack) {
        Vec2 head;
        if (!e || e->Dead || !e->gameObject().activeInHierarchy() || !HeadOnScreen(*e, head)) continue;
        const float d = glm::length(head - crosshair);
        if (!best || d < bestDistance) {
            best = e.get();
            bestDistance = d;
        }
    }
    target_ = Ref<Enemy>(best);
    return best;
}

bool Autoplayer::HeadOnScreen(Enemy& enemy, Vec2& out) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    // The head zone that names this enemy; else its body zone; else its
    // first drawn part; else the enemy itself.
    const Transform* aim = nullptr;
    for (HeadCollision* h : enemy.gameObject().GetComponentsInChildren<HeadCollision>())
        if (h->enemy.get() == &enemy) {
            aim = &h->transform();
            break;
        }
    if (!aim)
        for (BodyCollisionTracker* b : enemy.gameObject().GetComponentsInChildren<BodyCollisionTracker>())
            if (b->enemy.get() == &enemy) {
                aim = &b->transform();
                break;
            }
    if (!aim)
        if (const MeshRenderer* body = enemy.gameObject().GetComponentInChildren<MeshRenderer>()) aim = &body->transform();
    if (!aim) aim = &enemy.transform();
    const Vec3 p = cam->WorldToScreenPoint(aim->position());
    if (p.z <= 0) return false;
    out = {p.x, p.y};
    return InsideScreen(out);
}

bool Autoplayer::PressPoint(GameObject& area, const Vec2& want, Vec2& out) const {
    UISystem* ui = Engine::Get().GetSystem<UISystem>();
    if (!ui) return false;
    auto reaches = [&](const Vec2& p) { return UISystem::PressReceiver(ui->Raycast(p)) == &area; };
    if (reaches(want)) {
        out = want;
        return true;
    }
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const Vec2 p(w * static_cast<float>(i) / 8, h * static_cast<float>(j) / 8);
            if (reaches(p)) {
                out = p;
                return true;
            }
        }
    return false;
}

bool Autoplayer::Click(const std::string& button) {
    UISystem* ui = Engine::Get().GetSystem<UISystem>();
    if (!ui) return false;
    std::optional<Vec2> at = ui->ClickTarget(button);
    if (!at) return false;
    if (holding_) Release();
    Input::QueuePointer(0, true, *at);
    clickPending_ = true;
    clickAt_ = *at;
    pointer_ = *at;
    lastClick_ = Now();
    return true;
}

void Autoplayer::Press(const Vec2& at) {
    pointer_ = at;
    Input::QueuePointer(0, true, at);
    holding_ = true;
    clampedSince_ = -1;
}

void Autoplayer::Release() {
    Input::QueuePointer(0, false, pointer_);
    holding_ = false;
    clampedSince_ = -1;
}

void Autoplayer::OnResult(GameManager* gm, bool won) {
    if (phase_ == Phase::Playing || phase_ == Phase::Menu) {
        if (holding_) Release();
        current_.won = won;
        current_.seconds = Now() - attemptStart_;
        current_.kills = gm ? gm->EnemyKilled() : 0;
        current_.money = PlayerPrefs::GetInt("CurrentMoney", 0);
        current_.moneyEarned = current_.money - moneyAtStart_;
        gReport.attempts.push_back(current_);
        if (settings_.print) {
            std::printf("%s\n", FormatResult(current_).c_str());
            std::fflush(stdout);
        }
        phase_ = Phase::Result;
        lastClick_ = Now();
        if (won) {
            ++wins_;
            triesOfLevel_ = 0;
        } else if (++triesOfLevel_ >= settings_.maxAttempts) {
            char why[128];
            std::snprintf(why, sizeof why, "level %d not won in %d attempts", current_.level, triesOfLevel_);
            Finish(why);
            return;
        }
    }
    if (phase_ != Phase::Result || Now() - lastClick_ < kLookSeconds) return;
    if (Click(won ? "ButtonNext" : "ButtonRestart")) phase_ = Phase::Leaving;
}

void Autoplayer::Finish(const std::string& failure) {
    phase_ = Phase::Done;
    if (holding_) Release();
    gReport.finished = failure.empty();
    gReport.failure = failure;
    if (settings_.print) {
        std::printf("autoplay: %d of %d levels won in %zu attempts%s%s\n", wins_, winsWanted_,
                    gReport.attempts.size(), failure.empty() ? "" : "; ", failure.c_str());
        std::fflush(stdout);
    }
    if (!failure.empty() && run_)
        run_->Fail("autoplay: " + failure);
    else
        Engine::Get().RequestQuit();
}

void SetAutoplaySettings(const AutoplaySettings& settings) { gSettings = settings; }

void StartAutoplay(RunContext& run, AutoplaySettings settings) {
    gReport = AutoplayReport{};
    run.engine().AddSystem(std::make_unique<Autoplayer>(&run, settings));
}

namespace {
[[maybe_unused]] const bool kAutoplay = SetAutoplayHook([](RunContext& run) { StartAutoplay(run, gSettings); });
}  // namespace

}  // namespace rs::app
