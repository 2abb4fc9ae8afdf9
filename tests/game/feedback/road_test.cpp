// tests/game/feedback/road_test.cpp
// The road of one shot, headless, on a small level from tests/fixtures/combat:
// the catalogue spawns the level, the ride reaches the one stopping pack of
// one enemy, which fires its bursts; a hold on the touch area fires the gun
// until the enemy dies; the coin flight starts over it and, one second of
// real time later, the stored money rises by the enemy's reward.
//
// The player, its gun and the touch area are small doubles with the effects
// the roster gives those members (the player is open to fire during a pack,
// the gun spawns a pistol bullet along the ray, a held touch fires at the
// gun's rate), so the fight runs on the real enemy, bullets and controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "game/core/canvas.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/enemies/enemy.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shooting.h"
#include "game/projectiles/projectile_storage.h"

class RoadPlayer : public Player {
public:
    void StartGame() override {}
    void StartShooting(rs::Transform&) override { IsShootable = true; }
    void StartRunShooting(rs::Transform&) override { IsShootable = true; }
    void EndShooting() override { IsShootable = false; }
};

class RoadGun : public Gun {
public:
    rs::Ref<rs::GameObject> projectile;
    void Shoot(const rs::Ray& ray) override {
        rs::Vec3 muzzle = transform().position();
        // Facing the point the ray meets, as the crosshair shows it.
        rs::RaycastHit hit;
        rs::Vec3 aim = rs::Physics::Raycast(ray, hit, 1000) ? hit.point : ray.origin + ray.direction * 1000.0f;
        rs::Scene& scene = rs::Engine::Get().scene();
        rs::GameObject& bullet = scene.Instantiate(*projectile, muzzle, rs::LookRotation(aim - muzzle),
                                                   &ProjectileStorage::Instance()->transform());
        scene.Destroy(bullet, GameManager::Instance()->ReflectTime);
    }
};

// Fires while held: after the gun's first-shot delay, then at its rate, in
// real time, along the ray from the first-person camera to the pack's first
// enemy's chest (where the crosshair would be).
class RoadTouch : public Shooting {
public:
    // The double fires by itself: nothing of the real gun binding, crosshair
    // or magazine is needed.
    void InitializeGun() override {}
    void StartShooting() override {}
    void EndShooting() override {}
    void _Untouchable(bool value) override { untouchable = value; }
    void PointerDown() override {
        pointerDown = true;
        StartCoroutine(Fire());
    }
    void PointerUp() override {
        pointerDown = false;
        StopAllCoroutines();
    }

private:
    rs::Routine Fire() {
        ::Gun& gun = *GameManager::Instance()->Player->CurrentGun;
        co_await rs::WaitForSecondsRealtime{gun.firstShotDelay};
        for (;;) {
            GameManager& gm = *GameManager::Instance();
            rs::Vec3 eye = gm.Player->firsFaceCam->transform().position();
            rs::Vec3 chest = gm.shootingGoals[0].Enemies[0]->transform().position() + rs::Vec3(0, 1.1f, 0);
            gun.Shoot(rs::Ray(eye, chest - eye));
            co_await rs::WaitForSecondsRealtime{gun.firingRate};
        }
    }
};

RS_COMPONENT(RoadPlayer, "RoadPlayer") { t.inherit("Player").field("CurrentGun", &Player::CurrentGun).field("firsFaceCam", &Player::firsFaceCam); }
RS_COMPONENT(RoadGun, "RoadGun") {
    t.inherit("Gun")
        .field("damage", &Gun::damage)
        .field("headShotDamage", &Gun::headShotDamage)
        .field("firingRate", &Gun::firingRate)
        .field("firstShotDelay", &Gun::firstShotDelay)
        .field("projectile", &RoadGun::projectile);
}
RS_COMPONENT(RoadTouch, "RoadTouch") { t.inherit("Shooting"); }

TEST(RoadOfOneShotTest, AHoldKillsTheEnemyAndTheRewardArrivesOneSecondLater) {
    rs::Harness h(1.0f / 64.0f);
    rs::PlayerPrefs::OpenInMemory();
    rs::PlayerPrefs::SetInt("CurrentMoney", 100);
    struct Spawn {
        std::string name;
        float t;
    };
    std::vector<Spawn> spawns;
    rs::Trace::SetSink([&](std::string_view kind, nlohmann::json fields) {
        if (kind == "spawn") spawns.push_back({fields.value("name", ""), rs::Time::time()});
    });
    // Removed on every way out of the test, failed assertions included.
    struct SinkGuard {
        ~SinkGuard() { rs::Trace::SetSink({}); }
    } guard;
    std::string dir = RAILSHOT_TEST_FIXTURES "/combat/";
    rs::GameObject& world = rs::LoadTreeDetached(h.scene(), dir + "world.json");
    rs::GameObject& level = rs::LoadTreeDetached(h.scene(), dir + "level.json");
    h.scene().Attach(world);
    rs::GameObject& catalogue = world.transform().Find("Levels")->gameObject();
    LevelManagement& levels = *catalogue.GetComponent<LevelManagement>();
    Level entry;
    entry.LevelPrefab = &level;
    levels.Levels.push_back(entry);
    catalogue.SetActive(true);  // spawns the level
    h.Step();

    levels.StartGame();
    GameManager& gm = *GameManager::Instance();
    ASSERT_TRUE(h.StepUntil([&] { return gm.Player->IsShootable; }, 64 * 5));
    float packStart = rs::Time::time();
    Enemy& enemy = *gm.shootingGoals[0].Enemies[0];
    float reward = enemy.Reward;

    // Two of the enemy's bursts (one shot each: FirstShootDelay, then 5.5 s).
    h.StepSeconds(7);
    auto& touch = static_cast<RoadTouch&>(*Canvas::Instance()->CrosshairControllArea);
    touch.PointerDown();
    ASSERT_TRUE(h.StepUntil([&] { return enemy.Dead; }, 64 * 5));
    touch.PointerUp();
    EXPECT_EQ(gm.EnemyKilled(), 1);

    std::vector<float> enemyShots;
    int playerShots = 0;
    float flightAt = -1;
    for (const Spawn& s : spawns) {
        if (s.name == "ProjectileEnemy(Clone)") enemyShots.push_back(s.t - packStart);
        if (s.name == "ProjectilePistol(Clone)") ++playerShots;
        if (s.name == "GetMoney(Clone)") flightAt = s.t;
    }
    ASSERT_GE(enemyShots.size(), 2u);
    EXPECT_NEAR(enemyShots[0], 1.0f, 1.0f / 64);
    EXPECT_NEAR(enemyShots[1], 6.5f, 1.0f / 64);
    // MaxHealth 3, one point per body hit; a fourth may be on its way at the kill.
    EXPECT_GE(playerShots, 3);
    EXPECT_LE(playerShots, 4);
    ASSERT_GE(flightAt, 0) << "the coin flight started";

    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 100);
    h.Step(63);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 100);
    h.Step(1);
    EXPECT_EQ(rs::PlayerPrefs::GetInt("CurrentMoney", 0), 100 + GameManager::RoundReward(reward));
}
