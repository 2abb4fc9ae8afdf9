// engine/render/light.cpp
#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
// Registers the light's scene-file fields and turns a Light into the renderer's DirectionalLight
// and Fog for a given sky. Both conversions take the same Sky, so the ambient light and the fog's
// colour stay matched to the sky drawn behind them.
Color Scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }
}  // namespace

RS_COMPONENT(Light, "Light") {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .tooltip("the sun's strength, 0..1 and over")
        .field("ambientIntensity", &Light::ambientIntensity)
        .field("groundColor", &Light::groundColor)
        .field("shadows", &Light::shadows)
        .header("Shadow")
        .field("shadowStrength", &Light::shadowStrength)
        .field("shadowDistance", &Light::shadowDistance)
        .min(1)
        .field("fog", &Light::fog)
        .header("Fog")
        .field("fogStart", &Light::fogStart)
        .field("fogEnd", &Light::fogEnd);
}

DirectionalLight Light::ToDirectionalLight(const Sky& sky) const {
    DirectionalLight l;
    l.direction = transform().forward();
    l.color = color;
    l.intensity = intensity;
    l.hemisphere = true;
    l.ambient = Scaled(sky.top, ambientIntensity);
    const Color& h = sky.bottom;
    l.groundAmbient = Scaled({h.r * groundColor.r, h.g * groundColor.g, h.b * groundColor.b, 1}, ambientIntensity);
    l.shadows = shadows;
    // Values are brought into range here whatever the fields hold: a strength of 1.4 becomes 1 and
    // a distance of 0 becomes 1 m.
    l.shadowStrength = std::clamp(shadowStrength, 0.0f, 1.0f);
    l.shadowDistance = std::max(shadowDistance, 1.0f);
    return l;
}

Fog Light::ToFog(const Sky& sky) const {
    Fog f;
    // An end at or before the start turns the fog off, so the fade has a positive length: 40 to 40
    // gives none.
    f.enabled = fog && fogEnd > fogStart;
    f.color = sky.bottom;
    f.start = fogStart;
    f.end = fogEnd;
    return f;
}

EnabledSet<Light> Light::enabled() { return Scene::EnabledInCurrent<Light>(); }

}  // namespace rs
