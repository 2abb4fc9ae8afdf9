// engine/ui/sprite.h
// Sprites as assets (content/resources/<name>.json, "type": "Sprite"): an
// image file, or a flat colour when there is no file. Images draw their
// sprite tinted by their own colour.
//
//   { "type": "Sprite", "file": "sprites/coin.png", "width": 64, "height": 64 }
//   { "type": "Sprite", "color": [1, 0.8, 0, 1] }
//   { "type": "Sprite", "procedural": "Coin" }   drawn by the engine
#pragma once

#include <string>

#include "engine/core/asset.h"
#include "engine/math/math.h"

namespace rs {

class Sprite : public Asset {
public:
    // An RGBA image file (PNG), relative to the content folder; empty for a
    // flat colour.
    std::string file;
    // The name of an image the engine paints itself (HUD icons such as
    // "Bullet", "Coin", "Crosshair", "Frame"); used when there is no file.
    std::string procedural;
    // Multiplies the image; the whole sprite when there is no file.
    Color color{1, 1, 1, 1};
    // Size in pixels, used for preserving the aspect ratio; 0 when unknown
    // (the drawing side then takes the size of the loaded file).
    int width = 0;
    int height = 0;
    // The part of the file shown: x, y, width, height as fractions (0..1,
    // origin bottom-left), for sprites cut from a sheet.
    Vec4 uv{0, 0, 1, 1};

    bool flat() const { return file.empty() && procedural.empty(); }
    // width / height, or 0 when the size is unknown.
    float aspect() const {
        return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    }
};

}  // namespace rs
