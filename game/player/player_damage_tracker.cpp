// game/player/player_damage_tracker.cpp
#include "game/player/player_damage_tracker.h"

#include "engine/core/reflect.h"

// Passes a hit on to the referenced player; whether it costs health is decided in
// Player::SetDamage, not here.
void PlayerDamageTracker::setDamage() { mainPlayerScript->SetDamage(); }

RS_COMPONENT(PlayerDamageTracker, "PlayerDamageTracker") {
    t.field("mainPlayerScript", &PlayerDamageTracker::mainPlayerScript).operation("setDamage", &PlayerDamageTracker::setDamage);
}
