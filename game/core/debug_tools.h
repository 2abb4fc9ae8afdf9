// game/core/debug_tools.h
// Designer commands on the stored level number. Offered on the command line
// as `railshot debug reset-all | reset-level-data | set-level-data N`.
#pragma once

#include "engine/core/component.h"

class DebugTools : public rs::Component {
public:
    int levelNumberToSet = 0;

    void ResetAll();        // "Reset ALL!"
    void ResetLevelData();  // "Reset level data": deletes "currentLevel"
    void SetLevelData();    // "Set level data": stores levelNumberToSet
};
