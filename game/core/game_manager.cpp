// game/core/game_manager.cpp
#include "game/core/game_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/text_format.h"
#include "engine/fx/particle_system.h"
#include "engine/io/player_prefs.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"
#include "game/enemies/enemy.h"
#include "game/feedback/get_money_animation.h"
#include "game/player/player.h"
#include "game/player/shooting.h"
#include "game/projectiles/projectile_storage.h"

namespace {
// Runs one level as a sequence of packs. Awake parks the ride, Start sizes one slot per pack, and
// StartGame fills the slots by a dry run of the path triggers before letting the ride go. After
// that each pack trigger advances ShootingIndex, which selects the slot that the kill checks read.
// A stopping pack ends through a delayed coroutine after its last kill; a slow-motion pack ends at
// its last kill or at the stop trigger, whichever comes first. Once failed is set, the ride is not
// restarted and no win is taken.
constexpr const char* kMoneyKey = "CurrentMoney";
}

int GameManager::CurrentMoney() const { return rs::PlayerPrefs::GetInt(kMoneyKey, 0); }

// The label is filled from the stored value read back, not from the argument. Needs Canvas, which
// Awake sets.
void GameManager::CurrentMoney(int value) {
    rs::PlayerPrefs::SetInt(kMoneyKey, value);
    Canvas->CurrentMoneyText->text = std::to_string(CurrentMoney());
}

void GameManager::EnemyKilled(int value) {
    _enemyKilled = value;
    Canvas->EnemyKilledText->text = std::to_string(_enemyKilled);
}

void GameManager::CreditMoney(int reward, const rs::Ref<::Canvas>& canvas) {
    // Held at the ends of the stored range: a full purse stays full.
    int total = rs::Mathf::SaturatingAdd(rs::PlayerPrefs::GetInt(kMoneyKey, 0), reward);
    rs::PlayerPrefs::SetInt(kMoneyKey, total);
    if (canvas && canvas->CurrentMoneyText)
        canvas->CurrentMoneyText->text = std::to_string(rs::PlayerPrefs::GetInt(kMoneyKey, 0));
}

int GameManager::RoundReward(float reward) { return rs::Mathf::RoundToInt(reward); }

void GameManager::Awake() {
    // A new level always starts at normal speed: a death during a slow-motion
    // pack leaves the time scale at 0.5, and the controller of the next level
    // is the one that knows a run is about to begin. Done here rather than in
    // the catalogue so every way of spawning a level gets it.
    rs::Time::SetTimeScale(1);

    for (const rs::Sound* s : {&winSound, &failSound, &slowMotionStartSound, &slowMotionEndSound, &coinLandSound})
        rs::Audio::Prepare(*s);

    auto data = rs::Resources::Load<DataGameMain>("DataGameMain");
    if (!data) rs::ThrowMissingReference("DataGameMain");
    data->Init();

    restartListener = LevelManagement::AddOnRestart([] { UIManager::Default()->CurState(UIManager::State::MainMenu); });

    Canvas = ::Canvas::Instance();
    shooting = Canvas->CrosshairControllArea->gameObject().GetComponent<Shooting>();
    Canvas->CurrentMoneyText->text = std::to_string(CurrentMoney());

    _followSpeed = _follower->followSpeed;
    _follower->followSpeed = 0;
}

void GameManager::Start() {
    // The search covers the whole level when the controller is a child of it, otherwise just the
    // controller's own object and what lies below.
    rs::GameObject& level = transform().parent() ? transform().parent()->gameObject() : gameObject();
    Enemy* first = level.GetComponentInChildren<Enemy>();
    if (!first) rs::ThrowMissingReference("Enemy");
    // The enemy's parent is its pack; the pack's parent holds all packs. An
    // enemy outside that shape (a bad level) fails creation with an error
    // line instead of reading a parent that is not there.
    rs::Transform* pack = first->transform().parent();
    rs::Transform* packs = pack ? pack->parent() : nullptr;
    if (!packs) rs::ThrowMissingReference("enemy pack container");
    // Despite its name this is the number of packs: it counts the children of the container, not
    // the enemies in them.
    amountOfEnemies = packs->childCount();
    computer = level.GetComponentInChildren<rs::SplinePath>();
    // The slots start empty and are filled by the dry run. Their number is fixed here, and
    // RegisterPack refuses anything beyond it.
    shootingGoals.assign(static_cast<size_t>(amountOfEnemies), ShootingGoals{});
}

void GameManager::StartGame() {
    if (runStarted) return;
    runStarted = true;
    // The dry run comes before the ride gets its speed, so the slots are filled by the time a real
    // trigger can fire.
    triggersCheck();
    UIManager::Default()->CurState(UIManager::State::Play);
    _follower->followSpeed = _followSpeed;
    EnemyKilled(0);
    Player->StartGame();
    shooting->InitializeGun();
}

void GameManager::triggersCheck() {
    // The dry run is this controller's own: each trigger keeps only its calls
    // bound to this object (and those whose target is missing, so that a bad
    // trigger still fails at the start). Calls on other objects, such as the
    // player model's hair swap beside the win, wait for the ride; the
    // triggers are given back whole afterwards.
    std::vector<rs::PathTrigger>& triggers = computer->triggers;
    std::vector<std::vector<rs::BoundCall>> kept(triggers.size());
    for (size_t i = 0; i < triggers.size(); ++i) {
        std::vector<rs::BoundCall>& calls = triggers[i].calls.calls;
        kept[i] = calls;
        std::erase_if(calls, [this](const rs::BoundCall& c) {
            const rs::GameObject* target = c.target.get();
            return target && target != &gameObject();
        });
    }
    checkingTriggers = true;
    computer->FireTriggers(0.0f, 1.0f);
    checkingTriggers = false;
    for (size_t i = 0; i < triggers.size() && i < kept.size(); ++i) triggers[i].calls.calls = std::move(kept[i]);
    ShootingIndex = -1;
}

void GameManager::RegisterPack(rs::Transform& pack) {
    // One slot per child of the packs' parent: a path with more pack
    // triggers than that is a bad level. Only this trigger's registration
    // fails; the dry run and the start go on.
    if (ShootingIndex < 0 || ShootingIndex >= static_cast<int>(shootingGoals.size())) {
        rs::Log::Error(rs::Format("GameManager: no slot for pack {0}: the level has {1} pack slot(s), fewer than the "
                                  "pack triggers on its path",
                                  pack.gameObject().name(), shootingGoals.size()));
        return;
    }
    ShootingGoals& slot = shootingGoals[static_cast<size_t>(ShootingIndex)];
    // The slot gets one entry per direct child, in child order. Each child must carry an Enemy,
    // because later loops use the entries without a null test.
    slot.Enemies.assign(static_cast<size_t>(pack.childCount()), rs::Ref<Enemy>());
    for (int i = 0; i < pack.childCount(); ++i)
        slot.Enemies[static_cast<size_t>(i)] = pack.GetChild(i)->gameObject().GetComponent<Enemy>();
    // Advanced only after a successful registration, so the slots fill without gaps in trigger
    // order.
    ++ShootingIndex;
}

// Begins a stopping pack: the ride is held at 0 until the pack is cleared and
// CasualShootingDelayed has finished.
void GameManager::StartShooting(rs::Transform& EnemiesPack) {
    if (checkingTriggers) {
        RegisterPack(EnemiesPack);
        return;
    }
    Canvas->CrosshairControllArea->StartShooting();
    shooting->_Untouchable(false);
    // Tells OnEnemyDeath that clearing this pack pays a reward and schedules its end. Slow-motion
    // packs leave it unset.
    casualShootingStarted = true;
    ++ShootingIndex;
    _follower->followSpeed = 0;
    Player->StartShooting(EnemiesPack);
    for (Enemy* e : EnemiesPack.gameObject().GetComponentsInChildren<Enemy>()) e->StartShooting();
    CheckPointer();
}

// Begins a pack that is fought while the ride keeps moving: the follower's speed is not touched,
// only the time scale is halved.
void GameManager::SlowMotionShootingRight(rs::Transform& EnemiesPack) {
    if (checkingTriggers) {
        RegisterPack(EnemiesPack);
        return;
    }
    ++ShootingIndex;
    Canvas->CrosshairControllArea->StartShooting();
    shooting->_Untouchable(false);
    CheckPointer();
    slowMotionEnded = false;
    enemiesCountInCurrentPack = 0;
    // Only living enemies are counted. One that is already dead would raise no further kill, and
    // the kill count could then never reach the total.
    for (const rs::Ref<Enemy>& e : shootingGoals.at(static_cast<size_t>(ShootingIndex)).Enemies)
        if (!e->Dead) ++enemiesCountInCurrentPack;
    deadEnemiesCountInCurrentPack = 0;
    shooting->InitializeGun();
    Player->StartRunShooting(EnemiesPack);
    rs::Time::SetTimeScale(0.5f);
    rs::Audio::PlayUI(slowMotionStartSound);
    for (Enemy* e : EnemiesPack.gameObject().GetComponentsInChildren<Enemy>()) e->StartShooting();
}

void GameManager::CheckPointer() {
    if (shooting->state().pointerDown)
        StartCoroutine(HoldPointerShootingStart());
    else
        shooting->PointerUp();
}

rs::Routine GameManager::HoldPointerShootingStart() {
    co_await rs::WaitForSeconds{0.3f};
    shooting->PointerDown();
}

// Ends the slow motion at once, with or without survivors. "Win" here means the pack, not the
// level.
void GameManager::SlowMotionUndelayedWin() {
    // With both counts at 0, a later kill raises the dead count to 1, which no longer equals the
    // total, so this end is not run again by it.
    enemiesCountInCurrentPack = 0;
    deadEnemiesCountInCurrentPack = 0;
    for (const rs::Ref<Enemy>& e : shootingGoals.at(static_cast<size_t>(ShootingIndex)).Enemies)
        e->FullStop();
    slowMotionEnded = true;
    // Must be tested before the scale is reset: the sound belongs to a real change of speed and is
    // skipped when time already runs normally.
    if (rs::Time::timeScale() != 1) rs::Audio::PlayUI(slowMotionEndSound);
    rs::Time::SetTimeScale(1);
}

// Reached when the ride passes the end of a slow-motion stretch. If the last kill already ended
// the slow motion, only the clean-up of bullets, touch area and player remains; otherwise the
// survivors are stopped here first.
void GameManager::StopSlowMotionShooting() {
    if (checkingTriggers) return;
    shooting->StopAllCoroutines();
    DestroyAllBullets();
    if (!slowMotionEnded) {
        SlowMotionUndelayedWin();
        if (ShootingIndex >= static_cast<int>(shootingGoals.size()) && winByCount) {
            WinAction();
            _follower->followSpeed = 0;
        } else {
            EndShootingDelayed();
        }
    }
    Canvas->CrosshairControllArea->EndShooting();
    shooting->_Untouchable(true);
    Player->EndShooting();
}

bool GameManager::InCurrentPack(const Enemy& enemy) const {
    if (ShootingIndex < 0 || ShootingIndex >= static_cast<int>(shootingGoals.size())) return false;
    const auto& pack = shootingGoals[static_cast<size_t>(ShootingIndex)].Enemies;
    return std::any_of(pack.begin(), pack.end(), [&enemy](const rs::Ref<Enemy>& e) { return e.get() == &enemy; });
}

// Needs a started pack: at() throws for an index outside the slots, and -1 becomes a huge size_t.
// An empty slot counts as all dead.
bool GameManager::CurrentSlotAllDead() const {
    for (const rs::Ref<Enemy>& e : shootingGoals.at(static_cast<size_t>(ShootingIndex)).Enemies)
        if (!e->Dead) return false;
    return true;
}

void GameManager::OnEnemyDeath(Enemy& enemy) {
    EnemyKilled(rs::Mathf::SaturatingAdd(EnemyKilled(), 1));
    deadEnemiesCountInCurrentPack += 1;
    if (deadEnemiesCountInCurrentPack == enemiesCountInCurrentPack) {
        shooting->StopAllCoroutines();
        SlowMotionUndelayedWin();
    }
    if (!CurrentSlotAllDead() || !casualShootingStarted) return;
    shooting->StopAllCoroutines();
    StartCoroutine(CasualShootingDelayed(winDelay));
    // From a pool: a flight whose coins have landed waits for the next one.
    // Placed as a copy made under the HUD keeping its local placement.
    rs::Transform& hud = Canvas->transform();
    const rs::Transform& original = _getMoneyAnimation->transform();
    rs::GameObject& copy = rs::Engine::Get().System<rs::FxSystem>().SpawnPooled(
        _getMoneyAnimation->gameObject(), hud.TransformPoint(original.localPosition()),
        hud.rotation() * original.localRotation(), &hud);
    copy.transform().SetLocalRotation(original.localRotation());
    // The callback outlives this controller when the level is replaced while
    // the coins fly: it holds the reward by value and the HUD holder by a
    // checked reference, never the controller.
    int reward = RoundReward(enemy.Reward);
    rs::Ref<::Canvas> canvas = Canvas;
    auto credit = [reward, canvas, land = coinLandSound] {
        CreditMoney(reward, canvas);
        rs::Audio::PlayUI(land);
    };
    // A copy of the template's root carries its animation; were it gone, the
    // reward is still credited.
    if (GetMoneyAnimation* flight = copy.GetComponent<GetMoneyAnimation>())
        flight->Initialize(enemy.transform(), std::move(credit));
    else
        credit();
}

// Closes a stopping pack after the delay: remaining bullets go and the player and touch area leave
// the shooting phase before the ride may move on.
rs::Routine GameManager::CasualShootingDelayed(float delay) {
    co_await rs::WaitForSeconds{delay};
    DestroyAllBullets();
    shooting->_Untouchable(true);
    shooting->StopAllCoroutines();
    Player->EndShooting();
    Canvas->CrosshairControllArea->EndShooting();
    if (ShootingIndex >= static_cast<int>(shootingGoals.size()) && winByCount)
        WinAction();
    else
        EndShootingDelayed();
}

// Acts immediately despite its name; any waiting has been done by the caller.
void GameManager::EndShootingDelayed() {
    casualShootingStarted = false;
    if (failed) return;  // the ride stays where the player died
    _follower->followSpeed = _followSpeed;
}

void GameManager::WinAction() {
    // A fail is final: a win trigger reached after the death does nothing.
    if (checkingTriggers || failed) return;
    // Drops pending waits, including an earlier win countdown. It has to come before WinPanelDelay
    // is started, or it would drop that too.
    StopAllCoroutines();
    Player->OnWin();
    StartCoroutine(WinPanelDelay());
}

// The win counts as shown only after 4 seconds. GameOver is set here and not on a fail, and a fail
// during the wait cancels the routine.
rs::Routine GameManager::WinPanelDelay() {
    co_await rs::WaitForSeconds{4.0f};
    GameOver = true;
    rs::Audio::PlayUI(winSound);
    UIManager::Default()->CurState(UIManager::State::Win);
}

void GameManager::OnGameOver() {
    // A fail is final for this controller: the ride stops where the player
    // died, pending waits (end of a pack, a held finger, the win screen) are
    // dropped, and the fail screen runs at normal speed even after a death
    // in slow motion.
    if (!failed) rs::Audio::PlayUI(failSound);
    failed = true;
    StopAllCoroutines();
    _follower->followSpeed = 0;
    rs::Time::SetTimeScale(1);
    DestroyAllBullets();
    Canvas->CrosshairControllArea->gameObject().SetActive(false);
    UIManager::Default()->CurState(UIManager::State::Failed);
}

void GameManager::DestroyAllBullets() { ProjectileStorage::Instance()->DestroyProjectiles(); }

// Describes the slot type to reflection, which the shootingGoals field below is made of.
RS_RECORD(GameManager::ShootingGoals, "ShootingGoals") {
    t.field("Enemies", &GameManager::ShootingGoals::Enemies);
}

// Binds private run state as well as settings. runStarted and failed are left out, so they change
// only through the code above. The operation names include those the path triggers bind.
void GameManager::Fields(rs::TypeBuilder<GameManager>& t) {
    t.field("Canvas", &GameManager::Canvas)
        .field("Player", &GameManager::Player)
        .field("GameOver", &GameManager::GameOver)
        .field("_getMoneyAnimation", &GameManager::_getMoneyAnimation)
        .field("_follower", &GameManager::_follower)
        .field("winDelay", &GameManager::winDelay)
        .field("winCamPos", &GameManager::winCamPos)
        .field("shootingGoals", &GameManager::shootingGoals)
        .field("ShootingIndex", &GameManager::ShootingIndex)
        .field("ReflectTime", &GameManager::ReflectTime)
        .field("FirstShootDelay", &GameManager::FirstShootDelay)
        .field("winSound", &GameManager::winSound)
        .header("Sounds")
        .field("failSound", &GameManager::failSound)
        .field("slowMotionStartSound", &GameManager::slowMotionStartSound)
        .field("slowMotionEndSound", &GameManager::slowMotionEndSound)
        .field("coinLandSound", &GameManager::coinLandSound)
        .field("winByCount", &GameManager::winByCount)
        .field("checkingTriggers", &GameManager::checkingTriggers)
        .field("slowMotionEnded", &GameManager::slowMotionEnded)
        .field("casualShootingStarted", &GameManager::casualShootingStarted)
        .field("_enemyKilled", &GameManager::_enemyKilled)
        .field("amountOfEnemies", &GameManager::amountOfEnemies)
        .field("_followSpeed", &GameManager::_followSpeed)
        .field("enemiesCountInCurrentPack", &GameManager::enemiesCountInCurrentPack)
        .field("deadEnemiesCountInCurrentPack", &GameManager::deadEnemiesCountInCurrentPack)
        .field("computer", &GameManager::computer)
        .field("shooting", &GameManager::shooting)
        .operation("StartGame", &GameManager::StartGame)
        .operation("StartShooting", &GameManager::StartShooting)
        .operation("SlowMotionShootingRight", &GameManager::SlowMotionShootingRight)
        .operation("StopSlowMotionShooting", &GameManager::StopSlowMotionShooting)
        .operation("WinAction", &GameManager::WinAction)
        .operation("OnGameOver", &GameManager::OnGameOver)
        .operation("CheckPointer", &GameManager::CheckPointer)
        .operation("triggersCheck", &GameManager::triggersCheck);
}

RS_COMPONENT(GameManager, "GameManager") { GameManager::Fields(t); }
