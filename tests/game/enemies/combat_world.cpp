// tests/game/enemies/combat_world.cpp
#include "combat_world.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/reflect.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"

using nlohmann::json;

RS_COMPONENT(StillRun, "StillRun") { t.inherit("GameManager"); }
RS_COMPONENT(StillPlayer, "StillPlayer") { t.inherit("Player"); }
RS_COMPONENT(StillGun, "StillGun") { t.inherit("Gun"); }

namespace {
// Both arrays are written even when empty, so callers can push into "components" or "children"
// straight away.
json Obj(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", components}, {"children", children}};
}
// Paths start below the root, as in "Canvas/Kills" without "World". This helper is not the rs::Ref
// template, which is why that one is written with its namespace further down.
json Ref(const std::string& path) { return {{"ref", path}}; }
json V(rs::Vec3 v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

json Instance(const std::string& templ, const std::string& name, rs::Vec3 position, json overrides) {
    json j = {{"template", templ}, {"name", name}, {"position", V(position)}};
    if (!overrides.empty()) j["override"] = overrides;
    return j;
}

// Overrides are keyed by path inside the template; "." is the instance's own root, where the Enemy
// fields go.
json EnemyAt(const std::string& name, rs::Vec3 position, json enemyFields) {
    json o = json::object();
    if (!enemyFields.empty()) o["."] = {{"Enemy", enemyFields}};
    return Instance("enemies/EnemyPistol", name, position, o);
}

json Wall(const std::string& name, rs::Vec3 position, rs::Vec3 size, json components) {
    json j = Obj(name, components);
    j["position"] = V(position);
    j["components"].push_back({{"type", "BoxCollider"}, {"size", V(size)}});
    return j;
}

// The tree is built detached, the player, gun and shooting goals are filled in through pointers,
// and Attach comes last so the scene receives them complete. `extra` must be a JSON array, since
// Packs is pushed in after its entries.
CombatWorld::CombatWorld(std::vector<json> packs, json extra) {
    rs::PlayerPrefs::OpenInMemory();
    // The time scale is global, so a slow motion left by an earlier test would otherwise stretch
    // this one's timings.
    rs::Time::SetTimeScale(1);
    json packList = json::array();
    // Names count from 1: two packs become Level/Packs/Pack1 and Level/Packs/Pack2.
    for (size_t p = 0; p < packs.size(); ++p)
        packList.push_back(Obj("Pack" + std::to_string(p + 1), json::array(), packs[p]));
    json level = Obj("Level", json::array(), extra);
    level["children"].push_back(Obj("Packs", json::array(), packList));
    json file = {
        {"format", "railshot-scene/1"},
        {"root",
         Obj("World", json::array(),
             json::array(
                 {Obj("Canvas",
                      json::array({{{"type", "Canvas"},
                                    {"EnemyKilledText", Ref("Canvas/Kills")},
                                    {"CurrentMoneyText", Ref("Canvas/Money")}}}),
                      json::array({Obj("Kills", json::array({{{"type", "Text"}}})),
                                   Obj("Money", json::array({{{"type", "Text"}}}))})),
                  Obj("Storage", json::array({{{"type", "ProjectileStorage"}}})),
                  Obj("Run", json::array({{{"type", "StillRun"}, {"Player", Ref("Player")}, {"Canvas", Ref("Canvas")}}})),
                  Obj("Player", json::array({{{"type", "StillPlayer"}}}),
                      json::array({{{"name", "Cam"},
                                    {"position", {0, 1.5, 0}},
                                    {"components", json::array({{{"type", "VirtualCamera"}}})}},
                                   Obj("Gun", json::array({{{"type", "StillGun"}}}))})),
                  {{"name", "MainCamera"},
                   {"tag", "MainCamera"},
                   {"position", {0, 1.5, -1}},
                   {"components", json::array({{{"type", "Camera"}}})}},
                  level}))}};
    world = &rs::BuildTreeDetached(scene(), file, "combat-world");
    player_ = world->transform().Find("Player")->gameObject().GetComponent<StillPlayer>();
    gun_ = world->transform().Find("Player/Gun")->gameObject().GetComponent<StillGun>();
    player_->IsShootable = true;
    player_->CurrentGun = rs::Ref<Gun>(gun_);
    player_->firsFaceCam =
        rs::Ref<rs::VirtualCamera>(world->transform().Find("Player/Cam")->gameObject().GetComponent<rs::VirtualCamera>());
    gun_->damage = 1;
    gun_->headShotDamage = 2;
    GameManager& gm = *world->transform().Find("Run")->gameObject().GetComponent<StillRun>();
    rs::Transform& packsT = *world->transform().Find("Level/Packs");
    // One goal per pack, in order, even for a pack without enemies, so goal i stays Pack i+1. Only
    // direct children with an Enemy count.
    for (rs::Transform* pack : packsT.children()) {
        GameManager::ShootingGoals goal;
        for (rs::Transform* e : pack->children())
            if (Enemy* enemy = e->gameObject().GetComponent<Enemy>()) goal.Enemies.emplace_back(enemy);
        gm.shootingGoals.push_back(goal);
    }
    gm.ShootingIndex = 0;
    scene().Attach(*world);
}

// An error logged at any time in the world's life fails the test here, while the harness member
// still exists.
CombatWorld::~CombatWorld() { EXPECT_EQ(h.log().Lines(rs::LogLevel::Error), std::vector<std::string>{}); }

// Takes the full path from the scene, "World" included, and throws on a miss so callers never hold
// a null reference.
rs::GameObject& CombatWorld::Find(const std::string& path) {
    rs::GameObject* go = scene().FindByPath(path);
    if (!go) throw std::runtime_error("no object " + path);
    return *go;
}

// Renaming a projectile marks it as counted, so each gives one time, that of the frame it was
// first seen in; two appearing in one frame give the same time twice. Projectiles already in
// storage are counted on the first step.
std::vector<float> CombatWorld::StepAndClockShots(int frames) {
    std::vector<float> times;
    for (int i = 0; i < frames; ++i) {
        h.Step();
        for (rs::Transform* child : storage().transform().children()) {
            if (child->gameObject().name() == "clocked") continue;
            times.push_back(rs::Time::time());
            child->gameObject().SetName("clocked");
        }
    }
    return times;
}

// Reads through the field table's save function, which also reaches private fields. An unknown
// name returns a message string, so a comparison fails with the reason visible.
json FieldOf(const rs::Component& c, const std::string& field) {
    rs::PathSaveContext ctx;
    const rs::FieldDesc* f = c.typeInfo()->FindField(field);
    if (!f) return "(no field " + field + ")";
    return f->save(rs::detail::ToVoid<rs::Object>(const_cast<rs::Component*>(&c)), ctx);
}

// During a blend this names the state being entered, not the one being left.
std::string AnimState(const rs::Animator& a) {
    if (a.IsInTransition(0)) return std::string(a.GetNextAnimatorStateInfo(0).name);
    return std::string(a.GetCurrentAnimatorStateInfo(0).name);
}
