// tests/game/enemies/sound_test.cpp
// The fight's world sounds, as the trace hears them: each played by the
// component that owns the event, where the event happens. A row per event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "combat_world.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/io/scene_loader.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/head_collision.h"
#include "game/projectiles/projectile_rpg.h"

using nlohmann::json;

namespace {

// A sound traced without a position has world set to false and its position left at zero, so a
// zero position alone does not say where it was heard.
struct Heard {
    std::string name;
    rs::Vec3 position;
    bool world;
};

// The trace has one sink for the whole process, and this one captures the log's address. Keep one
// log alive at a time and do not copy or move it. The destructor installs an empty sink, not the
// one that was set before.
struct SoundLog {
    std::vector<Heard> lines;
    SoundLog() {
        rs::Trace::SetSink([this](std::string_view kind, json f) {
            if (kind != "sound") return;
            Heard h{f.value("name", ""), {0, 0, 0}, f.contains("position")};
            if (h.world) h.position = {f["position"][0].get<float>(), f["position"][1].get<float>(), f["position"][2].get<float>()};
            lines.push_back(h);
        });
    }
    ~SoundLog() { rs::Trace::SetSink({}); }
};

constexpr rs::Vec3 kAhead{0, 0, 10};

// Assertions that return early cannot be used in a function with a return value, so a missing
// component is reported by an exception.
template <class T>
T& InChildren(rs::GameObject& o) {
    T* found = o.GetComponentInChildren<T>();
    if (!found) throw std::runtime_error("missing component");
    return *found;
}

// The names must match completely and in order, so an extra sound fails a row just as a missing
// one does. Only the first sound's position is compared with the place the action returns.
TEST(FightSoundTest, EachEventSoundsWhereItHappens) {
    struct Row {
        const char* what;
        // Sets the event off; returns where it should be heard.
        std::function<rs::Vec3(CombatWorld&)> act;
        std::vector<std::string> heard;
    };
    const std::vector<Row> rows = {
        {"a body hit",
         [](CombatWorld& w) {
             auto& body = InChildren<BodyCollisionTracker>(w.Find("World/Level/Packs/Pack1/E"));
             // The hit goes through the component on the body part, and the sound is expected
             // there, not at the enemy's root. With 3 health the enemy survives it.
             body.BodyShot(1);
             return body.transform().position();
         },
         {"enemy_body_hit"}},
        {"a head hit, distinct from the body's",
         [](CombatWorld& w) {
             auto& head = InChildren<HeadCollision>(w.Find("World/Level/Packs/Pack1/E"));
             head.Headshot(1);
             return head.transform().position();
         },
         {"enemy_head_hit"}},
        {"a fatal head hit: the hit, then the death",
         [](CombatWorld& w) {
             auto& head = InChildren<HeadCollision>(w.Find("World/Level/Packs/Pack1/E"));
             rs::Vec3 at = head.transform().position();  // the ragdoll moves it once dead
             // 100 against 3 health kills within this call. Both sounds must come from the call
             // itself, as no frame is stepped afterwards.
             head.Headshot(100);
             return at;
         },
         {"enemy_head_hit", "enemy_death"}},
        {"a barrel's blast, then the death it causes",
         [](CombatWorld& w) {
             // This barrel keeps its template's damage. It stands at (3, 0, 8), about 3.6 units
             // from the enemy, and its blast must take all 3 health for the second sound to be
             // heard.
             auto& barrel = w.Get<BarrelExplosion>("World/Level/Barrel");
             rs::Vec3 at = barrel.transform().position();
             barrel.Explode();
             return at;
         },
         {"barrel_blast", "enemy_death"}},  // the blast kills the enemy beside it
        {"the rocket's blast",
         [](CombatWorld& w) {
             // The spot is about 6.2 units from the enemy and 4.6 from the barrel. The row expects
             // the rocket's sound alone, so the blast must neither kill the one nor set off the
             // other.
             const rs::Vec3 at{1, 1, 4};
             json root = {{"template", "projectiles/ProjectileRocket"}, {"name", "Rocket"}};
             // The prototype stays outside the scene; only the copy made from it is placed under
             // the projectile storage.
             rs::GameObject& proto =
                 rs::BuildTreeDetached(w.scene(), {{"format", "railshot-scene/1"}, {"root", root}}, "Rocket");
             rs::GameObject& r = w.scene().Instantiate(proto, at, rs::QuatIdentity(), &w.storage().transform());
             r.GetComponent<ProjectileRPG>()->Explode();
             return at;
         },
         {"rocket_blast"}},
        {"an enemy's shot, at its muzzle",
         [](CombatWorld& w) {
             w.enemy("Packs/Pack1/E").StartShooting();
             // The bullet is spawned at the muzzle and has not moved in its first frame.
             for (int i = 0; i < 200 && w.storage().transform().childCount() == 0; ++i) w.h.Step();
             return w.storage().transform().GetChild(0)->position();
         },
         {"enemy_shot"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CombatWorld w(Packs{json::array({EnemyAt("E", kAhead, {{"MaxHealth", 3}})})},
                      json::array({Instance("props/Barrel", "Barrel", {3, 0, 8})}));
        w.h.Step();
        // Logging starts after the first frame, so sounds made while the world starts up are not
        // counted. Being declared after the world, the log is destroyed first and its sink is gone
        // before the world is torn down.
        SoundLog log;
        const rs::Vec3 at = r.act(w);
        std::vector<std::string> names;
        for (const Heard& h : log.lines) names.push_back(h.name);
        EXPECT_EQ(names, r.heard);
        // The name check above does not stop the test, so this one guards the access to the first
        // line.
        ASSERT_FALSE(log.lines.empty());
        EXPECT_TRUE(log.lines[0].world);
        EXPECT_LT(rs::Distance(log.lines[0].position, at), 1e-4f)
            << log.lines[0].position.x << " " << log.lines[0].position.y << " " << log.lines[0].position.z;
    }
}

}  // namespace
