// tests/game/projectiles/shots.h
// Firing projectiles by hand in a CombatWorld: a prototype from a game
// template (with field overrides), copies spawned under the projectile
// parent facing a direction, and counts of the effects they leave.
#pragma once

#include <string>

#include "combat_world.h"
#include "engine/core/scene.h"
#include "engine/io/scene_loader.h"

inline rs::GameObject& Proto(CombatWorld& w, const std::string& templ, nlohmann::json overrides = nlohmann::json::object()) {
    std::string name = templ.substr(templ.rfind('/') + 1);
    nlohmann::json root = {{"template", templ}, {"name", name}};
    if (!overrides.empty()) root["override"] = {{".", overrides}};
    return rs::BuildTreeDetached(w.scene(), {{"format", "railshot-scene/1"}, {"root", root}}, name);
}

inline rs::GameObject& Fire(CombatWorld& w, const rs::GameObject& proto, rs::Vec3 from, rs::Vec3 direction) {
    return w.scene().Instantiate(proto, from, rs::LookRotation(direction), &w.storage().transform());
}

// Live objects of that name anywhere in the scene.
inline int CountNamed(CombatWorld& w, const std::string& name) {
    int n = 0;
    std::function<void(rs::Transform&)> walk = [&](rs::Transform& t) {
        if (t.gameObject().name() == name && !t.gameObject().destroyPending()) ++n;
        for (rs::Transform* c : t.children()) walk(*c);
    };
    for (rs::GameObject* r : w.scene().roots()) walk(r->transform());
    return n;
}
