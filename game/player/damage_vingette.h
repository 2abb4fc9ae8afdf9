// game/player/damage_vingette.h
// The HUD vignette flashed when the player is hit: each flash sets the
// image's alpha to 0.5 and fades it over 0.9 s of game time.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/image.h"

// Flashes the HUD's vignette image each time the player is hit.
class DamageVingette : public rs::Component {
public:
    rs::Ref<rs::Image> damageTaken;  // when empty, the image on this object

    void Start() override;
    // One flash; earlier flashes go on beside it.
    virtual void DamageTaken();

    static constexpr float kFlashSeconds = 0.9f;

private:
    rs::Routine Flash(float duration);
};
