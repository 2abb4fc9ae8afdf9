// game/core/canvas.cpp
#include "game/core/canvas.h"

#include "engine/core/reflect.h"

// Registers Canvas with the reflection system and binds each of its scene references to a name.
RS_COMPONENT(Canvas, "Canvas") {
    // Every string repeats its member's spelling exactly, odd ones included, so a renamed member
    // needs its string considered separately.
    t.field("CrosshairControllArea", &Canvas::CrosshairControllArea)
        .field("CrosshairControllAreaGO", &Canvas::CrosshairControllAreaGO)
        .field("PlayerHealthBar", &Canvas::PlayerHealthBar)
        .field("EnemyKilledText", &Canvas::EnemyKilledText)
        .field("WinPanelEnemyKilled", &Canvas::WinPanelEnemyKilled)
        .field("WinPanelMoneyEarned", &Canvas::WinPanelMoneyEarned)
        .field("BulletPrefab", &Canvas::BulletPrefab)
        .field("BulletsUIParent", &Canvas::BulletsUIParent)
        .field("damageVungette", &Canvas::damageVungette)
        .field("CurrentMoneyText", &Canvas::CurrentMoneyText);
}
