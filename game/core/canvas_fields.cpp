// game/core/canvas_fields.cpp
// The HUD holder's field table. Reading a reference field from a scene file
// needs the complete type it points to, so the table lives here, above the
// player's HUD parts, while canvas.h stays on the floor below them and only
// names them.
#include "engine/core/reflect.h"
#include "game/core/canvas.h"
#include "game/player/damage_vingette.h"
#include "game/player/health_bar.h"
#include "game/player/shooting.h"

RS_COMPONENT(Canvas, "Canvas") {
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
