// game/player/player.h
// The player character, with the members the level run controller and the
// enemies reach. Stand-in: the player issue builds its behaviour (health,
// views, shield, death, win view); until then the operations do nothing and
// are virtual so tests can watch the controller drive them.
#pragma once

#include "engine/camera/virtual_camera.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/player/gun.h"

class Player : public rs::Component {
public:
    bool IsShootable = false;
    bool useSheild = true;
    rs::Ref<Gun> CurrentGun;
    rs::Ref<rs::GameObject> Shield;
    rs::Ref<rs::VirtualCamera> firsFaceCam;  // first-person view; the enemies' aim reference

    virtual void StartGame() {}
    virtual void StartShooting(rs::Transform& /*enemiesPack*/) {}
    virtual void StartRunShooting(rs::Transform& /*enemiesPack*/) {}
    virtual void EndShooting() {}
    virtual void OnWin() {}
};
