// game/player/health_bar.h
// A fill bar (base of the HUD's player health bar). Stand-in: the health-bar
// issue builds the fill and its smoothing.
#pragma once

#include "engine/core/component.h"

class HealthBar : public rs::Component {
public:
    virtual void SetFill(float /*fill*/, bool /*smoothly*/) {}
};
