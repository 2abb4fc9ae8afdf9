// game/feedback/debug_keys.h
// Turns the debug keys on for developers: when the environment variable
// RAILSHOT_DEBUG_KEYS is "1" as the scene starts, it activates its object's
// first child (the start scene's "Keys", carrying EventTriggers: A wins, S
// loses, W raises a praise); otherwise the child stays inactive and the keys
// do nothing in the shipped game.
#pragma once

#include "engine/core/component.h"

class DebugKeys : public rs::Component {
public:
    void Awake() override;

    // True when RAILSHOT_DEBUG_KEYS is set to "1".
    static bool Wanted();
};
