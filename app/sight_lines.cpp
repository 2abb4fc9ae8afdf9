// app/sight_lines.cpp
#include "app/sight_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/console.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/io/app_hooks.h"
#include "engine/io/asset_store.h"
#include "engine/io/scene_loader.h"
#include "engine/path/spline_path.h"
#include "engine/render/mesh_renderer.h"
#include "game/enemies/enemy.h"

namespace rs::app {
namespace {

// Points are in the ground plane: x and z of the world.
struct P2 {
    float x = 0, z = 0;
};

float Dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A scenery box as the ground plane sees it: a rectangle turned by its yaw.
struct Box {
    const GameObject* object = nullptr;
    P2 centre;
    float halfX = 0, halfZ = 0;
    float cosYaw = 1, sinYaw = 0;
    bool tall = false;

    // Distance from a point to the rectangle (0 inside it).
    float DistanceTo(P2 p) const {
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        const float lx = dx * cosYaw - dz * sinYaw;
        const float lz = dx * sinYaw + dz * cosYaw;
        return std::hypot(std::max(std::abs(lx) - halfX, 0.0f), std::max(std::abs(lz) - halfZ, 0.0f));
    }
};

struct RailPoint {
    P2 at;
    float percent = 0;
};

struct Target {
    const GameObject* object = nullptr;
    P2 at;
};

std::string PathIn(const GameObject& g, const GameObject& level) {
    std::string path;
    for (const Transform* t = &g.transform(); t && &t->gameObject() != &level; t = t->parent())
        path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
    return path.empty() ? "." : path;
}

std::string Metres(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(std::floor(v * 10) / 10));
    return buf;
}

std::string Figure(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

P2 Ground(const Vec3& v) { return {v.x, v.z}; }

const GameObject* Child(const GameObject& g, const char* name) {
    for (const Transform* c : g.transform().children())
        if (c->gameObject().name() == name) return &c->gameObject();
    return nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

const SplinePath* FindPath(const GameObject& g) {
    if (!g.activeSelf()) return nullptr;
    if (const SplinePath* p = g.GetComponent<SplinePath>()) return p;
    for (const Transform* c : g.transform().children())
        if (const SplinePath* p = FindPath(c->gameObject())) return p;
    return nullptr;
}

void AddDescendants(const GameObject& g, std::vector<Target>& out) {
    for (const Transform* c : g.transform().children()) {
        out.push_back({&c->gameObject(), Ground(c->position())});
        AddDescendants(c->gameObject(), out);
    }
}

}  // namespace

std::vector<std::string> CheckSightLines(const GameObject& level) {
    std::vector<std::string> lines;
    for (SightProblem& p : FindSightProblems(level)) lines.push_back(std::move(p.text));
    return lines;
}

std::vector<SightProblem> FindSightProblems(const GameObject& level) {
    std::vector<SightProblem> problems;
    const GameObject* scenery = Child(level, "Scenery");
    const SplinePath* path = FindPath(level);
    if (!scenery || !path) return problems;

    // The rail, every quarter metre.
    std::vector<RailPoint> rail;
    const float length = path->length();
    const int samples = std::clamp(static_cast<int>(std::ceil(length / 0.25f)), 2, 100000);
    for (int i = 0; i <= samples; ++i) {
        const float percent = static_cast<float>(i) / static_cast<float>(samples);
        rail.push_back({Ground(path->EvaluatePosition(percent)), percent});
    }

    // What must not be covered: enemies, props, walk targets.
    std::vector<Target> points;
    std::vector<Target> enemies;
    for (const Enemy* e : level.GetComponentsInChildren<Enemy>(true)) {
        enemies.push_back({&e->gameObject(), Ground(e->transform().position())});
        points.push_back(enemies.back());
    }
    if (const GameObject* props = Child(level, "Props"))
        for (const Transform* c : props->transform().children()) points.push_back({&c->gameObject(), Ground(c->position())});
    if (const GameObject* targets = Child(level, "WalkTargets")) AddDescendants(*targets, points);

    // The scenery boxes.
    std::vector<Box> boxes;
    for (const Transform* c : scenery->transform().children()) {
        const GameObject& g = c->gameObject();
        if (StartsWith(g.name(), "Ground") || StartsWith(g.name(), "Road") || !g.GetComponent<MeshRenderer>()) continue;
        const Vec3 s = c->lossyScale();
        const Vec3 p = c->position();
        const float yaw = glm::radians(c->eulerAngles().y);
        Box b;
        b.object = &g;
        b.centre = Ground(p);
        b.halfX = std::abs(s.x) / 2;
        b.halfZ = std::abs(s.z) / 2;
        b.cosYaw = std::cos(yaw);
        b.sinYaw = std::sin(yaw);
        b.tall = !(std::abs(s.y) < kLowHeight && p.y + std::abs(s.y) / 2 < kLowHeight);
        boxes.push_back(b);
    }

    for (const Box& box : boxes) {
        const std::string where = PathIn(*box.object, level);
        const std::string name = "scenery " + where;
        auto report = [&](std::string text, P2 from) {
            problems.push_back({box.object, where, std::move(text), from.x, from.z});
        };
        if (box.tall) {
            float nearest = std::numeric_limits<float>::max();
            P2 at;
            for (const RailPoint& r : rail)
                if (float d = box.DistanceTo(r.at); d < nearest) {
                    nearest = d;
                    at = r.at;
                }
            if (nearest < kRailClearance) {
                report(name + " stands " + Metres(nearest) + " m from the rail (tall scenery keeps " +
                           Figure(kRailClearance) + " m clear)",
                       at);
                continue;
            }
        }
        const Target* covered = nullptr;
        float coveredAt = std::numeric_limits<float>::max();
        for (const Target& t : points)
            if (float d = box.DistanceTo(t.at); d < kPointClearance && d < coveredAt) {
                covered = &t;
                coveredAt = d;
            }
        if (covered) {
            report(name + " stands " + Metres(coveredAt) + " m from " + PathIn(*covered->object, level) +
                       " (scenery keeps " + Figure(kPointClearance) + " m off enemies, props and walk targets)",
                   covered->at);
            continue;
        }
        if (!box.tall) continue;
        // The sight lines: from the rail near each enemy, every kSightStep
        // metres along it, to the enemy, tested every quarter metre.
        bool blocked = false;
        for (const Target& e : enemies) {
            float since = kSightStep;
            for (const RailPoint& r : rail) {
                if (Dist(r.at, e.at) >= kSightRange) continue;
                since += 0.25f;
                if (since < kSightStep) continue;
                since = 0;
                const float len = Dist(r.at, e.at);
                const int n = std::max(2, static_cast<int>(std::ceil(len / 0.25f)));
                for (int k = 1; k < n && !blocked; ++k) {
                    const float f = static_cast<float>(k) / static_cast<float>(n);
                    const P2 q{r.at.x + (e.at.x - r.at.x) * f, r.at.z + (e.at.z - r.at.z) * f};
                    if (box.DistanceTo(q) < kSightClearance) {
                        char pct[16];
                        std::snprintf(pct, sizeof pct, "%d%%", static_cast<int>(std::lround(r.percent * 100)));
                        report(name + " blocks the sight line from the rail at " + pct + " to " +
                                   PathIn(*e.object, level),
                               q);
                        blocked = true;
                    }
                }
                if (blocked) break;
            }
            if (blocked) break;
        }
    }
    return problems;
}

namespace {

// railshot check-sightlines [--json] LEVEL.json...: the sight-line checks of
// check-levels on level files, one line per problem (or one JSON object per
// problem with --json, for scripts/clear-sightlines.py). Exit 0 when every
// view is clear, 1 when a problem was found, 2 on a file that does not load.
int CheckSightLinesCommand(CommandContext& ctx) {
    bool json = false;
    std::vector<std::string> files;
    for (const std::string& a : ctx.args) {
        if (a == "--json")
            json = true;
        else if (!a.empty() && a[0] == '-') {
            rs::PrintLine(stderr, "railshot: check-sightlines: unexpected argument '%s'\n", a.c_str());
            return 2;
        } else
            files.push_back(a);
    }
    if (files.empty()) {
        rs::PrintLine(stderr, "railshot: check-sightlines needs one or more level files\n");
        return 2;
    }
    int found = 0;
    for (const std::string& file : files) {
        Engine engine(true);
        engine.System<TemplateCache>();
        engine.System<AssetStore>();
        std::vector<SightProblem> problems;
        try {
            problems = FindSightProblems(LoadTreeDetached(engine.scene(), file));
        } catch (const std::exception& e) {
            rs::PrintLine(stderr, "railshot: check-sightlines: %s\n", e.what());
            return 2;
        }
        found += static_cast<int>(problems.size());
        for (const SightProblem& p : problems) {
            if (json) {
                const nlohmann::json line{{"file", file}, {"box", p.boxPath}, {"problem", p.text}, {"from", {p.fromX, p.fromZ}}};
                std::printf("%s\n", line.dump().c_str());  // --json: one JSON document a line, whole
            } else {
                rs::PrintLine(stdout, "%s: %s\n", file.c_str(), p.text.c_str());
            }
        }
        engine.Quit();
    }
    if (!json) rs::PrintLine(stdout, "check-sightlines: %zu file(s), %d problem(s)\n", files.size(), found);
    return found ? 1 : 0;
}

[[maybe_unused]] const bool kCheckSightLines = RegisterCommand(
    "check-sightlines",
    "check-sightlines [--json] LEVEL.json...   check that the scenery leaves the view from the rail clear",
    CheckSightLinesCommand);

}  // namespace
}  // namespace rs::app
