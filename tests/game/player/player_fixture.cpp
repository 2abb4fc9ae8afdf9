// tests/game/player/player_fixture.cpp
#include "tests/game/player/player_fixture.h"

#include <nlohmann/json.hpp>

#include "engine/core/screen.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/ui/ui_system.h"

using nlohmann::json;

namespace {

// Builds the test world as one JSON scene tree and drives it frame by frame. Small helpers
// assemble the nodes; the constructor nests them under World, loads the tree and steps once, so a
// test body begins with a world that has already run a frame. StartLevel, ArmPack and EndPack then
// move the player and the touch area through a phase together, without stepping time themselves.
// Press, Move and Release queue pointer input and step the frame that delivers it, while Record
// compares the touch area's state between frames and turns the changes into times.
json Obj(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", components}, {"children", children}};
}
// The double braces make an object with the one key "ref", not a two-string array. Paths start
// below World, so "Canvas/Touch" here is the node that FindByPath knows as "World/Canvas/Touch".
json Ref(const std::string& path) { return {{"ref", path}}; }
// A control covering its parent, or of `size` at the parent's centre.
json Rect(json size = nullptr) {
    // The default nullptr arrives as JSON null and selects the stretched form: anchors at opposite
    // corners and no extra size.
    if (size.is_null()) return {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    // Rect({40, 40}) arrives as the array [40, 40]. No anchors are written, so the centring rests
    // on the loader's defaults.
    return {{"type", "RectTransform"}, {"sizeDelta", size}};
}
// The animator reference points back at the screen's own node, so a screen must be a direct child
// of UI: Screen("Menu") refers to UI/Menu.
json Screen(const std::string& name) {
    return Obj(name, json::array({Rect(),
                                  {{"type", "Animator"}, {"controller", {{"asset", "ui/PanelAnimator"}}}},
                                  {{"type", "Panel"}, {"animator", Ref("UI/" + name)}, {"hideOnStart", true}}}));
}

}  // namespace

PlayerWorld::PlayerWorld() {
    // These settings are reached through static calls and outlive a single world, so they are set
    // before any component is built. The 540 by 960 screen makes kCentre, (270, 480), its exact
    // middle.
    rs::PlayerPrefs::OpenInMemory();
    rs::Time::SetTimeScale(1);
    rs::Screen::SetSize(540, 960);
    h.engine().System<rs::UISystem>();

    // Touch and Vignette both cover the whole canvas. Touch stays the pointer's target although
    // its image has alpha 0, and the vignette, crosshair and icons switch raycastTarget off so
    // that they do not take the press from it.
    json hud = Obj(
        "Canvas",
        json::array({Rect(),
                     {{"type", "UICanvas"}},
                     {{"type", "Canvas"},
                      {"CrosshairControllArea", Ref("Canvas/Touch")},
                      {"CrosshairControllAreaGO", Ref("Canvas/Touch")},
                      {"PlayerHealthBar", Ref("Canvas/Health")},
                      {"damageVungette", Ref("Canvas/Vignette")},
                      {"EnemyKilledText", Ref("Canvas/Kills")},
                      {"CurrentMoneyText", Ref("Canvas/Money")},
                      {"BulletPrefab", Ref("Icon")},
                      {"BulletsUIParent", Ref("Canvas/Bullets")}}}),
        json::array(
            {Obj("Touch",
                 json::array({Rect(),
                              {{"type", "Image"}, {"color", {1, 1, 1, 0}}},
                              {{"type", "Shooting"},
                               {"Crosshair", Ref("Canvas/Touch/Crosshair")},
                               {"_currentBulletsText", Ref("Canvas/Count")}}}),
                 json::array({Obj("Crosshair", json::array({Rect({40, 40}),
                                                            {{"type", "Image"}, {"raycastTarget", false}}}))})),
             Obj("Count", json::array({Rect({100, 40}), {{"type", "Text"}}})),
             Obj("Bullets", json::array({Rect({200, 40})})),
             Obj("Health", json::array({Rect({300, 20}),
                                        {{"type", "Slider"}, {"value", 1}},
                                        {{"type", "PlayerHealthBar"}, {"slider", Ref("Canvas/Health")}}})),
             Obj("Vignette", json::array({Rect(),
                                          {{"type", "Image"}, {"color", {1, 0, 0, 0}}, {"raycastTarget", false}},
                                          {{"type", "DamageVingette"}}})),
             Obj("Kills", json::array({Rect({100, 40}), {{"type", "Text"}}})),
             Obj("Money", json::array({Rect({100, 40}), {{"type", "Text"}}}))}));
    json ui = Obj("UI",
                  json::array({{{"type", "UIManager"},
                                {"panelProgress", Ref("UI/Progress")},
                                {"panelLevelFailed", Ref("UI/Failed")},
                                {"panelLevelWin", Ref("UI/Win")},
                                {"panelMainMenu", Ref("UI/Menu")}}}),
                  json::array({Screen("Menu"), Screen("Progress"), Screen("Win"), Screen("Failed")}));
    // The follower's speed is 0, so the spline does not carry the run forward while a test
    // measures positions. The enemy stands 4 units to the side of its pack, at (4, 0, 10) in the
    // world, which leaves the line from the camera to the target box open. That box is centred at
    // the camera's height of 1.6.
    json level = Obj(
        "Level", json::array(),
        json::array(
            {Obj("Run", json::array({{{"type", "GameManager"},
                                      {"Player", Ref("Level/Player")},
                                      {"_follower", Ref("Level/Follower")}}})),
             Obj("Path", json::array({{{"type", "SplinePath"}, {"points", {{0, 0, 0}, {0, 0, 50}}}}})),
             Obj("Follower", json::array({{{"type", "PathFollower"},
                                           {"spline", Ref("Level/Path")},
                                           {"followSpeed", 0}}})),
             {{"name", "Player"}, {"template", "player/Player"}},
             {{"name", "Packs"},
              {"children", json::array({{{"name", "Pack1"},
                                         {"position", {0, 0, 10}},
                                         {"children", json::array({{{"name", "Enemy1"}, {"template", "enemies/EnemyPistol"}, {"position", {4, 0, 0}}}})}}})}},
             {{"name", "Target"},
              {"position", {0, 1.6, 20}},
              {"scale", {20, 20, 1}},
              {"components", json::array({{{"type", "BoxCollider"}}})}}}));
    // The image sits on a child, so a spent round can be hidden while its icon keeps its place in
    // the row. Tests read it as GetChild(i)->GetChild(0).
    json icon = Obj("Icon", json::array({Rect({16, 36})}),
                    json::array({Obj("Bullet", json::array({Rect({16, 36}), {{"type", "Image"}, {"raycastTarget", false}}}))}));
    json file = {{"format", "railshot-scene/1"},
                 {"root", Obj("World", json::array(),
                              json::array({{{"name", "Main Camera"},
                                            {"position", {0, 1.6, 0}},
                                            {"components", json::array({{{"type", "Camera"}}})}},
                                           hud, ui, icon,
                                           Obj("Storage", json::array({{{"type", "ProjectileStorage"}}})),
                                           level}))}};
    // The tree is built whole before it joins the scene, since references cross between branches:
    // Canvas names Icon, which comes later in the list.
    world = &rs::BuildTreeDetached(scene(), file, "player-world");
    scene().Attach(*world);
    // Tests rely on this frame: one of them expects player().started without stepping first.
    h.Step();
}

// Input and time scale are static, so a held finger or a slow-motion scale would otherwise carry
// over into the next test.
PlayerWorld::~PlayerWorld() {
    rs::Input::Reset();
    rs::Time::SetTimeScale(1);
}

void PlayerWorld::StartLevel() {
    player().StartGame();
    touch().InitializeGun();
}

// StartShooting alone leaves the touch area untouchable, so that state is lifted separately. The
// closing PointerUp puts the player in cover. Its tweens still need frames afterwards, which the
// caller must step if it depends on the resting pose.
void PlayerWorld::ArmPack() {
    touch().StartShooting();
    touch()._Untouchable(false);
    player().StartShooting(pack());
    touch().PointerUp();
}

// Untouchable comes first and the running routines stop next, so a finger still down cannot fire
// or finish a reload after the magazine is refilled.
void PlayerWorld::EndPack() {
    touch()._Untouchable(true);
    touch().StopAllCoroutines();
    player().EndShooting();
    touch().EndShooting();
}

void PlayerWorld::Press(rs::Vec2 at) {
    rs::Input::QueuePointer(0, true, at);
    h.Step();
}

void PlayerWorld::Move(rs::Vec2 to) {
    rs::Input::QueuePointerMove(to);
    h.Step();
}

void PlayerWorld::Release() {
    // The release reuses the last pointer position, so lifting the finger adds no drag of its own.
    rs::Input::QueuePointer(0, false, rs::Input::mousePosition());
    h.Step();
}

void PlayerWorld::Record(float seconds, Timeline& out) {
    const double end = now() + seconds - kDt / 2;
    int count = touch().state()._currentBulletsCount;
    bool reloading = touch().state().reloadStarted;
    while (now() < end) {
        h.Step();
        if (touch().state()._currentBulletsCount < count) out.shots.push_back(now());
        if (touch().state().reloadStarted && !reloading) out.reloadStarts.push_back(now());
        if (!touch().state().reloadStarted && reloading) out.reloadEnds.push_back(now());
        count = touch().state()._currentBulletsCount;
        reloading = touch().state().reloadStarted;
    }
}

std::vector<double> PlayerWorld::Relative(const std::vector<double>& times, double origin) {
    std::vector<double> out;
    for (double t : times) out.push_back(t - origin);
    return out;
}

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want) {
    // A size mismatch leaves this function before the loop can index past the shorter list, but
    // the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], PlayerWorld::kDt / 10) << "entry " << i;
}
