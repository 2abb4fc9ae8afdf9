// game/player/shooting.h
// The touch area: aiming and firing. Stand-in with the members the level run
// controller reaches; the touch-aiming issue builds its behaviour (crosshair,
// fire loop, magazine, reload). The operations do nothing until then and are
// virtual so tests can watch the controller drive them.
#pragma once

#include "engine/core/component.h"

class Shooting : public rs::Component {
public:
    bool pointerDown = false;  // a finger is down on the area

    // Property: while true, presses and releases are ignored.
    bool _Untouchable() const { return untouchable; }
    virtual void _Untouchable(bool value) { untouchable = value; }

    virtual void InitializeGun() {}
    virtual void StartShooting() {}
    virtual void EndShooting() {}
    virtual void PointerDown() {}
    virtual void PointerUp() {}

protected:
    bool untouchable = true;
};
