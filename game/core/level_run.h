// game/core/level_run.h
// What the rest of the game asks of the level run: the player and the HUD
// holder, how long a fired projectile lives, an enemy's wait before its
// first burst, whether the run is won or past its last pack, whether an
// enemy is in the pack being fought, the catalogue's start, and the two
// reports back (a kill in that pack, the player's death). GameManager, one
// per level template, is the run. The player, the enemies, the projectiles,
// the money flight and the catalogue reach it only through this floor, so
// none of them includes the controller.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

class Canvas;
class Enemy;
class Player;

class LevelRun : public rs::Component {
public:
    // The run of the level being played: the first active one of the scene,
    // found and cached as a singleton is. A miss fails the caller as
    // GameManager::Instance()-> would: the error line of the missing
    // GameManager singleton, then MissingReferenceError naming GameManager.
    static LevelRun& Current();

    virtual const rs::Ref<::Player>& GetPlayer() const = 0;
    virtual const rs::Ref<::Canvas>& GetCanvas() const = 0;
    // Seconds a spawned projectile lives (GameManager.ReflectTime).
    virtual float GetReflectTime() const = 0;
    // Seconds an enemy waits before its first burst (GameManager.FirstShootDelay).
    virtual float GetFirstShootDelay() const = 0;
    // True once the win screen has shown; projectiles then deal nothing.
    virtual bool IsGameOver() const = 0;
    // The pack index has run past the last registered pack: no pack is
    // current, so projectiles deal nothing.
    virtual bool PastLastPack() const = 0;
    // enemy is in the current pack: only then does it fight, take hits and
    // have its death counted.
    virtual bool InCurrentPack(const Enemy& enemy) const = 0;

    // Starts the run of the spawned level (the catalogue's start).
    virtual void StartGame() = 0;
    // A death in the current pack.
    virtual void OnEnemyDeath(Enemy& enemy) = 0;
    // The player died: the level fails.
    virtual void OnGameOver() = 0;
};
