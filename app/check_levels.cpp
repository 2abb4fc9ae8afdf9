// app/check_levels.cpp
#include "app/check_levels.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/autoplay.h"
#include "app/sight_lines.h"
#include "engine/core/console.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/io/app_hooks.h"
#include "engine/io/asset_store.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#include "engine/path/spline_path.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"
#include "game/enemies/head_collision.h"
#include "game/enemies/one_hit_destroy.h"
#include "game/player/gun.h"
#include "game/player/player.h"

namespace rs::app {
namespace {

// Where an object sits in the level, for messages: "Packs/Pack1/Enemy2".
std::string Where(const GameObject& g, const GameObject& level) {
    // The walk climbs from `g` and puts each name in front of those found so far: Enemy2, then
    // Pack1/Enemy2, then Packs/Pack1/Enemy2. It stops before `level`, whose own name is left out,
    // so asking for `level` itself leaves the path empty and gives ".".
    std::string path;
    for (const Transform* t = &g.transform(); t && &t->gameObject() != &level; t = t->parent())
        path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
    return path.empty() ? "." : path;
}

// The first component T depth first below `g` (itself included), through
// objects active in themselves only, as the game's own search meets it
// once the level is spawned.
template <class T>
T* FirstActive(const GameObject& g) {
    // Returning here also skips everything below an inactive object, even children that are active
    // in themselves.
    if (!g.activeSelf()) return nullptr;
    if (T* c = g.GetComponent<T>()) return c;
    for (const Transform* child : g.transform().children())
        if (T* c = FirstActive<T>(child->gameObject())) return c;
    return nullptr;
}

// A gun kind as the level files write it, quoted ("Scar"); a value with no
// name as its number.
std::string GunTypeText(GunTypes kind) {
    for (const auto& [name, value] : EnumInfo<GunTypes>::Values())
        if (value == static_cast<long long>(kind)) return "\"" + name + "\"";
    return std::to_string(static_cast<int>(kind));
}

// The bound calls that count as registering a pack. The comparison is exact, so a call under
// another name adds nothing to the count CheckLevelData holds against the number of packs.
bool Registers(const std::string& call) { return call == "StartShooting" || call == "SlowMotionShootingRight"; }

}  // namespace

std::vector<std::string> CheckLevelData(const GameObject& level) {
    std::vector<std::string> problems;
    auto problem = [&](std::string text) { problems.push_back(std::move(text)); };

    GameManager* gm = FirstActive<GameManager>(level);
    if (!gm) {
        problem("no active GameManager in the level");
        return problems;
    }
    const Transform* parent = gm->transform().parent();
    const GameObject& root = parent ? parent->gameObject() : gm->gameObject();

    // The packs: the container is the grandparent of the first enemy.
    int slots = 0;
    const Transform* container = nullptr;
    if (Enemy* first = FirstActive<Enemy>(root)) {
        const Transform* pack = first->transform().parent();
        container = pack ? pack->parent() : nullptr;
        if (container)
            slots = container->childCount();
        else
            problem("enemy " + Where(first->gameObject(), level) + " is not in a pack inside a packs container");
    }
    if (container)
        for (const Transform* pack : container->children())
            for (const Transform* child : pack->children())
                if (!child->gameObject().GetComponent<Enemy>())
                    problem("pack child " + Where(child->gameObject(), level) + " carries no Enemy");

    // The path's triggers bound to this controller.
    SplinePath* path = FirstActive<SplinePath>(root);
    int registering = 0;
    float lastPack = -1;
    bool winTrigger = false;
    float winAt = -1;
    if (!path) {
        problem("no active path (SplinePath) beside the GameManager");
    } else {
        for (const PathTrigger& trigger : path->triggers) {
            if (!trigger.enabled) continue;
            for (const BoundCall& call : trigger.calls.calls) {
                if (call.target.get() != &gm->gameObject()) continue;
                if (Registers(call.call)) {
                    ++registering;
                    lastPack = std::max(lastPack, trigger.position);
                } else if (call.call == "WinAction") {
                    winTrigger = true;
                    winAt = std::max(winAt, trigger.position);
                }
            }
        }
        if (registering > slots)
            problem(std::to_string(registering) + " path triggers register a pack but there are only " +
                    std::to_string(slots) + " packs");
    }

    // Enemies: a gun for their kind and some health.
    for (const Enemy* enemy : level.GetComponentsInChildren<Enemy>(true)) {
        const std::string where = Where(enemy->gameObject(), level);
        if (enemy->MaxHealth <= 0) {
            char value[32];
            std::snprintf(value, sizeof value, "%g", static_cast<double>(enemy->MaxHealth));
            problem("enemy " + where + " has MaxHealth " + value + " (it must be above 0)");
        }
        const auto& guns = enemy->Guns();
        if (std::none_of(guns.begin(), guns.end(), [enemy](const Enemy::Gun& g) { return g.type == enemy->gunType; }))
            problem("enemy " + where + " has no guns entry for its gunType " + GunTypeText(enemy->gunType));
    }

    // Hit zones name their owner.
    for (const HeadCollision* zone : level.GetComponentsInChildren<HeadCollision>(true))
        if (!zone->enemy) problem("head zone " + Where(zone->gameObject(), level) + " has no enemy");
    for (const BodyCollisionTracker* zone : level.GetComponentsInChildren<BodyCollisionTracker>(true))
        if (!zone->enemy) problem("body zone " + Where(zone->gameObject(), level) + " has no enemy");

    // Breakable props: every piece can fall apart.
    for (const OneHitDestroy* prop : level.GetComponentsInChildren<OneHitDestroy>(true))
        for (const Transform* piece : prop->transform().children()) {
            const GameObject& p = piece->gameObject();
            std::string missing;
            if (!p.GetComponent<MeshCollider>()) missing += " a MeshCollider";
            if (!p.GetComponent<MeshRenderer>()) missing += std::string(missing.empty() ? "" : ",") + " a MeshRenderer";
            if (!p.GetComponent<Rigidbody>()) missing += std::string(missing.empty() ? "" : ",") + " a Rigidbody";
            if (!missing.empty()) problem("breakable piece " + Where(p, level) + " lacks" + missing);
        }

    // The player holds a gun of its kind.
    if (const ::Player* player = gm->Player.get()) {
        bool found = false;
        for (const ::Player::ShootingGun& g : player->Guns)
            if (g.type == player->gunType && g.gun) found = true;
        if (!found)
            problem("player " + Where(player->gameObject(), level) + " has no gun of its gunType " +
                    GunTypeText(player->gunType) + " in Guns");
    } else {
        problem("the GameManager has no Player");
    }

    // A win: a trigger once the packs are behind, or by count.
    const bool countWins = gm->WinByCount() && registering > slots;
    if (path && !countWins && !(winTrigger && winAt >= lastPack))
        problem(winTrigger ? "the WinAction trigger lies before the last pack's trigger"
                           : "no win: the path has no WinAction trigger and the pack count cannot reach a win");

    // The view from the rail.
    for (std::string& p : CheckSightLines(level)) problem(std::move(p));
    return problems;
}

namespace {

namespace fs = std::filesystem;

// An entry without a template stays in the list with an empty `prefab`, so that a level's number
// remains its place in the catalogue.
struct Entry {
    std::string name;  // the template's name, for the line
    Ref<GameObject> prefab;
};

// The catalogue of a scene file, read without waking anything.
bool ReadCatalogue(Engine& engine, const std::string& scene, std::vector<Entry>& out, std::string& error) {
    // Resolving the name and loading the file may throw. The caller gets the exception's text in
    // `error` and a plain false, the same way as for an empty catalogue.
    try {
        std::string name;
        int index = -1;
        const std::string file = SceneList::Resolve(scene, name, index);
        GameObject& root = LoadTreeDetached(engine.scene(), file);
        const LevelManagement* catalogue = nullptr;
        // The first LevelManagement found is the catalogue; further ones are ignored.
        for (const LevelManagement* c : root.GetComponentsInChildren<LevelManagement>(true)) {
            catalogue = c;
            break;
        }
        if (!catalogue) {
            error = "scene " + name + " has no LevelManagement";
            return false;
        }
        for (const ::Level& level : catalogue->Levels)
            out.push_back({!level.LevelPrefab                           ? std::string("no template")
                           : level.LevelPrefab->templateName().empty() ? level.LevelPrefab->name()
                                                                       : level.LevelPrefab->templateName(),
                           level.LevelPrefab});
        if (out.empty()) {
            error = "the catalogue of scene " + name + " lists no levels";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// Frame times the autoplayer plays every level at: 1/60 s first (the
// table's figures), then phones at 120 frames a second down to slow ones at
// 10 and 8, where a frame is longer than the game time it may advance. The
// idle and careless players play at 1/60 s.
struct FrameTime {
    const char* name;    // as the table writes it
    const char* folder;  // the run's data folder inside the level's ("": the level's own)
    float seconds;
};
constexpr FrameTime kFrameTimes[] = {
    {"1/60", "", 1.0f / 60.0f}, {"1/120", "dt120", 1.0f / 120.0f}, {"1/30", "dt30", 1.0f / 30.0f},
    {"1/20", "dt20", 1.0f / 20.0f}, {"1/10", "dt10", 1.0f / 10.0f},    {"1/8", "dt8", 1.0f / 8.0f},
};

// From this level on, a player who fires but never ducks must lose.
constexpr int kCarelessLosesFrom = 3;
// Game seconds a never-firing or careless player is given to lose a level.
constexpr double kLoseSeconds = 150;

// One headless play of level `number` in a fresh data folder where the
// levels before it are completed.
struct Play {
    bool won = false;
    bool lost = false;
    LevelResult result;
    int tries = 0;
    std::string fault;  // error lines, or the run broke; empty when it played out

    // "won 23.4 s, hits taken 1", "lost at 26.4 s", "alive after 150 s".
    std::string Summary() const {
        if (!fault.empty()) return "broken";
        char text[96];
        if (won)
            std::snprintf(text, sizeof text, "won %.1f s, hits taken %d%s", result.seconds, result.hitsTaken,
                          tries > 1 ? " (retried)" : "");
        else if (lost)
            std::snprintf(text, sizeof text, "lost at %.1f s, %d kills", result.seconds, result.kills);
        else
            std::snprintf(text, sizeof text, "alive after %.0f s", kLoseSeconds);
        return text;
    }
};

Play PlayLevel(CommandContext& ctx, const std::string& scene, const fs::path& data, int number, PlayStyle style,
               float dt = 1.0f / 60.0f) {
    Play play;
    std::error_code ec;
    fs::create_directories(data, ec);
    if (!PlayerPrefs::Open(data.string())) {
        play.fault = "cannot open the data folder " + data.string();
        return play;
    }
    PlayerPrefs::SetInt("CurrentLevelCount", number - 1);

    std::vector<std::string> errors;
    const int sink = Log::AddSink([&errors](const LogRecord& r) {
        // The autoplayer's own verdict is read from its report.
        if (r.level == LogLevel::Error && r.text.rfind("autoplay: ", 0) != 0 && errors.size() < 3)
            errors.push_back(r.text);
    });
    RunOptions o;
    o.headless = true;
    o.autoplay = true;
    o.scene = scene;
    o.dataDir = data.string();
    o.fixedDt = dt;
    o.strict = true;  // the first error line ends the level's run as failed
    o.traceFile = (data / "trace.jsonl").string();  // what each play did, for whoever tunes the level
    AutoplaySettings settings;
    settings.print = false;
    settings.levels = 1;
    settings.style = style;
    if (style != PlayStyle::Careful) {
        // One attempt, to be lost.
        settings.maxAttempts = 1;
        settings.attemptSeconds = kLoseSeconds;
    }
    SetAutoplaySettings(settings);
    const int status = ctx.run(o);
    Log::RemoveSink(sink);
    SetAutoplaySettings(AutoplaySettings{});

    const AutoplayReport& report = LastAutoplayReport();
    int tries = 0;
    for (const LevelResult& r : report.attempts) {
        ++tries;
        play.result = r;
        if (r.won) {
            play.won = true;
            break;
        }
    }
    play.lost = !play.won && tries > 0;
    if (!errors.empty()) {
        play.fault = "error lines while playing: " + errors.front();
    } else if (style == PlayStyle::Careful && !(status == 0 && report.finished && play.won)) {
        play.fault = !report.failure.empty() ? "cannot be won: " + report.failure
                                             : "the run ended with status " + std::to_string(status) + " before a win";
    }
    play.tries = tries;
    return play;
}

// --level NAME: the start scene with a catalogue of that one level
// template, written to DIR/check-levels-scene/start.json; its path, or empty
// with `error` set.
std::string SceneOfOneLevel(const std::string& startScene, const std::string& level, const std::string& dataDir,
                            std::string& error) {
    if (std::string why = Content::CheckName(level); !why.empty()) {
        error = "--level \"" + ValueExcerpt(level) + "\": " + why;
        return {};
    }
    try {
        if (!FileExists(Content::PathOf("templates", level, "level template"))) {
            error = "--level: no template \"" + level + "\" (" +
                    Content::DisplayName(Content::PathOf("templates", level, "level template")) + " not found)";
            return {};
        }
        std::string name;
        int index = -1;
        const std::string file = SceneList::Resolve(startScene, name, index);
        nlohmann::json scene = ReadJsonFile(file);
        nlohmann::json* catalogue = nullptr;
        for (auto& child : scene["root"]["children"])
            for (auto& c : child["components"])
                if (c.value("type", "") == "LevelManagement") catalogue = &c;
        if (!catalogue) {
            error = Content::DisplayName(file) + " has no LevelManagement";
            return {};
        }
        (*catalogue)["Levels"] = nlohmann::json::array({{{"LevelPrefab", {{"template", level}}}}});
        const fs::path folder = fs::path(dataDir) / "check-levels-scene";
        std::error_code ec;
        fs::create_directories(folder, ec);
        const std::string out = (folder / "start.json").string();
        if (std::string why = WriteWholeFile(out, scene.dump(1)); !why.empty()) {
            error = "cannot write " + out + ": " + why;
            return {};
        }
        return out;
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

int CheckLevelsCommand(CommandContext& ctx) {
    std::string scene, oneLevel;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--scene" && i + 1 < ctx.args.size() && !ctx.args[i + 1].empty()) {
            scene = ctx.args[++i];
        } else if (ctx.args[i] == "--level" && i + 1 < ctx.args.size() && !ctx.args[i + 1].empty()) {
            oneLevel = ctx.args[++i];
        } else {
            rs::PrintLine(stderr, "railshot: check-levels: unexpected argument '%s'\n", ctx.args[i].c_str());
            return 2;
        }
    }
    if (scene.empty()) {
        std::vector<std::string> names = SceneList::Names();
        if (names.empty()) {
            rs::PrintLine(stderr, "railshot: check-levels: content/scenes.json lists no scenes\n");
            return 2;
        }
        scene = names.front();
    }
    if (!oneLevel.empty()) {
        std::string error;
        scene = SceneOfOneLevel(scene, oneLevel, ctx.dataDir, error);
        if (scene.empty()) {
            rs::PrintLine(stderr, "railshot: check-levels: %s\n", error.c_str());
            return 2;
        }
    }

    // The data checks, on the templates as the files give them.
    std::vector<Entry> levels;
    std::vector<std::vector<std::string>> problems;
    {
        Engine engine(true);
        engine.System<TemplateCache>();
        engine.System<AssetStore>();
        std::string error;
        if (!ReadCatalogue(engine, scene, levels, error)) {
            rs::PrintLine(stderr, "railshot: check-levels: %s\n", error.c_str());
            return 2;
        }
        for (const Entry& level : levels)
            problems.push_back(level.prefab ? CheckLevelData(*level.prefab)
                                            : std::vector<std::string>{"the entry has no LevelPrefab"});
        engine.Quit();
    }

    const fs::path runs = fs::path(ctx.dataDir) / "check-levels";
    std::error_code ec;
    fs::remove_all(runs, ec);
    int failed = 0;
    bool header = false;
    for (size_t i = 0; i < levels.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string name = "level " + std::to_string(number) + " (" + levels[i].name + ")";
        if (!problems[i].empty()) {
            ++failed;
            std::string line = name + ": FAILED:";
            for (size_t p = 0; p < problems[i].size(); ++p) line += (p ? "; " : " ") + problems[i][p];
            rs::PrintLine(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        std::vector<std::string> faults;
        // Each play from a fresh folder where the levels before this one
        // are completed; the autoplayer at every frame time.
        const fs::path level = runs / ("level" + std::to_string(number));
        Play careful;
        for (size_t f = 0; f < std::size(kFrameTimes); ++f) {
            const FrameTime& frame = kFrameTimes[f];
            Play played = PlayLevel(ctx, scene, level / frame.folder, number, PlayStyle::Careful, frame.seconds);
            const std::string at = f == 0 ? std::string() : std::string(" at ") + frame.name + " s frames";
            if (!played.fault.empty())
                faults.push_back("autoplay" + at + ": " + played.fault);
            else if (!played.won)
                faults.push_back("autoplay" + at + ": " + played.Summary());
            if (f == 0) careful = played;
            if (!faults.empty()) break;
        }
        const Play idle = PlayLevel(ctx, scene, runs / ("level" + std::to_string(number) + "-never-fires"), number,
                                    PlayStyle::NeverFires);
        if (!idle.fault.empty()) faults.push_back("never fires: " + idle.fault);
        else if (!idle.lost) faults.push_back("never fires: " + idle.Summary());
        const Play careless = PlayLevel(ctx, scene, runs / ("level" + std::to_string(number) + "-careless"), number,
                                        PlayStyle::Careless);
        if (!careless.fault.empty()) faults.push_back("careless: " + careless.fault);
        else if (number >= kCarelessLosesFrom && !careless.lost) faults.push_back("careless: " + careless.Summary());
        if (!header) {
            rs::PrintLine(stdout, "%-24s %-34s %-30s %-30s %s\n", "level", "autoplay (must win)",
                          "never fires (must lose)", "careless (must lose from 3)", "verdict");
            header = true;
        }
        std::string verdict = "ok";
        if (!faults.empty()) {
            ++failed;
            verdict = "FAILED:";
            for (size_t f = 0; f < faults.size(); ++f) verdict += (f ? "; " : " ") + faults[f];
        }
        rs::PrintLine(stdout, "%-24s %-34s %-30s %-30s %s\n", name.c_str(), careful.Summary().c_str(),
                      idle.Summary().c_str(), careless.Summary().c_str(), verdict.c_str());
        std::fflush(stdout);
    }
    const std::string outcome = failed ? std::to_string(failed) + " failed" : std::string("all passed");
    rs::PrintLine(stdout, "check-levels: %zu %s, %s\n", levels.size(),
                  levels.size() == 1 ? "level" : "levels", outcome.c_str());
    return failed ? 1 : 0;
}

[[maybe_unused]] const bool kCheckLevels = RegisterCommand(
    "check-levels",
    "check-levels [--data-dir DIR] [--scene NAME|FILE] [--level TEMPLATE]   check every level's data (or the\n"
    "           one level template, such as levels/Example), then autoplay it",
    CheckLevelsCommand);

}  // namespace
}  // namespace rs::app
