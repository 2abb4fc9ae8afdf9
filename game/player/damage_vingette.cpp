// game/player/damage_vingette.cpp
#include "game/player/damage_vingette.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

// Flashes an image by writing its colour from a routine. The image itself holds the fading alpha:
// each running flash reads it back and lowers it, so overlapping flashes work on one shared value.
void DamageVingette::Start() {
    if (!damageTaken) damageTaken = rs::Ref<rs::Image>(gameObject().GetComponent<rs::Image>());
}

void DamageVingette::DamageTaken() { StartCoroutine(Flash(kFlashSeconds)); }

rs::Routine DamageVingette::Flash(float duration) {
    rs::Color c = damageTaken->color;
    damageTaken->color = rs::Color(c.r, c.g, c.b, 0.5f);
    float i = 0;
    // Fades to practically zero but is never set to exactly 0.
    while (i < duration) {
        co_await rs::NextFrame{};
        const rs::Color now = damageTaken->color;
        // Takes a growing share off the current alpha: halfway through the duration the share is
        // 0.25, so 0.4 becomes 0.3.
        const float alpha = rs::Mathf::Lerp(now.a, 0, (i / duration) * 0.5f);
        damageTaken->color = rs::Color(c.r, c.g, c.b, alpha);
        i += rs::Time::deltaTime();
    }
}

RS_COMPONENT(DamageVingette, "DamageVingette") { t.field("damageTaken", &DamageVingette::damageTaken); }
