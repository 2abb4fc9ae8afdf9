// game/player/touch_area.h
// What the player asks of the HUD's touch area (Shooting) without including
// it: to bind the current gun again after the player's set-up changed.
// Shooting reads the player, so the player only names the touch area.
#pragma once

#include "engine/core/object.h"

class Shooting;

// area->InitializeGun(); an empty area throws MissingReferenceError naming
// Shooting, as the call through the reference would.
void RebindTouchAreaGun(const rs::Ref<Shooting>& area);
