// game/player/gun_types.h
// The weapon kind, shared by the player's guns and the enemies' models.
#pragma once

enum class GunTypes : int { Pistol = 0, Scar = 1, RPG = 2 };
