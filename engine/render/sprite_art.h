// engine/render/sprite_art.h
// HUD images the engine paints itself, so icons need no image files: a
// bullet (one per round in the magazine), a coin, a crosshair, a frame for
// bars, a vignette for the screen's edges, a hit marker, and a gauge's dial
// and needle. Shapes are drawn from distance functions with a one-pixel soft edge
// and a dark rim, so they read on a bright sky and scale cleanly.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rs {

struct SpriteArt {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first, straight alpha
};

// The image called `name` ("Bullet", "Coin", "Crosshair", "Frame",
// "Vignette", "HitMarker", "Dial", "Needle"); false for an unknown name.
bool PaintSpriteArt(std::string_view name, SpriteArt& out);

}  // namespace rs
