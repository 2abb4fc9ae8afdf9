// engine/core/material.h
// Materials as assets (a colour, or a vertical gradient for skies) and the
// scene's render settings, among them the sky material a level may switch.
// Drawing reads them; game code only names them.
#pragma once

#include "engine/core/asset.h"
#include "engine/math/math.h"

namespace rs {

class Material : public Asset {
public:
    Color color{1, 1, 1, 1};
    // Skies: a gradient from the horizon colour (bottom of the screen) to the
    // top colour; a plain colour when both are equal.
    Color skyTop{0.35f, 0.55f, 0.85f, 1};
    Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
};

namespace RenderSettings {
// The sky drawn behind the scene; null draws the default sky.
AssetRef<Material> skybox();
void SetSkybox(AssetRef<Material> m);
}  // namespace RenderSettings

}  // namespace rs
