// tests/game/feedback/road_test.cpp
// The road of one shot, headless, with nothing stood in: the game's start
// scene (HUD, screens, touch area, catalogue) plays the small "Road" level of
// tests/fixtures/levels (one stopping pack of one pistol enemy in front of
// the player template). Input comes from an input script through the input
// system, the way a finger's does: a click on the start button, then a hold
// on the touch area. The harness steps 1/64 s frames, so every real-time and
// game-time wait ends on an exact frame.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/camera/camera.h"
#include "engine/physics/box_collider.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/enemies/enemy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shooting.h"
#include "game/projectiles/projectile_storage.h"
#include "game/progressbars/go_line_progress_bar.h"

using nlohmann::json;

namespace {

constexpr float kDt = 1.0f / 64.0f;
constexpr int kStartMoney = 100;
const rs::Vec2 kScreenCentre{270, 480};  // where the crosshair starts

class RoadWorld : public ::testing::Test {
protected:
    struct Spawn {
        std::string name;
        long frame;
    };

    RoadWorld() {
        rs::PlayerPrefs::OpenInMemory();
        rs::PlayerPrefs::SetInt("CurrentMoney", kStartMoney);
        rs::Time::SetTimeScale(1);
        rs::Screen::SetSize(540, 960);
        h.engine().System<rs::UISystem>();
        input = &h.engine().System<rs::InputSystem>();
        rs::Trace::SetSink([this](std::string_view kind, const json& fields) {
            if (kind == "spawn") spawns.push_back({fields.value("name", ""), frame()});
        });

        // The start scene as the game ships it, its catalogue holding only
        // the Road level; the catalogue wakes (and spawns the level) once
        // its list is set.
        json start = rs::ReadJsonFile(RAILSHOT_CONTENT_DIR "/scenes/start.json");
        for (json& child : start["root"]["children"])
            if (child["name"] == "LevelManagement") child["active"] = false;
        rs::GameObject& root = rs::BuildTreeDetached(h.scene(), start, "start");
        rs::GameObject& road = rs::LoadTreeDetached(h.scene(), RAILSHOT_TEST_FIXTURES "/levels/Road.json");
        h.scene().Attach(root);
        rs::GameObject& catalogue = root.transform().Find("LevelManagement")->gameObject();
        Level entry;
        entry.LevelPrefab = &road;
        catalogue.GetComponent<LevelManagement>()->Levels = {entry};
        catalogue.SetActive(true);
        h.Step();
    }

    ~RoadWorld() override {
        rs::Trace::SetSink({});
        rs::Input::Reset();
    }

    long frame() { return h.engine().time().frameCount; }
    GameManager& run() { return *GameManager::Instance(); }
    Player& player() { return *run().Player; }
    Enemy& enemy() { return *run().shootingGoals.at(0).Enemies.at(0); }
    int money() { return rs::PlayerPrefs::GetInt("CurrentMoney", 0); }
    std::string moneyLabel() { return Canvas::Instance()->CurrentMoneyText->text; }

    // Events at real-time offsets from now, played through the input system.
    void Play(json events) { input->Play(rs::InputScript::Parse({{"events", std::move(events)}}, "road")); }

    // Clicks the start button and steps until the ride has reached the pack.
    void RideToThePack() {
        Play({{{"t", 0.1}, {"click", "ButtonStart"}}});
        ASSERT_TRUE(h.StepUntil([&] { return GameManager::Instance() && player().IsShootable; }, 64 * 5))
            << "the ride reaches the pack";
        packFrame = frame();
    }

    // Frames after `from` at which copies named `name` were spawned.
    std::vector<long> SpawnFrames(const std::string& name, long from) const {
        std::vector<long> out;
        for (const Spawn& s : spawns)
            if (s.name == name && s.frame >= from) out.push_back(s.frame - from);
        return out;
    }

    rs::Harness h{kDt};
    rs::InputSystem* input = nullptr;
    std::vector<Spawn> spawns;
    long packFrame = 0;
};

// Whole frames until `seconds` have passed: a wait ends in the first frame
// that reaches it.
long Frames(double seconds) { return static_cast<long>(std::ceil(seconds / kDt - 1e-6)); }

TEST_F(RoadWorld, AHoldOnTheTouchAreaKillsTheEnemyAndItsRewardArrivesOneRealSecondLater) {
    ASSERT_NO_FATAL_FAILURE(RideToThePack());
    const Gun& gun = *player().CurrentGun;
    ASSERT_EQ(gun.gunType, GunTypes::Pistol);
    EXPECT_FALSE(Canvas::Instance()->CrosshairControllArea->_Untouchable());

    // 7 s into the pack, after the enemy's first two bursts, the finger
    // goes down on the crosshair's start point (where the camera looks, 2
    // units above the pack), drags it down onto the enemy's chest in the
    // next frame and stays down.
    h.Step(Frames(7.0) - 2);
    const rs::Vec3 chest = rs::Camera::main()->WorldToScreenPoint(enemy().transform().position() + rs::Vec3(0, 1.1f, 0));
    const rs::Vec2 drag = (rs::Vec2(chest.x, chest.y) - kScreenCentre) / DataGameMain::Default()->dragSensetivity;
    Play({{{"t", 2 * kDt}, {"pointer", "down"}, {"x", kScreenCentre.x}, {"y", kScreenCentre.y}},
          {{"t", 3 * kDt}, {"pointer", "move"}, {"x", kScreenCentre.x + drag.x}, {"y", kScreenCentre.y + drag.y}},
          {{"t", 5.0}, {"pointer", "up"}}});
    ASSERT_TRUE(h.StepUntil([&] { return rs::Input::GetMouseButton(0); }, 8));
    const long pressFrame = frame();
    EXPECT_EQ(pressFrame - packFrame, Frames(7.0));
    EXPECT_TRUE(Canvas::Instance()->CrosshairControllArea->state().ShootStarted) << "the press reached the touch area";
    h.Step(2);
    const rs::Vec3 crosshair = Canvas::Instance()->CrosshairControllArea->Crosshair->transform().position();
    EXPECT_NEAR(crosshair.x, chest.x, 0.5f);
    EXPECT_NEAR(crosshair.y, chest.y, 0.5f);
    // The first hit shrinks the enemy's health bar, a filled image, from its
    // left edge to two thirds.
    rs::Transform* barFill = enemy().transform().Find("HealthBar/Fill");
    ASSERT_NE(barFill, nullptr);
    const rs::Image& bar = *barFill->gameObject().GetComponent<rs::Image>();
    EXPECT_EQ(bar.type, rs::Image::Type::Filled);
    ASSERT_TRUE(h.StepUntil([&] { return enemy().Health() < enemy().MaxHealth; }, 64 * 2));
    EXPECT_FLOAT_EQ(bar.fillAmount(), 2.0f / 3.0f);
    const rs::ScreenRect full{0, 0, 100, 12};
    const rs::ScreenRect shown = bar.FilledRect(full);
    EXPECT_FLOAT_EQ(shown.width, 100 * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(shown.x, 0);
    ASSERT_TRUE(h.StepUntil([&] { return enemy().Dead; }, 64 * 4)) << "the hold kills the enemy";
    const long deathFrame = frame();
    EXPECT_EQ(run().EnemyKilled(), 1);

    // The enemy's bursts (one shot each): FirstShootDelay (1 s) after the
    // pack starts, then every 5.5 s (the shot, its 0.5 s, then _shootRate
    // 5 s), in game time at time scale 1.
    std::vector<long> enemyShots = SpawnFrames("ProjectileEnemy(Clone)", packFrame);
    ASSERT_GE(enemyShots.size(), 2u);
    EXPECT_EQ(enemyShots[0], Frames(1.0));
    EXPECT_EQ(enemyShots[1], Frames(6.5));
    // The pistol's shots: firstShotDelay (0.3 s) after the press, then every
    // firingRate (0.4 s) of real time; each wait ends on a whole frame
    // (19.2 frames become 20, 25.6 become 26). Three body hits of damage 1
    // take MaxHealth 3; the fourth shot would come after the kill.
    EXPECT_EQ(SpawnFrames("ProjectilePistol(Clone)", pressFrame),
              (std::vector<long>{Frames(gun.firstShotDelay), Frames(gun.firstShotDelay) + Frames(gun.firingRate),
                                 Frames(gun.firstShotDelay) + 2 * Frames(gun.firingRate)}));
    EXPECT_FLOAT_EQ(enemy().Health(), 0);

    // The kill that clears the pack starts the coin flight over the enemy.
    EXPECT_EQ(SpawnFrames("GetMoney(Clone)", pressFrame), (std::vector<long>{deathFrame - pressFrame}));
    const int reward = GameManager::RoundReward(enemy().Reward);
    EXPECT_EQ(reward, 5);

    // One second of real time after the kill, and not a frame earlier, the
    // stored money and the HUD counter rise by the reward.
    EXPECT_EQ(money(), kStartMoney);
    h.Step(Frames(1.0) - 1);
    EXPECT_EQ(money(), kStartMoney);
    EXPECT_EQ(moneyLabel(), std::to_string(kStartMoney));
    h.Step();
    EXPECT_EQ(money(), kStartMoney + reward);
    EXPECT_EQ(moneyLabel(), std::to_string(kStartMoney + reward));
    EXPECT_TRUE(h.log().Lines(rs::LogLevel::Error).empty()) << h.log().Lines(rs::LogLevel::Error).front();
}

TEST_F(RoadWorld, OnlyEnemyBulletsHurtThePlayerABulletOfItsOwnBouncedBackDoesNot) {
    // A plain wall square to the ride 3 units ahead of the muzzle: a shot
    // fired straight at it comes straight back past the shield (a pistol
    // bullet crosses it) into the player's hit collider. Each case runs
    // before the enemy's first burst (1 s into the pack).
    struct Case {
        const char* bullet;  // the gun's own shot, or an enemy bullet's template
        int damage;
    };
    ASSERT_NO_FATAL_FAILURE(RideToThePack());
    Gun& gun = *player().CurrentGun;
    const rs::Vec3 muzzle = gun.transform().position() - gun.transform().forward() * gun.offset;
    rs::GameObject& wall = h.Create("Wall");
    wall.transform().SetPosition(muzzle + rs::Vec3(0, 0, 3));
    wall.AddComponent<rs::BoxCollider>().SetSize({4, 4, 0.2f});
    for (Case c : {Case{"gun", 0}, Case{"projectiles/ProjectileEnemy", 1}}) {
        SCOPED_TRACE(c.bullet);
        const int health = player().Health();
        const long from = frame() + 1;  // spawns of the next frames
        if (std::string(c.bullet) == "gun") {
            gun.Shoot(rs::Ray(muzzle, {0, 0, 1}));
        } else {
            rs::GameObject* proto = rs::Templates::Load(c.bullet);
            ASSERT_NE(proto, nullptr);
            h.scene().Instantiate(*proto, muzzle, rs::LookRotation({0, 0, 1}), &ProjectileStorage::Instance()->transform());
        }
        EXPECT_TRUE(h.StepUntil([] { return ProjectileStorage::Instance()->transform().childCount() == 0; }, 40));
        EXPECT_EQ(player().Health(), health - c.damage);
        EXPECT_EQ(SpawnFrames("HitEffect(Clone)", from).size(), 1u) << "the bullet ended on the player";
    }
    EXPECT_LT(frame() - packFrame, Frames(1.0));
    EXPECT_TRUE(h.log().Lines(rs::LogLevel::Error).empty()) << h.log().Lines(rs::LogLevel::Error).front();
}

}  // namespace

// The HUD's bar of the enemies left in the pack: shown while the pack is
// fought, full (the inverse of no kills) at its start; at the kill the value
// is brought in step by step (one step per physics step, growing with the
// time since the kill) until the bar is empty and finished; hidden once the
// pack is over. The danger gauge stays hidden: the enemy stands in sight.
TEST_F(RoadWorld, TheEnemiesLeftBarGlidesDownAtTheKillAndHidesAfterThePack) {
    ASSERT_NO_FATAL_FAILURE(RideToThePack());
    h.Step();
    rs::GameObject& holder = *h.scene().FindByPath("Start/UI/Progress/Pack/EnemiesLeft");
    GOLineProgressBar& bar = *holder.GetComponent<GOLineProgressBar>();
    ASSERT_TRUE(holder.activeInHierarchy());
    EXPECT_FLOAT_EQ(bar.MaxValue(), 1);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 0);
    EXPECT_FLOAT_EQ(bar.CurrentVisualProgress(), 1);
    EXPECT_FALSE(h.scene().FindByPath("Start/UI/Progress/Threat/Gauge")->activeSelf());

    enemy().SetDamage(100);
    ASSERT_TRUE(enemy().Dead);
    std::vector<float> values;
    for (int f = 0; f < 64 && !bar.Finished(); ++f) {
        h.Step();
        values.push_back(bar.CurrentValue());
    }
    ASSERT_TRUE(bar.Finished());
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 1);
    EXPECT_FLOAT_EQ(bar.CurrentVisualProgress(), 0);
    ASSERT_GE(values.size(), 4u);  // not at once: smoothed over several steps
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
    EXPECT_LT(values[values.size() / 2], 1.0f);

    ASSERT_TRUE(h.StepUntil([&] { return !holder.activeInHierarchy(); }, 64 * 5)) << "hidden after the pack";
    EXPECT_TRUE(h.log().Lines(rs::LogLevel::Error).empty()) << h.log().Lines(rs::LogLevel::Error).front();
}
