// engine/render/light.h
// The level's sun and atmosphere, set in its scene file: a directional light
// shining along its object's forward axis, with its shadow, the hemisphere
// ambient taken from the sky's colours and the distance fog that fades into
// the sky's horizon colour. The render system takes the first enabled Light
// each frame; without one it draws with its own default light, no shadow and
// no fog.
//
//   { "name": "Sun", "rotation": [50, -30, 0],
//     "components": [ { "type": "Light", "color": [1, 0.95, 0.85, 1], "intensity": 0.8,
//                       "shadows": true, "fogStart": 40, "fogEnd": 140 } ] }
#pragma once


#include "engine/core/component.h"
#include "engine/core/component_set.h"
#include "engine/math/math.h"
#include "engine/render/renderer.h"

namespace rs {

class Light : public Component {
public:
    using EnabledSetOf = Light;
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 0.8f;
    // The sky's top colour lights faces turned up, its horizon colour times
    // groundColor faces turned down; both times ambientIntensity.
    float ambientIntensity = 0.9f;
    Color groundColor{0.7f, 0.62f, 0.55f, 1};
    bool shadows = true;
    float shadowStrength = 0.7f;  // 0..1 of the sun's light a shadow takes away
    float shadowDistance = 40;    // metres from the eye covered by the shadow
    bool fog = true;
    float fogStart = 40;  // metres from the eye where the fog begins
    float fogEnd = 150;   // metres where only the sky's horizon colour is left

    // The renderer's light and fog for a sky of these colours.
    DirectionalLight ToDirectionalLight(const Sky& sky) const;
    Fog ToFog(const Sky& sky) const;

    // Enabled lights on active objects of the current engine's scene,
    // oldest first.
    static EnabledSet<Light> enabled();
};

}  // namespace rs
