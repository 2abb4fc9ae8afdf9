// app/view.cpp
// railshot view N|FILE [run options]: a level seen from a free camera, drawn
// by the game's own renderer with the level's layout over it:
//   - the rail as a yellow line, its start (green) and end;
//   - each path trigger where it stands on the rail: a stop (red square), a
//     slow-motion start (blue diamond) and end, the win (green), with its
//     percent; at each stop and slow-motion start the player's field of
//     view, turned to the pack it starts;
//   - each pack's enemies (red dots, the pack's name) and their walk
//     targets (orange, a line from the enemy to each);
//   - trigger volumes (cyan outlines of their boxes and spheres).
// The level's fog is turned off for the look from above.
// N is the level's place in the start scene's catalogue (1 is the first);
// FILE is a level template file, shown in the start scene in place of the
// catalogue's level. The start scene's screens are hidden; the level stands
// as at its start (no ride). The camera starts above the level looking down
// on the whole rail: drag to orbit, the wheel (or Q and E) to zoom, W A S D
// or the arrow keys to move, R to look from above again. --screenshot,
// --size, --frames and --seconds work as in a run (a headless run with
// --screenshot and neither plays 3 frames). Stored settings go to the view
// folder of the data folder, so a look never changes the player's progress.
// With --watch the level is placed again whenever the content is loaded
// again, the camera kept where it was.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "engine/camera/camera.h"
#include "engine/core/console.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/app_hooks.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"
#include "engine/path/spline_path.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_drawing.h"
#include "game/core/level_management.h"
#include "game/enemies/enemy.h"

namespace rs::app {
namespace {

constexpr Color kRail{1.0f, 0.85f, 0.1f, 1};
constexpr Color kStop{0.95f, 0.15f, 0.1f, 1};
constexpr Color kSlow{0.25f, 0.55f, 1.0f, 1};
constexpr Color kWin{0.2f, 0.9f, 0.3f, 1};
constexpr Color kEnemy{1.0f, 0.25f, 0.2f, 1};
constexpr Color kWalk{1.0f, 0.6f, 0.1f, 1};
constexpr Color kTrigger{0.2f, 0.95f, 0.95f, 1};
constexpr Color kSight{1, 1, 1, 0.75f};

// What the overlay draws, gathered once when the level is in place.
struct Layout {
    std::vector<Vec3> rail;
    struct Mark {
        Vec3 at;
        Color color;
        int shape;  // 0 square, 1 diamond, 2 dot
        std::string label;
    };
    std::vector<Mark> marks;
    struct Line {
        Vec3 a, b;
        Color color;
        float width;
    };
    std::vector<Line> lines;
    Vec3 low{0}, high{0};  // the box around the rail and the packs
};

// The camera: an orbit about a point on the ground.
struct Orbit {
    Vec3 target{0};
    float yaw = 0;     // degrees about the vertical, 0 looking along +z
    float pitch = 70;  // degrees below the horizon
    float distance = 60;
    float fov = 50;  // vertical, degrees

    Vec3 Forward() const {
        const float y = glm::radians(yaw), p = glm::radians(pitch);
        return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
    }
    void Matrices(int width, int height, CameraMatrices& out) const {
        const Vec3 f = Forward();
        out.position = target - f * distance;
        out.view = ViewMatrix(out.position, LookRotation(f, kUp));
        out.projection = PerspectiveMatrix(fov, float(width) / float(std::max(height, 1)), 0.5f,
                                           distance * 4 + 1000);
    }
};

struct ViewRequest {
    bool active = false;
    int level = 0;     // 1-based place in the catalogue, or 0 with a file
    std::string file;  // a level template file
};
ViewRequest g_request;

struct ViewState {
    Layout layout;
    Orbit orbit, home;
    bool ready = false;
    bool failed = false;
};
ViewState g_view;

std::string Percent(float p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f%%", double(p) * 100);
    return buf;
}

void Grow(Layout& l, const Vec3& p) {
    l.low = glm::min(l.low, p);
    l.high = glm::max(l.high, p);
}

// The trigger volumes' outlines: boxes by their corners, spheres and
// capsules by a ring about their middle.
void AddVolumes(Layout& l, const GameObject& level) {
    for (BoxCollider* box : level.GetComponentsInChildren<BoxCollider>(true)) {
        if (!box->isTrigger()) continue;
        const Transform& t = box->transform();
        Vec3 h = box->size() * 0.5f, c = box->center();
        Vec3 corner[8];
        for (int i = 0; i < 8; ++i)
            corner[i] = t.TransformPoint(c + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if (!(i & bit)) l.lines.push_back({corner[i], corner[i | bit], kTrigger, 2});
    }
    auto ring = [&l](const Vec3& centre, float radius) {
        constexpr int kSides = 24;
        for (int i = 0; i < kSides; ++i) {
            const float a = 6.2831853f * float(i) / kSides, b = 6.2831853f * float(i + 1) / kSides;
            l.lines.push_back({centre + Vec3(std::cos(a), 0, std::sin(a)) * radius,
                               centre + Vec3(std::cos(b), 0, std::sin(b)) * radius, kTrigger, 2});
        }
    };
    for (SphereCollider* s : level.GetComponentsInChildren<SphereCollider>(true))
        if (s->isTrigger()) {
            const Vec3 scale = s->transform().lossyScale();
            ring(s->transform().TransformPoint(s->center()),
                 s->radius() * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}));
        }
    for (CapsuleCollider* s : level.GetComponentsInChildren<CapsuleCollider>(true))
        if (s->isTrigger()) ring(s->transform().TransformPoint(s->center()), s->radius());
}

Layout Gather(const GameObject& level) {
    Layout l;
    const SplinePath* path = level.GetComponentInChildren<SplinePath>(true);
    const Camera* eye = level.GetComponentInChildren<Camera>(true);
    const float fovY = eye ? eye->fieldOfView : 60.0f;
    const float aspect = float(Screen::width()) / float(std::max(Screen::height(), 1));
    const float halfX = std::atan(std::tan(glm::radians(fovY) * 0.5f) * aspect);
    if (path) {
        constexpr int kSamples = 240;
        for (int i = 0; i <= kSamples; ++i) l.rail.push_back(path->EvaluatePosition(float(i) / kSamples));
        l.low = l.high = l.rail.front();
        for (const Vec3& p : l.rail) Grow(l, p);
        l.marks.push_back({l.rail.front(), kWin, 2, "start"});
        for (const PathTrigger& trigger : path->triggers) {
            if (!trigger.enabled || trigger.calls.calls.empty()) continue;
            const BoundCall& call = trigger.calls.calls.front();
            const PathSample at = path->Evaluate(trigger.position);
            Color color = kTrigger;
            int shape = 0;
            std::string what = call.call;
            bool view = false;
            if (call.call == "StartShooting") {
                color = kStop, what = "stop", view = true;
            } else if (call.call.rfind("SlowMotionShooting", 0) == 0) {
                color = kSlow, shape = 1, what = "slow", view = true;
            } else if (call.call == "StopSlowMotionShooting") {
                color = kSlow, shape = 1, what = "slow end";
            } else if (call.call == "WinAction") {
                color = kWin, what = "win";
            }
            const GameObject* pack = nullptr;
            if (auto* ref = std::get_if<Ref<GameObject>>(&call.arg)) pack = ref->get();
            l.marks.push_back({at.position, color, shape,
                               what + " " + Percent(trigger.position) + (pack ? " " + pack->name() : "")});
            if (!view) continue;
            // The field of view at the stop, turned to the pack it starts.
            Vec3 look = at.direction;
            float reach = 25;
            if (pack) {
                Vec3 to = pack->transform().position() - at.position;
                to.y = 0;
                if (glm::length(to) > 0.5f) {
                    reach = glm::length(to) + 8;
                    look = to / glm::length(to);
                }
            }
            look.y = 0;
            if (glm::length(look) < 1e-4f) continue;
            look = glm::normalize(look);
            const Vec3 side = glm::cross(kUp, look);
            const Vec3 left = (look * std::cos(halfX) - side * std::sin(halfX)) * reach;
            const Vec3 right = (look * std::cos(halfX) + side * std::sin(halfX)) * reach;
            l.lines.push_back({at.position, at.position + left, kSight, 1.5f});
            l.lines.push_back({at.position, at.position + right, kSight, 1.5f});
            l.lines.push_back({at.position + left, at.position + right, kSight, 1});
        }
    }
    for (const Enemy* enemy : level.GetComponentsInChildren<Enemy>(true)) {
        const Vec3 at = enemy->transform().position();
        if (l.rail.empty() && l.marks.empty()) l.low = l.high = at;
        Grow(l, at);
        const Transform* parent = enemy->transform().parent();
        const bool first = parent && parent->childCount() > 0 && parent->GetChild(0) == &enemy->transform();
        l.marks.push_back({at, kEnemy, 2, first ? parent->gameObject().name() : ""});
        for (const Ref<Transform>& target : enemy->WalkTargets()) {
            if (!target) continue;
            l.lines.push_back({at, target->position(), kWalk, 2});
            l.marks.push_back({target->position(), kWalk, 1, ""});
        }
    }
    AddVolumes(l, level);
    return l;
}

// Above the middle of the level, the whole of it in view.
Orbit Home(const Layout& l) {
    Orbit o;
    o.target = (l.low + l.high) * 0.5f;
    o.target.y = 0;
    const Vec3 size = l.high - l.low;
    const float aspect = float(Screen::width()) / float(std::max(Screen::height(), 1));
    const float t = std::tan(glm::radians(o.fov) * 0.5f);
    // Room round the level, more at the bottom for the legend.
    o.target.z -= 4;
    const float across = (size.x * 0.5f + 6) / (t * aspect), along = (size.z * 0.5f + 12) / t;
    o.pitch = 80;
    o.distance = std::max({across, along, 20.0f});
    return o;
}

bool Project(const CameraMatrices& camera, const Vec3& p, Vec2& out) {
    const glm::vec4 clip = camera.projection * camera.view * glm::vec4(p, 1);
    if (clip.w <= 0.05f) return false;
    out = {(clip.x / clip.w * 0.5f + 0.5f) * float(Screen::width()),
           (clip.y / clip.w * 0.5f + 0.5f) * float(Screen::height())};
    return true;
}

void Segment(Renderer& r, Vec2 a, Vec2 b, float width, const Color& color) {
    Vec2 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-3f) return;
    const Vec2 n = Vec2(-d.y, d.x) / len * (width * 0.5f);
    const Vec2 corners[4] = {a - n, b - n, b + n, a + n};
    r.DrawQuad(corners, color);
}

void Draw(Renderer& r, const CameraMatrices& camera) {
    const Layout& l = g_view.layout;
    Vec2 a, b;
    for (size_t i = 1; i < l.rail.size(); ++i)
        if (Project(camera, l.rail[i - 1], a) && Project(camera, l.rail[i], b)) Segment(r, a, b, 4, kRail);
    for (const Layout::Line& line : l.lines)
        if (Project(camera, line.a, a) && Project(camera, line.b, b)) Segment(r, a, b, line.width, line.color);
    TextStyle label;
    label.size = 14;
    label.outlineColor = {0, 0, 0, 1};
    label.outlineWidth = 2;
    label.richText = false;
    for (const Layout::Mark& m : l.marks) {
        if (!Project(camera, m.at, a)) continue;
        const float s = m.shape == 2 ? 5.0f : 6.0f;
        if (m.shape == 1) {
            const Vec2 corners[4] = {a + Vec2(0, -s), a + Vec2(s, 0), a + Vec2(0, s), a + Vec2(-s, 0)};
            r.DrawQuad(corners, m.color);
        } else {
            r.DrawRect(Rect{a.x - s, a.y - s, 2 * s, 2 * s}, m.color);
        }
        if (!m.label.empty()) {
            label.color = m.color;
            r.DrawText(m.label, a + Vec2(s + 3, 0), label);
        }
    }
    TextStyle legend = label;
    legend.size = 15;
    legend.richText = true;
    legend.valign = TextVAlign::Bottom;
    legend.color = {1, 1, 1, 1};
    r.DrawText("<color=#FFD91A>rail</color>  <color=#F2261A>stop</color>  <color=#408CFF>slow motion</color>  "
               "<color=#33E64D>start, win</color>\n<color=#FF4033>enemies</color>  <color=#FF991A>walk "
               "targets</color>  <color=#33F2F2>trigger volumes</color>  field of view",
               Vec2(10, 10), legend);
}

// Places the level, hides the screens, gathers the layout; then moves the
// camera by the mouse and keys.
class Viewer : public EngineSystem {
public:
    const char* name() const override { return "view"; }
    void PreFrame() override {
        // A new catalogue: the first frame, or the scene loaded again (--watch).
        if (!g_view.ready || LevelManagement::Default().get() != seen_) {
            Setup();
            return;
        }
        Steer();
    }

private:
    void Setup() {
        const bool again = g_view.ready;
        g_view.ready = true;
        Scene& scene = Engine::Get().scene();
        LevelManagement* catalogue = LevelManagement::Default().get();
        seen_ = catalogue;
        if (!catalogue) return Fail("the start scene has no level catalogue (LevelManagement)");
        if (!g_request.file.empty()) {
            try {
                GameObject& level = LoadTreeDetached(scene, g_request.file);
                catalogue->Levels.push_back(Level{Ref<GameObject>(level), {}});
            } catch (const std::exception& e) {
                return Fail(e.what());
            }
            catalogue->SelectLevel(static_cast<int>(catalogue->Levels.size()) - 1, false);
            // Stored as the level last played when the scene goes (--watch),
            // this place would not be a level of the next catalogue.
            catalogue->CurrentLevelIndex = 0;
        } else {
            const int count = static_cast<int>(catalogue->Levels.size());
            if (g_request.level < 1 || g_request.level > count)
                return Fail("no level " + std::to_string(g_request.level) + " (the catalogue has " +
                                  std::to_string(count) + ")");
            catalogue->SelectLevel(g_request.level - 1, false);
        }
        if (GameObject* ui = scene.FindByPath("Start/UI")) ui->SetActive(false);
        const Transform& holder = catalogue->transform();
        if (holder.childCount() == 0) return Fail("the level was not made");
        // The level made last: the one it replaces goes at the frame's end.
        GameObject& level = holder.GetChild(holder.childCount() - 1)->gameObject();
        // The fog that melts the far end into the sky would hide a level seen from high up.
        for (GameObject* root : scene.roots())
            for (Light* light : root->GetComponentsInChildren<Light>(true)) light->fog = false;
        g_view.layout = Gather(level);
        g_view.home = Home(g_view.layout);
        if (!again) g_view.orbit = g_view.home;  // a reload keeps the camera where it was
    }

    void Steer() {
        Orbit& o = g_view.orbit;
        const float dt = std::min(Engine::Get().time().realDeltaTime, 0.1f);
        const Vec2 at = Input::mousePosition();
        if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0)) {
            const Vec2 d = at - last_;
            o.yaw += d.x * 0.3f;
            o.pitch = std::clamp(o.pitch - d.y * 0.3f, 5.0f, 89.0f);
        }
        last_ = at;
        float zoom = Input::mouseScrollDelta();
        if (Input::GetKey("Q")) zoom -= dt * 3;
        if (Input::GetKey("E")) zoom += dt * 3;
        o.distance = std::clamp(o.distance * std::pow(0.88f, zoom), 3.0f, 2000.0f);
        const float y = glm::radians(o.yaw);
        const Vec3 ahead{std::sin(y), 0, std::cos(y)}, right{std::cos(y), 0, -std::sin(y)};
        Vec3 move{0};
        if (Input::GetKey("W") || Input::GetKey("Up")) move += ahead;
        if (Input::GetKey("S") || Input::GetKey("Down")) move -= ahead;
        if (Input::GetKey("D") || Input::GetKey("Right")) move += right;
        if (Input::GetKey("A") || Input::GetKey("Left")) move -= right;
        o.target += move * (o.distance * 0.8f * dt);
        if (Input::GetKeyDown("R")) o = g_view.home;
    }

    // The run ends with an error line; the command exits 1.
    static void Fail(const std::string& message) {
        Log::Error("view: " + message);
        g_view.failed = true;
        Engine::Get().RequestQuit();
    }

    Vec2 last_{0, 0};
    const LevelManagement* seen_ = nullptr;
};

[[maybe_unused]] const bool kViewerStartup = AddStartupHook([](Engine& engine, const RunOptions&) {
    if (g_request.active) engine.AddSystem(std::make_unique<Viewer>());
});

int ViewCommand(CommandContext& c) {
    if (c.args.empty()) {
        rs::PrintLine(stderr, "railshot: view needs a level number or a level file (railshot view 1)\n");
        return 2;
    }
    ViewRequest request;
    request.active = true;
    const std::string& what = c.args.front();
    if (!what.empty() && std::all_of(what.begin(), what.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
        what.size() <= 6) {
        request.level = std::stoi(what);
    } else if (FileExists(what)) {
        request.file = what;
    } else {
        rs::PrintLine(stderr, "railshot: view: '%s' is neither a level number nor a level file\n",
                      ValueExcerpt(what).c_str());
        return 2;
    }
    Parsed parsed;
    std::string error;
    std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
    if (!ParseRunArguments(rest, parsed, error) || parsed.what != Parsed::Run) {
        rs::PrintLine(stderr, "railshot: view: %s (railshot --help lists the options)\n",
                      error.empty() ? "takes run options only" : error.c_str());
        return 2;
    }
    RunOptions o = parsed.options;
    o.dataDir = c.dataDir + "/view";
    if (o.headless && !o.screenshotFile.empty() && o.frames < 0 && o.seconds < 0) o.frames = 3;
    g_request = request;
    g_view = ViewState{};
    const int extra = AddSceneDrawingExtra([](RenderSystem& system) {
        system.SetCameraSource([](int width, int height, CameraMatrices& out) {
            if (!g_view.ready) return MainCameraMatrices(width, height, out);
            g_view.orbit.Matrices(width, height, out);
            return true;
        });
        system.AddPass(RenderSystem::Pass::Screen, [](Renderer& r, const CameraMatrices& camera) {
            if (g_view.ready) Draw(r, camera);
        });
    });
    int status = c.run(o);
    RemoveSceneDrawingExtra(extra);
    if (status == 0 && g_view.failed) status = 1;
    g_request = ViewRequest{};
    return status;
}

[[maybe_unused]] const bool kView = RegisterCommand(
    "view", "view N|FILE [options]   level N (or a level file) from a free camera, rail and packs drawn",
    ViewCommand);

}  // namespace
}  // namespace rs::app
