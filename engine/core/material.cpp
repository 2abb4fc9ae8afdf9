// engine/core/material.cpp
#include "engine/core/material.h"

#include "engine/core/reflect.h"

namespace rs {

// Registers the material's three colours in the field table and keeps the current sky in one
// static reference, which the getter copies and the setter replaces.
RS_ASSET(Material, "Material") {
    t.field("color", &Material::color).field("skyTop", &Material::skyTop).field("skyHorizon", &Material::skyHorizon);
}

namespace RenderSettings {
namespace {
AssetRef<Material>& Sky() {
    static AssetRef<Material> sky;
    return sky;
}
}  // namespace
AssetRef<Material> skybox() { return Sky(); }
void SetSkybox(AssetRef<Material> m) { Sky() = std::move(m); }
}  // namespace RenderSettings

}  // namespace rs
