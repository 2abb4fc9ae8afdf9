// tests/game/player/touch_road_test.cpp
// The touch area and what hits show, on the road they are played on: the
// game's start scene (HUD, screens, touch area, catalogue) plays the
// "TwoPacks" level of tests/fixtures/levels (a stopping pack of one pistol
// enemy, then one of three, a ride of 2 s before the first and 2.4 s between
// them), with the finger played through the input system from an input
// script. The harness steps 1/64 s frames, so every wait ends on an exact
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/ui_system.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/enemies/enemy.h"
#include "game/player/player.h"
#include "game/player/shooting.h"
#include "game/feedback/damage_text.h"
#include "game/feedback/hit_feedback.h"
#include "game/feedback/stimulation_text.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using nlohmann::json;
using rs::Vec2;

namespace {

constexpr float kDt = 1.0f / 64.0f;
const Vec2 kCentre{270, 480};  // where each phase puts the crosshair

// Whole frames until `seconds` have passed: a wait ends in the first frame
// that reaches it.
long Frames(double seconds) { return static_cast<long>(std::ceil(seconds / kDt - 1e-6)); }

class TouchRoad : public ::testing::Test {
protected:
    TouchRoad() {
        rs::PlayerPrefs::OpenInMemory();
        rs::Time::SetTimeScale(1);
        rs::Screen::SetSize(540, 960);
        h.engine().System<rs::UISystem>();
        input = &h.engine().System<rs::InputSystem>();
        rs::Trace::SetSink([this](std::string_view kind, const json& fields) {
            if (kind == "spawn" && fields.value("name", "") == "ProjectilePistol(Clone)") shots.push_back(frame());
            if (kind == "shake" || kind == "praise" || kind == "fatal_hit" || kind == "helicopter")
                events.push_back(std::string(kind));
        });
        json start = rs::ReadJsonFile(RAILSHOT_CONTENT_DIR "/scenes/start.json");
        for (json& child : start["root"]["children"])
            if (child["name"] == "LevelManagement") child["active"] = false;
        rs::GameObject& root = rs::BuildTreeDetached(h.scene(), start, "start");
        rs::GameObject& level = rs::LoadTreeDetached(h.scene(), RAILSHOT_TEST_FIXTURES "/levels/TwoPacks.json");
        h.scene().Attach(root);
        rs::GameObject& catalogue = root.transform().Find("LevelManagement")->gameObject();
        Level entry;
        entry.LevelPrefab = &level;
        catalogue.GetComponent<LevelManagement>()->Levels = {entry};
        catalogue.SetActive(true);
        h.Step();
    }
    ~TouchRoad() override {
        rs::Trace::SetSink({});
        rs::Input::Reset();
        rs::Screen::SetSize(540, 960);
    }

    long frame() { return h.engine().time().frameCount; }
    GameManager& run() { return *GameManager::Instance(); }
    Shooting& touch() { return *Canvas::Instance()->CrosshairControllArea; }
    Vec2 crosshair() {
        const rs::Vec3 p = touch().Crosshair->transform().position();
        return {p.x, p.y};
    }
    Enemy& enemy(int pack) { return *run().shootingGoals.at(static_cast<size_t>(pack)).Enemies.at(0); }

    // Events at real-time offsets from now, played through the input system.
    void Play(json events) { input->Play(rs::InputScript::Parse({{"events", std::move(events)}}, "touch")); }

    // Steps until pack `index` has started; returns its first frame.
    long UntilPack(int index) {
        EXPECT_TRUE(h.StepUntil([&] { return GameManager::Instance() && run().ShootingIndex == index &&
                                             !touch()._Untouchable(); },
                                64 * 8))
            << "the ride reaches pack " << index;
        return frame();
    }
    // Frames from `from` to the first pistol shot after it.
    long FirstShotAfter(long from) {
        EXPECT_TRUE(h.StepUntil([&] { return !shots.empty() && shots.back() >= from; }, 64 * 2));
        for (long s : shots)
            if (s >= from) return s - from;
        return -1;
    }
    void ExpectAt(Vec2 got, Vec2 want) {
        EXPECT_NEAR(got.x, want.x, 0.5f);
        EXPECT_NEAR(got.y, want.y, 0.5f);
    }
    int errors() {
        auto lines = h.log().Lines(rs::LogLevel::Error);
        for (const auto& line : lines) std::fprintf(stderr, "error line: %s\n", line.c_str());
        return static_cast<int>(lines.size());
    }

    rs::Harness h{kDt};
    rs::InputSystem* input = nullptr;
    std::vector<long> shots;  // frames of the pistol's shots
    std::vector<std::string> events;  // shake, praise, fatal_hit and helicopter lines, in order
};

TEST_F(TouchRoad, AFingerHeldThroughTheRideNeitherMovesTheCrosshairNorFiresEarly) {
    // The finger goes down on the screen's centre during the first ride and
    // stays down; it wanders during the second ride.
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}, {{"t", 1.5}, {"pointer", "down"}, {"x", 270}, {"y", 480}}});
    const long pack1 = UntilPack(0);
    ASSERT_TRUE(touch().state().pointerDown) << "the finger came down during the ride";
    const float sensitivity = DataGameMain::Default()->dragSensetivity;

    // The crosshair stays on the centre, where the pistol's first shot goes:
    // the press the run controller makes 0.3 s of game time into the pack,
    // then the first-shot delay of 0.3 real seconds.
    const long first1 = FirstShotAfter(pack1);
    EXPECT_EQ(first1, Frames(0.3) + Frames(0.3));
    ExpectAt(crosshair(), kCentre);

    // From there a drag moves it by the finger's own travel.
    Play({{{"t", kDt}, {"pointer", "move"}, {"x", 300}, {"y", 460}}});
    h.Step(3);
    ExpectAt(crosshair(), kCentre + Vec2(30, -20) * sensitivity);

    // The pack cleared, the ride on with the finger down and moving.
    enemy(0).SetDamage(100);
    ASSERT_TRUE(h.StepUntil([&] { return touch()._Untouchable(); }, 64 * 3));
    Play({{{"t", 0.5}, {"pointer", "move"}, {"x", 450}, {"y", 200}}});
    const long pack2 = UntilPack(1);
    h.Step(3);
    ExpectAt(crosshair(), kCentre);

    // Firing starts as it did at the first pack, not at the first physics step.
    EXPECT_EQ(FirstShotAfter(pack2), first1);
    ExpectAt(crosshair(), kCentre);
    EXPECT_EQ(errors(), 0);
}

TEST_F(TouchRoad, CrosshairLimitsFollowTheScreen) {
    struct Row {
        const char* name;
        int width, height;
        Vec2 drag;  // from the centre, far past an edge
        Vec2 want;
    };
    const Row rows[] = {
        {"portrait, past the top right", 540, 960, {5000, 5000}, {540, 960}},
        {"turned to landscape, past the top right", 960, 540, {5000, 5000}, {960, 540}},
        {"landscape, past the bottom left", 960, 540, {-5000, -5000}, {0, 0}},
        {"back to portrait, past the top right", 540, 960, {5000, 5000}, {540, 960}},
    };
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    UntilPack(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rs::Screen::SetSize(row.width, row.height);
        h.Step();
        const Vec2 at(static_cast<float>(row.width) / 2, static_cast<float>(row.height) / 2);
        Play({{{"t", kDt}, {"pointer", "down"}, {"x", at.x}, {"y", at.y}},
              {{"t", 2 * kDt}, {"pointer", "move"}, {"x", at.x + row.drag.x}, {"y", at.y + row.drag.y}},
              {{"t", 4 * kDt}, {"pointer", "up"}}});
        h.Step(3);
        ExpectAt(crosshair(), row.want);
        h.Step(3);
    }
    EXPECT_EQ(errors(), 0);
}

TEST(HitFeedbackTest, PraiseLevelOfAKill) {
    struct Row {
        int streak;
        bool headshot;
        StimulType want;
    };
    const Row rows[] = {
        {1, false, StimulType::None},   {1, true, StimulType::Good},     {2, false, StimulType::Perfect},
        {2, true, StimulType::Perfect}, {3, false, StimulType::Insane},  {5, true, StimulType::Insane},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HitFeedback::PraiseFor(row.streak, row.headshot), row.want) << row.streak << " " << row.headshot;
}

TEST_F(TouchRoad, HitsShowNumbersKillsShowPraiseAndThrowTheBody) {
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    UntilPack(0);
    rs::Transform& hud = Canvas::Instance()->transform();
    auto numbers = [&] {
        return h.scene().FindAllActive<DamageText>();
    };
    auto captionObject = [&]() -> rs::GameObject* {
        for (rs::Transform* child : hud.children())
            if (child->gameObject().name() == "Praise(Clone)" && child->gameObject().activeSelf())
                return &child->gameObject();
        return nullptr;
    };
    auto caption = [&]() -> std::string {
        rs::GameObject* shown = captionObject();
        return shown ? shown->GetComponent<rs::Text>()->text : "";
    };
    // Each caption is laid out where the template puts it under the HUD.
    const std::vector<HitFeedback*> feedback = h.scene().FindAllActive<HitFeedback>();
    ASSERT_EQ(feedback.size(), 1u);
    const rs::Vec2 placed = feedback[0]->praise->GetComponent<rs::RectTransform>()->anchoredPosition();
    auto laidOut = [&] { return captionObject()->GetComponent<rs::RectTransform>()->anchoredPosition(); };

    // A body hit: a white number over the enemy's head, gone after 0.9 s.
    Enemy& first = enemy(0);
    first.SetDamage(1);
    ASSERT_EQ(numbers().size(), 1u);
    const rs::Text& body = *numbers()[0]->gameObject().GetComponent<rs::Text>();
    EXPECT_EQ(body.text, "-1");
    EXPECT_EQ(body.color, rs::Color(1, 1, 1, 1));
    const rs::Vec3 over = numbers()[0]->transform().position();
    EXPECT_GT(over.y, first.transform().Find("Ragdoll/Head")->position().y);
    EXPECT_EQ(caption(), "") << "a body hit is not praised";
    h.Step(Frames(0.9) - 1);
    EXPECT_EQ(numbers().size(), 1u);
    h.Step(2);
    EXPECT_EQ(numbers().size(), 0u);

    // A killing head shot: a gold number, "Good" on the HUD, the hub's line,
    // and the body thrown up and back (away from the player it faced).
    rs::Rigidbody& torso = *first.transform().Find("Ragdoll")->gameObject().GetComponent<rs::Rigidbody>();
    first.Headshot(5);
    ASSERT_TRUE(first.Dead);
    ASSERT_EQ(numbers().size(), 1u);
    EXPECT_EQ(numbers()[0]->gameObject().GetComponent<rs::Text>()->text, "-5");
    EXPECT_EQ(numbers()[0]->gameObject().GetComponent<rs::Text>()->color, rs::Color(1, 0.8f, 0.15f, 1));
    EXPECT_EQ(caption(), "Good");
    rs::GameObject* const good = captionObject();
    EXPECT_EQ(laidOut(), placed);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"fatal_hit", "praise"}));
    h.Step();
    EXPECT_GT(torso.velocity().y, 2.0f);
    const rs::Vec3 toPlayer = run().Player->transform().position() - torso.position();
    EXPECT_LT(rs::Dot(torso.velocity(), rs::Vec3(toPlayer.x, 0, toPlayer.z)), 0) << "thrown away from the player";
    bool logged = false;
    for (const std::string& line : h.log().Lines())
        logged = logged || line.find("OnGetStimulationText triggered") != std::string::npos;
    EXPECT_TRUE(logged);
    h.Step(Frames(1.2));
    EXPECT_EQ(caption(), "") << "the caption goes after 1.2 s";

    // Three kills, 0.5 s apart, at the next pack: none for the first body
    // kill, then Perfect, then Insane; a kill 1.5 s after the last starts over.
    ASSERT_TRUE(h.StepUntil([&] { return touch()._Untouchable(); }, 64 * 3));
    UntilPack(1);
    events.clear();
    std::vector<std::string> captions;
    for (int i = 0; i < 3; ++i) {
        run().shootingGoals.at(1).Enemies.at(static_cast<size_t>(i))->SetDamage(10);
        captions.push_back(caption());
        // One caption object, played again: the ended Good and the Perfect
        // that Insane replaces come back instead of new copies.
        if (i > 0) {
            EXPECT_EQ(captionObject(), good) << i;
            EXPECT_EQ(laidOut(), placed) << i;
        }
        h.Step(Frames(0.5));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"", "Perfect", "Insane"}));
    int copies = 0;
    for (rs::Transform* child : hud.children()) copies += child->gameObject().name() == "Praise(Clone)" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "fatal_hit"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "praise"), 2);
    EXPECT_EQ(errors(), 0);
}

TEST_F(TouchRoad, HitsShakeTheViewAndShakesEndWhereTheyStarted) {
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    UntilPack(0);
    Player& player = *run().Player;
    rs::Transform& follow = *player.cameraFollowBy;
    const rs::Vec3 rest = follow.localPosition();
    player.SetDamage();
    EXPECT_EQ(events, (std::vector<std::string>{"shake"}));
    h.Step(3);
    EXPECT_NE(follow.localPosition(), rest);
    // A second shake (a blast near the player) overlaps the first.
    rs::GameObject* blast = rs::Templates::Load("projectiles/Explosion");
    ASSERT_NE(blast, nullptr);
    h.scene().Instantiate(*blast, follow.position() + rs::Vec3(0, 0, 6), rs::QuatIdentity());
    h.Step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"shake", "shake"}));
    h.Step(Frames(0.5));
    EXPECT_EQ(follow.localPosition(), rest);
    // A blast beyond its range shakes nothing.
    h.scene().Instantiate(*blast, follow.position() + rs::Vec3(0, 0, 40), rs::QuatIdentity());
    h.Step(2);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(errors(), 0);
}

TEST_F(TouchRoad, TheHelicopterFliesInAtTheWin) {
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    UntilPack(0);
    run().WinAction();
    h.Step();
    rs::Transform& heli = *run().Player->transform().Find("Helicopter");
    ASSERT_TRUE(heli.gameObject().activeInHierarchy());
    rs::Transform& rotor = *heli.Find("Rotor");
    const rs::Quat spun = rotor.localRotation();
    h.Step();
    EXPECT_GT(rs::Angle(rotor.localRotation(), spun), 1.0f) << "the rotor turns every frame";
    // After its scripted arrival it flies straight on, moveSpeed units a frame.
    ASSERT_TRUE(h.StepUntil([&] { return !events.empty(); }, 64 * 2));
    EXPECT_EQ(events, (std::vector<std::string>{"helicopter"}));
    h.Step();
    const rs::Vec3 from = heli.position();
    h.Step(10);
    EXPECT_NEAR(rs::Distance(heli.position(), from), 10 * 0.2f, 1e-3);
    EXPECT_LT(rs::Angle(heli.position() - from, heli.forward()), 0.01f);
    EXPECT_LT(rs::Distance(heli.position(), run().Player->transform().position()),
              rs::Distance(from, run().Player->transform().position()))
        << "towards the player";
    EXPECT_EQ(errors(), 0);
}

TEST_F(TouchRoad, DebugKeysOnlyWithTheirEnvironmentVariable) {
    Play({{{"t", 0.5}, {"click", "ButtonStart"}}});
    UntilPack(0);
    rs::Transform& hud = Canvas::Instance()->transform();
    auto praised = [&] {
        for (rs::Transform* child : hud.children())
            if (child->gameObject().name() == "Praise(Clone)" && child->gameObject().activeSelf()) return true;
        return false;
    };
    auto pressW = [&] {
        rs::Input::QueueKey("W", true);
        h.Step();
        rs::Input::QueueKey("W", false);
        h.Step();
    };
    // The shipped start scene: the keys are there but off.
    rs::GameObject* keys = h.scene().FindByPath("Start/DebugKeys/Keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->activeSelf());
    pressW();
    EXPECT_FALSE(praised());
    // With RAILSHOT_DEBUG_KEYS=1 a copy of the object turns them on: W
    // raises the hub's praise event, which shows the caption.
    ::setenv("RAILSHOT_DEBUG_KEYS", "1", 1);
    rs::GameObject& on = h.scene().Instantiate(*h.scene().FindByPath("Start/DebugKeys"));
    ::unsetenv("RAILSHOT_DEBUG_KEYS");
    ASSERT_TRUE(on.transform().GetChild(0)->gameObject().activeSelf());
    pressW();
    EXPECT_TRUE(praised());
    EXPECT_EQ(errors(), 0);
}

}  // namespace
