// game/core/canvas.h
// The HUD reference holder: the scene references of the HUD that the run
// controller, the player and the money flight use. It lies outside the
// level templates, in the start scene, and lives as long as the app. It sits
// on the game's floor: it only names the HUD parts it holds, and its field
// table (canvas_fields.cpp) is where their types are known.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/text.h"
#include "game/core/singleton.h"

class DamageVingette;
class HealthBar;
class Shooting;

class Canvas : public Singleton::Singleton<Canvas> {
public:
    rs::Ref<Shooting> CrosshairControllArea;
    rs::Ref<rs::GameObject> CrosshairControllAreaGO;
    rs::Ref<HealthBar> PlayerHealthBar;
    rs::Ref<rs::Text> EnemyKilledText;
    rs::Ref<rs::Text> WinPanelEnemyKilled;  // read by nothing
    rs::Ref<rs::Text> WinPanelMoneyEarned;  // read by nothing
    rs::Ref<rs::Transform> BulletPrefab;
    rs::Ref<rs::Transform> BulletsUIParent;
    rs::Ref<DamageVingette> damageVungette;
    rs::Ref<rs::Text> CurrentMoneyText;
};
