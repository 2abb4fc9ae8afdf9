// tests/game/core/flow_fixture.cpp
#include "flow_fixture.h"

#include "engine/core/reflect.h"

using nlohmann::json;

RS_COMPONENT(RecPlayer, "RecPlayer") { t.inherit("Player"); }
RS_COMPONENT(RecEnemy, "RecEnemy") { t.inherit("Enemy"); }
RS_COMPONENT(RecMoneyFlight, "RecMoneyFlight") { t.inherit("GetMoneyAnimation"); }

namespace {

// Both lists are always written, empty when not given. Each inner pair starts with a string, which
// is what makes nlohmann read the braces as an object and not an array.
json Obj(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", components}, {"children", children}};
}
json Ref(const std::string& path) { return {{"ref", path}}; }
json Label(const std::string& name) { return Obj(name, json::array({{{"type", "Text"}}})); }

// Builds one panel object. It must be placed directly under "UI" with the same name, because the
// references made here are "UI/" plus that name.
json Screen(const std::string& name, bool hideOnStart, json screenComponent, json children) {
    json comps =
        json::array({{{"type", "Animator"}, {"controller", {{"asset", "ui/PanelAnimator"}}}},
                     {{"type", "Panel"}, {"animator", Ref("UI/" + name)}, {"hideOnStart", hideOnStart}}});
    // The component is a by-value copy, so callers leave "panel" out and it is filled in here.
    screenComponent["panel"] = Ref("UI/" + name);
    comps.push_back(screenComponent);
    return Obj(name, comps, children);
}
json Button(const std::string& name) {
    return Obj(name, json::array({{{"type", "Image"}}, {{"type", "Button"}}}));
}

}  // namespace

FlowWorld::FlowWorld(std::vector<std::vector<std::string>> packs, std::vector<Trigger> triggers,
                     json runFields, int levelCount, json stored) {
    rs::PlayerPrefs::OpenInMemory();
    for (auto& [k, v] : stored.items()) rs::PlayerPrefs::SetInt(k, v.get<int>());
    rs::Time::SetTimeScale(1);
    Calls().clear();
    RecMoneyFlight::pending = nullptr;
    // The world has no gun, shield or bullet icons for the touch area: its
    // operations the controller drives are recorded in order and go no
    // further.
    Shooting::controlWatch = [](std::string_view call) {
        Calls().push_back("Shooting." + std::string(call));
        return true;
    };

    json packList = json::array();
    for (size_t p = 0; p < packs.size(); ++p) {
        json enemies = json::array();
        for (auto& e : packs[p]) enemies.push_back(Obj(e, json::array({{{"type", "RecEnemy"}}})));
        packList.push_back(Obj("Pack" + std::to_string(p + 1), json::array(), enemies));
    }
    json trig = json::array();
    for (auto& t : triggers) {
        json call = {{"target", Ref("Run")}, {"call", t.call}};
        if (!t.pack.empty()) call["arg"] = Ref("Packs/" + t.pack);
        trig.push_back({{"position", t.at}, {"calls", json::array({call})}});
    }
    json run = {{"type", "GameManager"},
                {"Player", Ref("Player")},
                {"_follower", Ref("Player")},
                {"_getMoneyAnimation", Ref("MoneyFlight")}};
    for (auto& [k, v] : runFields.items()) run[k] = v;
    // The level is its own file tree, as a level template is: its paths
    // start at the level's root.
    levelJson = {
        {"format", "railshot-scene/1"},
        {"root", Obj("Level", json::array(),
                     json::array({Obj("Run", json::array({run})),
                                  Obj("Path", json::array({{{"type", "SplinePath"},
                                                            {"points", {{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}},
                                                            {"triggers", trig}}})),
                                  Obj("Player", json::array({{{"type", "RecPlayer"}},
                                                             {{"type", "PathFollower"},
                                                              {"spline", Ref("Path")},
                                                              {"followSpeed", 10}}})),
                                  Obj("Packs", json::array(), packList),
                                  {{"name", "MoneyFlight"},
                                   {"active", false},
                                   {"components", json::array({{{"type", "RecMoneyFlight"}}})}}}))}};

    json ui =
        Obj("UI",
            json::array({{{"type", "UIManager"},
                          {"panelProgress", Ref("UI/Progress")},
                          {"panelLevelFailed", Ref("UI/Failed")},
                          {"panelLevelWin", Ref("UI/Win")},
                          {"panelMainMenu", Ref("UI/Menu")}}}),
            json::array(
                {Screen("Menu", false,
                        {{"type", "PanelStartMenu"},
                         {"buttonStart", Ref("UI/Menu/ButtonStart")},
                         {"header", Ref("UI/Menu/Header")}},
                        json::array({Button("ButtonStart"), Label("Header")})),
                 Screen("Progress", true, {{"type", "PanelProgress"}}, json::array({Label("Hud")})),
                 Screen("Win", true,
                        {{"type", "PanelWin"},
                         {"title", Ref("UI/Win/Title")},
                         {"buttonNext", Ref("UI/Win/ButtonNext")},
                         {"money", Ref("UI/Win/Money")},
                         {"kills", Ref("UI/Win/Kills")},
                         {"earned", Ref("UI/Win/Earned")}},
                        json::array({Label("Title"), Button("ButtonNext"), Label("Money"), Label("Kills"),
                                     Label("Earned")})),
                 Screen("Failed", true,
                        {{"type", "PanelFailed"},
                         {"buttonRestart", Ref("UI/Failed/ButtonRestart")},
                         {"title", Ref("UI/Failed/Title")}},
                        json::array({Button("ButtonRestart"), Label("Title")}))}));
    json hud = Obj("Canvas",
                   json::array({{{"type", "Canvas"},
                                 {"CrosshairControllArea", Ref("Canvas/Touch")},
                                 {"CrosshairControllAreaGO", Ref("Canvas/Touch")},
                                 {"EnemyKilledText", Ref("Canvas/Kills/Label")},
                                 {"CurrentMoneyText", Ref("Canvas/Money/Label")}}}),
                   json::array({Obj("Touch", json::array({{{"type", "Shooting"}}})),
                                Obj("Kills", json::array(), json::array({Label("Label")})),
                                Obj("Money", json::array(), json::array({Label("Label")}))}));
    json worldJson = {
        {"format", "railshot-scene/1"},
        {"root", Obj("World", json::array(),
                     json::array({hud,
                                  ui,
                                  Obj("Storage", json::array({{{"type", "ProjectileStorage"}}})),
                                  Obj("Hub", json::array({{{"type", "Observer"}}})),
                                  {{"name", "Levels"},
                                   {"active", false},
                                   {"components", json::array({{{"type", "LevelManagement"}}})}}}))}};
    world = &rs::BuildTreeDetached(scene(), worldJson, "flow-world");
    scene().Attach(*world);
    // The level's template: a detached tree that never wakes; the catalogue
    // spawns copies of it ("Level(Clone)"), two entries of the same level.
    rs::GameObject& prototype = rs::BuildTreeDetached(scene(), levelJson, "flow-level");
    rs::GameObject& catalogue = world->transform().Find("Levels")->gameObject();
    levels = catalogue.GetComponent<LevelManagement>();
    for (int i = 0; i < levelCount; ++i) {
        Level l;
        l.LevelPrefab = &prototype;
        levels->Levels.push_back(l);
    }
    catalogue.SetActive(true);  // creation spawns the level of the stored progress
}

// Passes the current index back, so the request is for the same level once more.
void FlowWorld::SpawnLevel() { levels->SelectLevel(levels->CurrentLevelIndex, false); }

// Goes through the run's Player reference on each call, so it should not be kept across a respawn.
// The player must have a PathFollower, as the level built above gives it.
rs::PathFollower& FlowWorld::follower() {
    return *run().Player->gameObject().GetComponent<rs::PathFollower>();
}

RecEnemy& FlowWorld::enemy(const std::string& name) {
    // Starts from the parent of Run, the level's root, because the enemies sit under Packs beside
    // it. When two packs use the same name, the first match is returned.
    for (RecEnemy* e : run().transform().parent()->gameObject().GetComponentsInChildren<RecEnemy>(true))
        if (e->gameObject().name() == name) return *e;
    // The result is a reference, so there is no null to return; the message names the enemy that
    // was asked for.
    throw std::runtime_error("no enemy " + name);
}

// A missing object gives a text such as "(no UI/Win/Title)", so a failed comparison shows the
// path. An object that is found must have a Text component.
std::string FlowWorld::text(const std::string& path) {
    rs::GameObject* go = scene().FindByPath(path);
    if (!go) return "(no " + path + ")";
    return go->GetComponent<rs::Text>()->text;
}

// Reads a field by its registered name and returns it in the form it is saved in. An unknown name
// gives a string saying so instead of an exception, so the comparison in the test fails with a
// readable message.
json FieldOf(const rs::Component& c, const std::string& field) {
    rs::PathSaveContext ctx;
    const rs::FieldDesc* f = c.typeInfo()->FindField(field);
    if (!f) return "(no field " + field + ")";
    // The save function takes an untyped pointer to the object, made from its rs::Object base; the
    // const_cast is there only because ToVoid is given a non-const pointer.
    return f->save(rs::detail::ToVoid<rs::Object>(const_cast<rs::Component*>(&c)), ctx);
}
