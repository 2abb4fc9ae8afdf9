// tests/game/player/sound_test.cpp
// The player's sounds as the trace hears them: the shot of each gun kind
// (the template names the rifle's and the launcher's), the ricochet where a
// bullet strikes the shield, and only the spark where anything else enters it;
// the shield going down and up, heard once each way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/box_collider.h"
#include "tests/game/player/player_fixture.h"

using nlohmann::json;

namespace {

class PlayerSoundTest : public PlayerWorld {};

TEST_F(PlayerSoundTest, EachGunKindHasItsShot) {
    std::map<GunTypes, std::string> shots;
    for (Gun* g : player().gameObject().GetComponentsInChildren<Gun>(true)) shots[g->gunType] = g->shotSound.name();
    EXPECT_EQ(shots, (std::map<GunTypes, std::string>{
                         {GunTypes::Pistol, "pistol_shot"}, {GunTypes::Scar, "rifle_shot"}, {GunTypes::RPG, "rocket_launch"}}));
}

TEST_F(PlayerSoundTest, AColliderEnteringTheShieldSparksSilently) {
    // The ground under a lowered shield, a ragdoll's limb: the spark where it
    // enters (every collider counts), but no ricochet, which is for fire.
    std::vector<json> heard, spawned;
    rs::Trace::SetSink([&](std::string_view kind, json f) {
        if (kind == "sound") heard.push_back(std::move(f));
        if (kind == "spawn") spawned.push_back(std::move(f));
    });
    rs::GameObject& ground = h.Create("Ground");
    ground.transform().SetPosition({0.3f, 0.1f, 0.8f});
    shieldPose().OnTriggerEnter(ground.AddComponent<rs::BoxCollider>());
    rs::Trace::SetSink({});
    EXPECT_TRUE(heard.empty()) << heard.front().dump();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]["name"], "ShieldSpark(Clone)");
}

// The real flight: an enemy bullet flown by the flight pass into the raised
// shield. It is no collider, so the shield hears of it through its
// registered trigger box: one spark and one ricochet where it strikes, and
// the bullet rebounds off the shield's solid box.
TEST_F(PlayerSoundTest, AnEnemyBulletStrikingTheRaisedShieldSparksRicochetsAndRebounds) {
    h.Step(40);  // the shield settles into its front cover pose
    const rs::Vec3 centre = shield().position();
    const rs::Vec3 out = shield().up();  // the plate's face
    std::vector<json> heard;
    rs::Trace::SetSink([&heard](std::string_view kind, json f) {
        if (kind == "sound") heard.push_back(std::move(f));
    });
    rs::GameObject& proto = *rs::Templates::Load("projectiles/ProjectileEnemy");
    rs::GameObject& bullet = scene().Instantiate(proto, centre + out * 2.0f, rs::LookRotation(-out, rs::kUp), &storage());
    auto sparks = [&] {
        int n = 0;
        for (rs::GameObject* root : scene().roots()) n += root->name() == "ShieldSpark(Clone)" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(h.StepUntil([&] { return sparks() > 0; }, 30)) << "the bullet never struck the shield";
    const rs::Vec3 at = bullet.transform().position();
    h.Step(3);
    rs::Trace::SetSink({});
    EXPECT_EQ(sparks(), 1) << "one entry, one spark";
    int ricochets = 0;
    for (const json& s : heard) ricochets += s["name"] == "shield_ricochet" ? 1 : 0;
    EXPECT_EQ(ricochets, 1);
    EXPECT_GT(rs::Dot(bullet.transform().forward(), out), 0.99f) << "rebounds off the plate";
    EXPECT_GT(rs::Dot(bullet.transform().position() - centre, out), rs::Dot(at - centre, out)) << "flies back out";
    EXPECT_EQ(errors(), 0);
}

// The shield is heard once each way: down with the press (and again when
// a held finger fires on after a reload), up with a reload or with the
// release, and silent when a release raises a shield the reload already
// raised.
TEST_F(PlayerSoundTest, TheShieldIsHeardOnceEachWay) {
    struct Row {
        const char* what;
        bool throughReload;
        float heldAfterReload;  // seconds the finger stays down after the reload ends
        int downs, ups;
    };
    const Row rows[] = {
        {"press, release", false, 0, 1, 1},
        {"held through a reload and on, released", true, 0.5f, 2, 2},
        {"held into a reload, released during it", true, -1, 1, 1},
    };
    // One pack, the rows one after another with the shield back up between.
    // The row released during its reload comes last: that reload ends with
    // the finger up, so the next press would also run the restart step.
    StartLevel();
    ArmPack();
    h.StepSeconds(1.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> heard;
        rs::Trace::SetSink([&heard](std::string_view kind, json f) {
            if (kind == "sound") heard.push_back(f.value("name", ""));
        });
        Press();
        if (row.throughReload) {
            EXPECT_TRUE(h.StepUntil([&] { return touch().state().reloadStarted; }, 500));
            if (row.heldAfterReload >= 0) {
                EXPECT_TRUE(h.StepUntil([&] { return !touch().state().reloadStarted; }, 500));
                h.StepSeconds(row.heldAfterReload);
            }
        } else {
            h.StepSeconds(0.5f);
        }
        Release();
        h.StepSeconds(1.0f);
        rs::Trace::SetSink({});
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "shield_down"), row.downs) << ::testing::PrintToString(heard);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "shield_up"), row.ups) << ::testing::PrintToString(heard);
        h.StepSeconds(2.0f);  // the reload, if any, ends before the next row
        ASSERT_FALSE(touch().state().reloadStarted);
    }
    EXPECT_EQ(errors(), 0);
}

}  // namespace
