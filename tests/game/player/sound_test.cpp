// tests/game/player/sound_test.cpp
// The player's sounds as the trace hears them: the shot of each gun kind
// (the template names the rifle's and the launcher's), and the ricochet where
// a bullet strikes the shield.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/trace.h"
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

TEST_F(PlayerSoundTest, ARicochetSoundsWhereTheBulletStrikes) {
    std::vector<json> heard;
    rs::Trace::SetSink([&heard](std::string_view kind, json f) {
        if (kind == "sound") heard.push_back(std::move(f));
    });
    rs::GameObject& bullet = h.Create("Bullet");
    bullet.transform().SetPosition({0.3f, 1.2f, 0.8f});
    shieldPose().OnTriggerEnter(bullet.AddComponent<rs::BoxCollider>());
    rs::Trace::SetSink({});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["name"], "shield_ricochet");
    EXPECT_EQ(heard[0]["position"], json::array({0.3f, 1.2f, 0.8f}));
}

}  // namespace
