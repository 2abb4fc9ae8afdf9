// game/core/game_manager.h
// The level run controller: one per level template. It holds the ride on the
// level's path, registers the packs in a dry run of the path's triggers,
// stops or slows the ride at each pack, starts and ends the shooting phases
// on the player, the touch area and the enemies, counts kills, pays the
// reward of a cleared stopping pack and switches the screens at win and
// fail. Path triggers bind StartShooting, SlowMotionShootingRight,
// StopSlowMotionShooting and WinAction.
//
// Properties are getter/setter pairs of one name (CurrentMoney(),
// CurrentMoney(v)). Relies on: the HUD holder Canvas, the screens (UIManager),
// the catalogue's restart event, the tuning asset, the stored settings and
// the path follower with its path.
#pragma once

#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/path/path_follower.h"
#include "engine/path/spline_path.h"
#include "game/core/level_run.h"
#include "game/core/singleton.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Canvas;
class Enemy;
class GetMoneyAnimation;
class Player;
class Shooting;

// The run the rest of the game sees through LevelRun; the path triggers and
// the screens call it directly.
class GameManager : public Singleton::Singleton<GameManager, LevelRun> {
public:
    // One slot per pack, in ride order: the pack's enemies in child order.
    struct ShootingGoals {
        std::vector<rs::Ref<Enemy>> Enemies;
    };

    // Game
    rs::Ref<::Canvas> Canvas;
    rs::Ref<::Player> Player;
    bool GameOver = false;  // set when the win screen shows; never cleared

    // Enemies
    std::vector<ShootingGoals> shootingGoals;
    int ShootingIndex = 0;
    float ReflectTime = 2.0f;      // seconds a fired projectile lives
    float FirstShootDelay = 1.0f;  // seconds before an enemy's first burst

    // Sounds, heard as is (not slowed with the game): the win and fail
    // stings as their screens come, slow motion starting and ending, and the
    // coins landing on the money text when a cleared pack's reward is paid.
    rs::Sound winSound{"win_sting"};
    rs::Sound failSound{"fail_sting"};
    rs::Sound slowMotionStartSound{"slowmo_start"};
    rs::Sound slowMotionEndSound{"slowmo_end"};
    rs::Sound coinLandSound{"coin_land"};

    // The stored money ("CurrentMoney", 0 when absent). Writing stores it and
    // shows the stored value in the HUD money text.
    int CurrentMoney() const;
    void CurrentMoney(int value);
    // Kills of this run; writing shows it in the HUD kill text.
    int EnemyKilled() const { return _enemyKilled; }
    void EnemyKilled(int value);

    void Awake() override;
    void Start() override;

    void StartGame() override;
    void StartShooting(rs::Transform& EnemiesPack);
    void SlowMotionShootingRight(rs::Transform& EnemiesPack);
    void StopSlowMotionShooting();
    void WinAction();
    void OnEnemyDeath(Enemy& enemy) override;
    void OnGameOver() override;
    void CheckPointer();
    void triggersCheck();
    rs::Routine HoldPointerShootingStart();

    // Adds reward to the stored money and shows the total on the HUD of
    // canvas when it is still there. The money callback of a cleared pack
    // runs this; it needs no controller, so it pays even after the level was
    // replaced while the coins were flying.
    static void CreditMoney(int reward, const rs::Ref<::Canvas>& canvas);
    // Round to the nearest integer, halves to the even neighbour (2.5 -> 2).
    static int RoundReward(float reward);

    // LevelRun: the fields above, read through the floor.
    const rs::Ref<::Player>& GetPlayer() const override { return Player; }
    const rs::Ref<::Canvas>& GetCanvas() const override { return Canvas; }
    float GetReflectTime() const override { return ReflectTime; }
    float GetFirstShootDelay() const override { return FirstShootDelay; }
    bool IsGameOver() const override { return GameOver; }
    bool PastLastPack() const override { return ShootingIndex >= static_cast<int>(shootingGoals.size()); }
    bool InCurrentPack(const Enemy& enemy) const override;

    // The count test of the pack ends may win the run (read by the level check).
    bool WinByCount() const { return winByCount; }

    static void Fields(rs::TypeBuilder<GameManager>& t);

private:
    void RegisterPack(rs::Transform& pack);
    void SlowMotionUndelayedWin();
    void DestroyAllBullets();
    void EndShootingDelayed();
    rs::Routine CasualShootingDelayed(float delay);
    rs::Routine WinPanelDelay();
    bool CurrentSlotAllDead() const;

    rs::Ref<GetMoneyAnimation> _getMoneyAnimation;  // template
    rs::Ref<rs::PathFollower> _follower;
    float winDelay = 1.0f;  // seconds from a cleared stopping pack to its end
    rs::Vec3 winCamPos{10.21f, -15.54f, 34.0f};
    // Finish
    bool winByCount = true;
    bool checkingTriggers = false;
    bool slowMotionEnded = false;
    bool casualShootingStarted = false;
    int _enemyKilled = 0;
    int amountOfEnemies = 0;
    float _followSpeed = 0;
    float enemiesCountInCurrentPack = 0;
    float deadEnemiesCountInCurrentPack = 0;
    rs::Ref<rs::SplinePath> computer;
    rs::Ref<Shooting> shooting;
    // A second StartGame on this controller (a double press of the start
    // button) does nothing; the dry run fills each slot once.
    bool runStarted = false;
    // Set by OnGameOver; from then on no win is taken.
    bool failed = false;
    // The catalogue's restart event outlives every level: the listener
    // leaves with this controller.
    rs::ScopedConnection restartListener;
};
