// game/core/debug_tools.cpp
#include "game/core/debug_tools.h"

#include "engine/core/reflect.h"
#include "engine/io/player_prefs.h"
#include "game/core/game_constants.h"

// Deletes or overwrites one stored setting, the level number under PrefsCurrentLevel. ResetAll
// only forwards to ResetLevelData, so no other setting is touched.
void DebugTools::ResetAll() { ResetLevelData(); }

void DebugTools::ResetLevelData() { rs::PlayerPrefs::DeleteKey(GameConstants::PrefsCurrentLevel); }

// Stores whatever levelNumberToSet holds, with no range check; set it first, or 0 is stored.
void DebugTools::SetLevelData() {
    rs::PlayerPrefs::SetInt(GameConstants::PrefsCurrentLevel, levelNumberToSet);
}

RS_COMPONENT(DebugTools, "DebugTools") {
    t.field("levelNumberToSet", &DebugTools::levelNumberToSet)
        .operation("ResetAll", &DebugTools::ResetAll)
        .operation("ResetLevelData", &DebugTools::ResetLevelData)
        .operation("SetLevelData", &DebugTools::SetLevelData);
}
