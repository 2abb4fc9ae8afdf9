// app/autoplay.cpp
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/camera/camera.h"
#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/io/player_prefs.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/core/canvas.h"
#include "game/core/data_game_main.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/body_collision_tracker.h"
#include "game/enemies/enemy.h"
#include "game/enemies/head_collision.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/player/shield.h"
#include "game/player/shooting.h"
#include "game/projectiles/projectile_base.h"
#include "game/projectiles/projectile_enemy.h"
#include "game/projectiles/projectile_rpg.h"
#include "game/projectiles/projectile_storage.h"

namespace rs::app {
namespace {

AutoplayReport gReport;
AutoplaySettings gSettings;

// Real seconds a person would take to see a screen before pressing on it.
constexpr double kLookSeconds = 0.5;
// A press that did not change the screen is tried again after this long.
constexpr double kRetrySeconds = 1.5;
// Held at the screen's edge this long without reaching the target, the
// finger lifts and presses again from a better place.
constexpr double kEdgeSeconds = 0.5;
// Game seconds the bot holds its fire on covered enemies while one the
// shield cannot cover walks off the screen's edge.
constexpr double kWaitExposedSeconds = 2.0;
// An enemy shot due within this many game seconds sends the finger up, so
// that the shield (0.4 s to rise) is back in cover when it arrives ...
constexpr float kDuckSeconds = 0.5f;
// ... and the finger presses again once no shot is due this soon.
constexpr float kClearSeconds = 0.9f;
// A shot passing closer than this to the point it was aimed at is one to
// duck (world units).
constexpr float kMissRadius = 1.0f;
// Frames between seeing a target and the shot leaving: the drag applies at
// the next physics step, the shot at the fire loop's next beat.
constexpr float kAimLagFrames = 2;
// How far inside a blast's radius an enemy must stand to count as caught.
constexpr float kBlastMargin = 0.75f;
// Sizes of the marks (world units) that set how close the crosshair must be
// before a press's first shot, and the least closeness asked (pixels).
constexpr float kHeadRadius = 0.16f;
constexpr float kBodyRadius = 0.25f;
constexpr float kBarrelRadius = 0.35f;
constexpr float kMinTolerance = 3.0f;
// A ray through the aim point that hits something no farther than this
// behind it (world units) has met the mark.
constexpr float kMarkDepth = 1.0f;
// How far inside the shield's edges a shot must pass to count as stopped.
constexpr float kCoverMargin = 0.03f;

// One "autoplay" trace line: what the bot saw or did.
void Note(const char* event, nlohmann::json fields = nlohmann::json::object()) {
    if (!Trace::Enabled()) return;
    fields["event"] = event;
    Trace::Emit("autoplay", std::move(fields));
}

// The middle of a barrel's body, standing or knocked over: the centre of
// its first collider.
Vec3 BarrelCentre(const GameObject& barrel) {
    const Transform& t = barrel.transform();
    const Collider* body = barrel.GetComponent<Collider>();
    return body ? t.TransformPoint(body->center()) : t.position();
}

bool InsideScreen(const Vec2& p) {
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::width()) &&
           p.y <= static_cast<float>(Screen::height());
}

Vec2 ClampToScreen(const Vec2& p) {
    const float w = static_cast<float>(Screen::width()) - 1;
    const float h = static_cast<float>(Screen::height()) - 1;
    return {std::fmin(std::fmax(p.x, 1.0f), w), std::fmin(std::fmax(p.y, 1.0f), h)};
}

}  // namespace

const AutoplayReport& LastAutoplayReport() { return gReport; }

bool RayMeetsBox(const Mat4& boxToWorld, const Vec3& centre, const Vec3& half, const Vec3& from,
                 const Vec3& direction) {
    const Mat4 toBox = glm::inverse(boxToWorld);
    const Vec3 o = Vec3(toBox * Vec4(from, 1.0f)) - centre;
    const Vec3 d = Vec3(toBox * Vec4(direction, 0.0f));
    // The ray against the box's three slabs, ahead of its start only.
    float enter = 0;
    float leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-9f) {
            if (std::fabs(o[axis]) > half[axis]) return false;
            continue;
        }
        float a = (-half[axis] - o[axis]) / d[axis];
        float b = (half[axis] - o[axis]) / d[axis];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    return true;
}

bool ExposedToShield(const Mat4& boxToWorld, const Vec3& centre, const Vec3& half, const Vec3& gun, const Vec3& feet,
                     std::span<const Vec3> walk, const Vec3& eye) {
    if (!RayMeetsBox(boxToWorld, centre, half, gun, eye - gun)) return true;
    const Vec3 above = gun - feet;  // the gun's height and offset over the feet
    for (const Vec3& stop : walk) {
        const Vec3 there = stop + above;
        if (!RayMeetsBox(boxToWorld, centre, half, there, eye - there)) return true;
    }
    return false;
}

bool ClosestApproach(const Vec3& shot, const Vec3& shotStep, const Vec3& target, const Vec3& targetStep, float& frames,
                     float& distance) {
    const Vec3 v = shotStep - targetStep;  // relative to the target, per frame
    const float vv = glm::dot(v, v);
    if (vv < 1e-8f) return false;
    const Vec3 r = target - shot;
    frames = glm::dot(r, v) / vv;
    if (frames <= 0) return false;  // going away
    distance = glm::length(r - v * frames);
    return true;
}

Vec3 Lead(const Vec3& position, const Vec3& step, const Vec3& turn, float frames) {
    // Second order: a walk speeds up and slows down on its way.
    return position + step * frames + turn * (0.5f * frames * frames);
}

CoverStep DecideCover(bool holding, bool ducked, float incoming) {
    if (holding) return incoming < kDuckSeconds ? CoverStep::Lift : CoverStep::Play;
    return incoming < (ducked ? kClearSeconds : kDuckSeconds) ? CoverStep::Wait : CoverStep::Play;
}

void CountInBlast(BlastCount& blast, float distance, float health, float radius, float damage) {
    if (distance > radius - kBlastMargin) return;
    ++blast.caught;
    if (health <= damage) blast.kills = true;
}

bool BetterBarrel(const BlastCount& blast, int bestCaught) {
    return (blast.caught >= 2 || blast.kills) && blast.caught > bestCaught;
}

bool BetterTarget(const TargetScore& candidate, const TargetScore& best) {
    if (candidate.exposed != best.exposed) return candidate.exposed;
    if (candidate.near != best.near) return candidate.near > best.near;
    return candidate.distance < best.distance;
}

std::string FormatResult(const LevelResult& r) {
    char line[256];
    std::snprintf(line, sizeof line, "level %d: %s, time %.1f s, kills %d, shots %d, hits taken %d, money %d (%+d)",
                  r.level, r.won ? "won" : "failed", r.seconds, r.kills, r.shots, r.hitsTaken, r.money,
                  r.moneyEarned);
    return line;
}

Autoplayer::Autoplayer(RunContext* run, AutoplaySettings settings) : run_(run), settings_(settings) {}

double Autoplayer::Now() const { return Engine::Get().time().realtime; }

GameManager* Autoplayer::FindGameManager() {
    if (!gm_) gm_ = Ref<GameManager>(Engine::Get().scene().FindFirstActive<GameManager>());
    return gm_.get();
}

void Autoplayer::EndFrame() {
    if (phase_ == Phase::Done) return;
    if (clickPending_) {
        // The second half of a click: the button clicks on this release.
        Input::QueuePointer(0, false, clickAt_);
        clickPending_ = false;
        return;
    }
    Ref<UIManager> ui = UIManager::Default();
    if (!ui) return;
    GameManager* gm = FindGameManager();
    switch (ui->CurState()) {
        case UIManager::State::MainMenu:
            OnMenu();
            break;
        case UIManager::State::Play:
            if (phase_ == Phase::Menu) {
                phase_ = Phase::Playing;
                startClicked_ = false;
            }
            if (phase_ == Phase::Playing && gm) OnPlay(*gm);
            break;
        case UIManager::State::Win:
            OnResult(gm, true);
            break;
        case UIManager::State::Failed:
            OnResult(gm, false);
            break;
    }
    if (phase_ == Phase::Playing && Now() - attemptStart_ > settings_.attemptSeconds) {
        char why[128];
        std::snprintf(why, sizeof why, "level %d: neither won nor failed after %.0f s", current_.level,
                      settings_.attemptSeconds);
        Finish(why);
    }
}

void Autoplayer::OnMenu() {
    Ref<LevelManagement> catalogue = LevelManagement::Default();
    if (!catalogue) return;
    if (winsWanted_ == 0) {
        // Levels still to play in order from the stored progress; once all
        // are done the catalogue picks at random, and a full round is played.
        const int n = static_cast<int>(catalogue->Levels.size());
        const int done = catalogue->CurrentLevelCount() - 1;
        winsWanted_ = settings_.levels > 0 ? settings_.levels : done < n ? n - done : n;
        gReport.levelsInCatalogue = n;
        lastClick_ = Now();
    }
    if (phase_ == Phase::Leaving) {
        if (current_.won && wins_ >= winsWanted_) {
            Finish("");
            return;
        }
        phase_ = Phase::Menu;
        startClicked_ = false;
        lastClick_ = Now();
    }
    if (holding_) Release("screen");
    // A first look at the menu; or a start press that changed nothing yet.
    if (Now() - lastClick_ < (startClicked_ ? kRetrySeconds : kLookSeconds)) return;
    if (!Click("ButtonStart")) return;
    startClicked_ = true;
    current_ = LevelResult{};
    current_.level = catalogue->CurrentLevelCount();
    attemptStart_ = Now();
    moneyAtStart_ = PlayerPrefs::GetInt("CurrentMoney", 0);
    lastBullets_ = -1;
    lastHealth_ = -1;
    target_ = nullptr;
    barrel_ = nullptr;
    ducking_ = false;
    enemies_.clear();
    shots_.clear();
    me_ = Seen{};
    shot_ = ShotKind{};
    cover_ = Cover{};
    barrelsOf_ = nullptr;
    barrels_.clear();
}

void Autoplayer::CountHits(GameManager& gm) {
    Shooting* shooting = gm.Canvas ? gm.Canvas->CrosshairControllArea.get() : nullptr;
    if (shooting) {
        const int bullets = shooting->CurrentBulletsCount();
        if (lastBullets_ >= 0 && bullets < lastBullets_) {
            current_.shots += lastBullets_ - bullets;
            firstShotDue_ = false;
            Note("shot", {{"error", aimError_}});
        }
        lastBullets_ = bullets;
    }
    if (::Player* player = gm.Player.get()) {
        const int health = player->Health();
        if (lastHealth_ >= 0 && health < lastHealth_) {
            current_.hitsTaken += lastHealth_ - health;
            Note("hit", {{"health", health}, {"pack", gm.ShootingIndex}, {"holding", holding_},
                         {"reloading", shooting && shooting->state().reloadStarted}});
        }
        lastHealth_ = health;
    }
}

void Autoplayer::OnPlay(GameManager& gm) {
    CountHits(gm);
    if (settings_.style == PlayStyle::NeverFires) return;
    const bool careless = settings_.style == PlayStyle::Careless;
    Shooting* shooting = gm.Canvas ? gm.Canvas->CrosshairControllArea.get() : nullptr;
    ::Player* player = gm.Player.get();
    if (player) Watch(gm, *player);
    const bool armed = shooting && player && !shooting->_Untouchable() &&
                       shooting->gameObject().activeInHierarchy() && shooting->Crosshair;
    if (!armed) {
        // Between phases: nothing to shoot, nothing to duck.
        if (holding_) Release("phase over");
        ducking_ = false;
        target_ = nullptr;
        barrel_ = nullptr;
        return;
    }
    // Reload behind the shield.
    if (!careless && shooting->state().reloadStarted) {
        if (holding_) Release("reload");
        return;
    }
    // Duck under fire when the shield is there to take it: lift just before
    // an enemy shot arrives, press again once no shot is due for a while.
    const bool cover = !careless && player->Shield && player->Shield->activeInHierarchy();
    if (cover) {
        switch (DecideCover(holding_, ducking_, Incoming())) {
            case CoverStep::Lift:
                Release("incoming");
                ducking_ = true;
                return;
            case CoverStep::Wait:
                // Not into a shot about to arrive; after ducking, not until
                // the air is clear for a while.
                return;
            case CoverStep::Play: break;
        }
    }
    ducking_ = false;

    const Vec3 c = shooting->Crosshair->transform().position();
    const Vec2 crosshair(c.x, c.y);
    Vec2 aim;
    if (!PickTarget(gm, crosshair) || !Aim(aim)) {
        if (holding_ && !careless) Release("no target");
        return;
    }
    DataGameMain* tuning = DataGameMain::Default();
    const float sensitivity = tuning && tuning->dragSensetivity > 0 ? tuning->dragSensetivity : 1.0f;
    aimError_ = glm::length(aim - crosshair);
    const Vec2 travel = (aim - crosshair) / sensitivity;
    if (!holding_) {
        // Press where the drag to come stays on the screen.
        const Vec2 centre(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
        Vec2 at;
        if (PressPoint(shooting->gameObject(), ClampToScreen(centre - travel * 0.5f), at)) Press(at);
        return;
    }
    // The drag moves the crosshair by (pointer - pointerLastPosition) x
    // sensitivity at the next physics step; aiming from the last position the
    // area took keeps frames without a physics step from adding up.
    // Hold the first shot of a press until the crosshair is on the mark: a
    // lift just before the fire loop's first wait ends cancels it, and the
    // next press starts a new one from where the crosshair got to.
    // A frame's real length: the fire loop waits real time, and past the
    // engine's cap a frame is longer than the game time it advances.
    const double frame = Engine::Get().time().realDeltaTime;
    if (!careless && firstShotDue_ && Now() - pressedAt_ > 1.5 * frame &&
        Now() + 1.5 * frame >= pressedAt_ + frame + shooting->state()._firingRate && aimError_ > AimTolerance()) {
        Release("not aimed");
        return;
    }
    const Vec2 want = shooting->state().pointerLastPosition + travel;
    const Vec2 next = ClampToScreen(want);
    if (glm::length(next - want) > 1.0f) {
        if (clampedSince_ < 0) clampedSince_ = Now();
        if (Now() - clampedSince_ > kEdgeSeconds) {  // a re-grip, not cover: careless players do it too
            Release("screen edge");
            return;
        }
    } else {
        clampedSince_ = -1;
    }
    if (next != pointer_) {
        pointer_ = next;
        Input::QueuePointerMove(pointer_);
    }
}

Autoplayer::Seen& Autoplayer::Observe(std::vector<Seen>& list, GameObject& object, const Vec3& position,
                                      const Vec3* heading) {
    for (Seen& s : list)
        if (s.object.get() == &object) {
            const Vec3 moved = position - s.last;
            // A shot's heading is its forward axis (a bounce turns it before
            // its position shows it); its speed is what it moved.
            const Vec3 step = heading ? *heading * glm::length(moved) : moved;
            s.turn = s.frames > 1 ? step - s.step : Vec3(0);
            s.step = step;
            s.last = position;
            ++s.frames;
            s.now = true;
            return s;
        }
    Seen s;
    s.object = Ref<GameObject>(&object);
    s.last = position;
    s.frames = 1;
    s.now = true;
    list.push_back(s);
    return list.back();
}

void Autoplayer::Sweep(std::vector<Seen>& list) {
    std::erase_if(list, [](const Seen& s) { return !s.now || !s.object; });
    for (Seen& s : list) s.now = false;
}

void Autoplayer::Watch(GameManager& gm, ::Player& player) {
    // The point every enemy shot is aimed at: half a unit below the
    // first-person camera.
    if (player.firsFaceCam) {
        const Transform& cam = player.firsFaceCam->transform();
        const Vec3 p = cam.position() - cam.up() * 0.5f;
        me_.step = me_.frames > 0 ? p - me_.last : Vec3(0);
        me_.last = p;
        ++me_.frames;
    }
    const int index = gm.ShootingIndex;
    if (index >= 0 && index < static_cast<int>(gm.shootingGoals.size()))
        for (const Ref<Enemy>& e : gm.shootingGoals[static_cast<size_t>(index)].Enemies)
            if (e && !e->Dead && e->gameObject().activeInHierarchy()) {
                Seen& seen = Observe(enemies_, e->gameObject(), e->transform().position(), nullptr);
                if (seen.frames == 1) FindZones(*e, seen);
            }
    Sweep(enemies_);

    if (!storage_) storage_ = Ref<ProjectileStorage>(Engine::Get().scene().FindFirstActive<ProjectileStorage>());
    if (ProjectileStorage* storage = storage_.get())
        for (Transform* child : storage->transform().children()) {
            GameObject& shot = child->gameObject();
            if (!shot.activeInHierarchy() || !shot.GetComponent<ProjectileEnemy>()) continue;
            const Vec3 heading = child->forward();
            Observe(shots_, shot, child->position(), &heading);
        }
    Sweep(shots_);

    // Where the raised shield would stand: its solid box, looked up once.
    GameObject* shield = player.Shield.get();
    if (cover_.shield.get() != shield) {
        cover_ = Cover{};
        cover_.shield = Ref<GameObject>(shield);
        if (shield)
            for (BoxCollider* box : shield->GetComponents<BoxCollider>())
                if (!box->isTrigger() && box->enabled()) {
                    cover_.box = Ref<BoxCollider>(box);
                    break;
                }
    }
    cover_.parent = nullptr;
    if (shield && cover_.box)
        if (const Shield* pose = shield->GetComponent<Shield>()) {
            const Transform& t = shield->transform();
            const BoxCollider* box = cover_.box.get();
            if (t.parent()) {
                cover_.parent = Ref<Transform>(t.parent());
                cover_.local = glm::translate(Mat4(1.0f), pose->shieldoffset) * glm::mat4_cast(Euler(90, 180, 0)) *
                               glm::scale(Mat4(1.0f), t.localScale());
                cover_.centre = box->center();
                cover_.half = box->size() * 0.5f - Vec3(kCoverMargin);
                cover_.settled = cover_.parent->localToWorldMatrix();
                // The view turned to the pack: from where it is, at the point
                // two units over the pack's origin that the look glides to.
                const Transform* look = player.cameraLookAt.get();
                const Transform* pack = look && player.ToEnemy ? look->parent() : nullptr;
                if (pack) {
                    const Vec3 eye = cover_.parent->position();
                    const Vec3 at = pack->TransformPoint(Vec3(0, 2, 0));
                    if (glm::length(at - eye) > 1e-3f)
                        cover_.settled = TRS(eye, LookRotation(at - eye), cover_.parent->lossyScale());
                }
            }
        }

    // The current gun's projectile: its speed leads moving targets, and a
    // rocket's blast picks targets standing together.
    const Gun* gun = player.CurrentGun.get();
    if (gun && shot_.gun != gun) {
        shot_ = ShotKind{};
        shot_.gun = gun;
        shot_.muzzle = gun->offset;
        if (const Rigidbody* prefab = gun->ProjectilePrefab.get())
            if (const ProjectileBase* projectile = prefab->gameObject().GetComponent<ProjectileBase>()) {
                if (projectile->Speed() > 0) shot_.speed = projectile->Speed();
                if (const auto* rocket = dynamic_cast<const ProjectileRPG*>(projectile))
                    shot_.blast = std::max(0.0f, rocket->Radius());
            }
    }
}

const Autoplayer::Seen* Autoplayer::Watched(const GameObject& object) const {
    for (const Seen& s : enemies_)
        if (s.object.get() == &object) return &s;
    return nullptr;
}

float Autoplayer::Incoming() const {
    const float dt = Time::deltaTime();
    float soonest = std::numeric_limits<float>::infinity();
    if (me_.frames == 0 || dt <= 0) return soonest;
    for (const Seen& s : shots_) {
        if (s.frames < 2) continue;  // its speed is not known yet
        float frames = 0;
        float miss = 0;
        if (!ClosestApproach(s.last, s.step, me_.last, me_.step, frames, miss) || miss > kMissRadius) continue;
        // A shot the raised shield would not stop is no reason to duck.
        if (!Covered(s.last, s.step - me_.step)) continue;
        soonest = std::min(soonest, frames * dt);
    }
    return soonest;
}

bool Autoplayer::Covered(const Vec3& from, const Vec3& direction, const Mat4* view) const {
    const Transform* parent = cover_.parent.get();
    if (!parent) return false;
    return RayMeetsBox((view ? *view : parent->localToWorldMatrix()) * cover_.local, cover_.centre, cover_.half, from,
                       direction);
}

bool Autoplayer::Exposed(Enemy& enemy) const {
    // The line its shots take, from about its gun to the player.
    if (me_.frames == 0 || !cover_.parent) return false;
    walk_.clear();
    for (const Ref<Transform>& stop : enemy.WalkTargets())
        if (stop) walk_.push_back(stop->position());
    // The shield as it stands once the view has turned to the pack (the
    // view glides there while the fight begins).
    return ExposedToShield(cover_.settled * cover_.local, cover_.centre, cover_.half, AimPoint(enemy, true),
                           enemy.transform().position(), walk_, me_.last);
}

bool Autoplayer::PickTarget(GameManager& gm, const Vec2& crosshair) {
    const int index = gm.ShootingIndex;
    if (index < 0 || index >= static_cast<int>(gm.shootingGoals.size())) return false;
    const auto& pack = gm.shootingGoals[static_cast<size_t>(index)].Enemies;
    auto alive = [](const Enemy* e) { return e && !e->Dead && e->gameObject().activeInHierarchy(); };
    // A barrel chosen stays the target while it stands on the screen; one
    // at the screen's edge that the view has turned off is given up, or the
    // bot would wait on it for ever.
    Vec2 seenAt;
    if (barrel_ && barrel_->activeInHierarchy() && OnScreen(BarrelCentre(*barrel_), seenAt)) return true;
    barrel_ = nullptr;
    if (target_ && alive(target_.get()))
        for (const Ref<Enemy>& e : pack)
            if (e.get() == target_.get()) return true;
    target_ = nullptr;

    // A barrel first, where its blast catches two enemies of the pack, or
    // one it kills.
    GameObject* bestBarrel = nullptr;
    int bestCaught = 0;
    if (barrelsOf_.get() != &gm) {
        // The level's barrels and their blasts, once per level.
        barrelsOf_ = Ref<GameManager>(&gm);
        barrels_.clear();
        const Transform* level = gm.transform().parent();
        for (BarrelExplosion* barrel :
             (level ? level->gameObject() : gm.gameObject()).GetComponentsInChildren<BarrelExplosion>()) {
            barrels_.push_back({Ref<GameObject>(&barrel->gameObject()), barrel->Radius(), barrel->Damage()});
        }
    }
    for (const Barrel& barrel : barrels_) {
        GameObject* object = barrel.object.get();
        Vec2 at;
        if (!object || !object->activeInHierarchy() || !OnScreen(BarrelCentre(*object), at)) continue;
        GameObject& b = *object;
        BlastCount blast;
        for (const Ref<Enemy>& e : pack)
            if (alive(e.get()))
                CountInBlast(blast, glm::length(AimPoint(*e, true) - b.transform().position()), e->Health(),
                             barrel.radius, barrel.damage);
        if (BetterBarrel(blast, bestCaught)) {
            bestBarrel = &b;
            bestCaught = blast.caught;
        }
    }
    if (bestBarrel) {
        barrel_ = Ref<GameObject>(bestBarrel);
        Note("target", {{"barrel", bestBarrel->Path()}, {"enemies", bestCaught}});
        return true;
    }

    // Else an enemy the shield cannot cover first; then, with a rocket, the
    // one with most others inside its blast; then the one nearest the
    // crosshair.
    Enemy* best = nullptr;
    TargetScore bestScore;
    for (const Ref<Enemy>& e : pack) {
        Vec2 at;
        if (!alive(e.get()) || !OnScreen(AimPoint(*e), at)) continue;
        TargetScore score;
        if (shot_.blast > 0)
            for (const Ref<Enemy>& other : pack)
                if (other.get() != e.get() && alive(other.get()) &&
                    glm::length(AimPoint(*other, true) - AimPoint(*e, true)) < shot_.blast - kBlastMargin)
                    ++score.near;
        score.distance = glm::length(at - crosshair);
        score.exposed = Exposed(*e);
        if (!best || BetterTarget(score, bestScore)) {
            best = e.get();
            bestScore = score;
        }
    }
    if (!best) return false;
    // An enemy the shield cannot cover, walking just off the screen's edge,
    // comes first too: a shot at a covered one now would be reloading when
    // it steps back into sight. Waited for a while, not for ever.
    if (!bestScore.exposed) {
        bool exposedOffScreen = false;
        for (const Ref<Enemy>& e : pack) {
            Vec2 at;
            const Camera* cam = Camera::main();
            if (alive(e.get()) && cam && cam->WorldToScreenPoint(AimPoint(*e)).z > 0 && !OnScreen(AimPoint(*e), at) &&
                Exposed(*e))
                exposedOffScreen = true;
        }
        if (!exposedOffScreen) {
            waitingSince_ = -1;
        } else {
            if (waitingSince_ < 0) waitingSince_ = Engine::Get().time().time;
            if (Engine::Get().time().time - waitingSince_ < kWaitExposedSeconds) return false;
        }
    }
    Note("target", {{"enemy", best->gameObject().Path()}, {"exposed", bestScore.exposed}});
    target_ = Ref<Enemy>(best);
    return true;
}

void Autoplayer::FindZones(Enemy& enemy, Seen& seen) {
    // The zones that name this enemy.
    for (HeadCollision* h : enemy.gameObject().GetComponentsInChildren<HeadCollision>())
        if (h->enemy.get() == &enemy) {
            seen.head = Ref<Transform>(&h->transform());
            break;
        }
    for (BodyCollisionTracker* b : enemy.gameObject().GetComponentsInChildren<BodyCollisionTracker>())
        if (b->enemy.get() == &enemy) {
            seen.torso = Ref<Transform>(&b->transform());
            break;
        }
    if (!seen.head && !seen.torso)
        if (MeshRenderer* part = enemy.gameObject().GetComponentInChildren<MeshRenderer>())
            seen.head = seen.torso = Ref<Transform>(&part->transform());
}

Vec3 Autoplayer::AimPoint(Enemy& enemy, bool body) const {
    // A rocket's blast does the work wherever it lands: the body zone is the
    // bigger mark. Bullets go for the head zone. Else the other zone; else
    // its first drawn part; else the enemy itself.
    Seen zones;
    const Seen* seen = Watched(enemy.gameObject());
    if (!seen) {
        FindZones(enemy, zones);
        seen = &zones;
    }
    const Transform* head = seen->head.get();
    const Transform* torso = seen->torso.get();
    const Transform* aim = body || shot_.blast > 0 ? (torso ? torso : head) : (head ? head : torso);
    return (aim ? aim : &enemy.transform())->position();
}

bool Autoplayer::Aim(Vec2& out) {
    if (barrel_) {
        // The middle of the barrel's body; barrels keep still.
        return OnScreen(BarrelCentre(*barrel_), out);
    }
    if (!target_) return false;
    return AimAt(target_->gameObject(), AimPoint(*target_), out);
}

bool Autoplayer::AimAt(const GameObject& object, Vec3 world, Vec2& out) const {
    // Lead a walking enemy: where it will be when the shot gets there.
    const Seen* seen = Watched(object);
    const float dt = Time::deltaTime();
    if (seen && seen->frames > 1 && dt > 0 && me_.frames > 0) {
        const float flight = std::max(0.0f, glm::length(world - me_.last) - shot_.muzzle);
        const float frames = flight / (shot_.speed * dt) + kAimLagFrames;
        world = Lead(world, seen->step, seen->turn, frames);
    }
    // What lies beyond may be off the screen's edge: then the point itself.
    return OnScreen(Beyond(world), out) || OnScreen(world, out);
}

Vec3 Autoplayer::Beyond(const Vec3& point) const {
    // The gun sends its projectile from the muzzle at whatever the
    // crosshair's ray hits first. On a mark (or just before it) that is the
    // mark itself.
    Camera* cam = Camera::main();
    const Gun* gun = static_cast<const Gun*>(shot_.gun);
    if (!gun || !cam) return point;
    const Vec3 eye = cam->transform().position();
    const float reach = glm::length(point - eye);
    if (reach < 1e-3f) return point;
    RaycastHit hit;
    const int mask = ~(1 << Gun::kPlayerLayer);
    if (Physics::Raycast(eye, (point - eye) / reach, hit, Gun::kAimDistance, mask) &&
        glm::length(hit.point - eye) < reach + kMarkDepth)
        return point;
    // Ahead of a walking enemy the ray meets nothing near, and the
    // projectile would fly from the muzzle to what lies far behind, beside
    // the point. So the crosshair goes on what lies beyond the point on the
    // line from the muzzle.
    const Vec3 muzzle = gun->transform().position() + (point - eye) / reach * shot_.muzzle;
    const Vec3 along = point - muzzle;
    if (glm::dot(along, along) < 1e-6f) return point;
    const Vec3 direction = glm::normalize(along);
    if (Physics::Raycast(point, direction, hit, Gun::kAimDistance, mask)) return hit.point;
    return point + direction * Gun::kAimDistance;
}



float Autoplayer::AimTolerance() const {
    // Most of the mark's radius as it shows on the screen: a barrel's body,
    // an enemy's body for a rocket, else its head.
    const float radius = barrel_ ? kBarrelRadius : shot_.blast > 0 ? kBodyRadius : kHeadRadius;
    Camera* cam = Camera::main();
    if (!cam || (!barrel_ && !target_)) return kMinTolerance;
    const Vec3 at = barrel_ ? BarrelCentre(*barrel_) : AimPoint(*target_);
    const Vec3 a = cam->WorldToScreenPoint(at);
    const Vec3 b = cam->WorldToScreenPoint(at + cam->transform().right() * radius);
    return std::max(kMinTolerance, 0.7f * glm::length(Vec2(b) - Vec2(a)));
}

bool Autoplayer::OnScreen(const Vec3& world, Vec2& out) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    const Vec3 p = cam->WorldToScreenPoint(world);
    if (p.z <= 0) return false;
    out = {p.x, p.y};
    return InsideScreen(out);
}

bool Autoplayer::PressPoint(GameObject& area, const Vec2& want, Vec2& out) const {
    UISystem* ui = Engine::Get().GetSystem<UISystem>();
    if (!ui) return false;
    auto reaches = [&](const Vec2& p) { return UISystem::PressReceiver(ui->Raycast(p)) == &area; };
    if (reaches(want)) {
        out = want;
        return true;
    }
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const Vec2 p(w * static_cast<float>(i) / 8, h * static_cast<float>(j) / 8);
            if (reaches(p)) {
                out = p;
                return true;
            }
        }
    return false;
}

bool Autoplayer::Click(const std::string& button) {
    UISystem* ui = Engine::Get().GetSystem<UISystem>();
    if (!ui) return false;
    std::optional<Vec2> at = ui->ClickTarget(button);
    if (!at) return false;
    if (holding_) Release("screen");
    Input::QueuePointer(0, true, *at);
    clickPending_ = true;
    clickAt_ = *at;
    pointer_ = *at;
    lastClick_ = Now();
    return true;
}

void Autoplayer::Press(const Vec2& at) {
    Note("press", {{"x", at.x}, {"y", at.y}});
    pressedAt_ = Now();
    firstShotDue_ = true;
    pointer_ = at;
    Input::QueuePointer(0, true, at);
    holding_ = true;
    clampedSince_ = -1;
}

void Autoplayer::Release(const char* why) {
    Note("release", {{"why", why}});
    firstShotDue_ = false;
    Input::QueuePointer(0, false, pointer_);
    holding_ = false;
    clampedSince_ = -1;
}

void Autoplayer::OnResult(GameManager* gm, bool won) {
    if (phase_ == Phase::Playing || phase_ == Phase::Menu) {
        if (holding_) Release("screen");
        // The hit that ended the attempt shows only now.
        if (gm) CountHits(*gm);
        current_.won = won;
        current_.seconds = Now() - attemptStart_;
        current_.kills = gm ? gm->EnemyKilled() : 0;
        current_.money = PlayerPrefs::GetInt("CurrentMoney", 0);
        current_.moneyEarned = current_.money - moneyAtStart_;
        gReport.attempts.push_back(current_);
        if (settings_.print) {
            rs::PrintLine(stdout, "%s\n", FormatResult(current_).c_str());
            std::fflush(stdout);
        }
        phase_ = Phase::Result;
        lastClick_ = Now();
        if (won) {
            ++wins_;
            triesOfLevel_ = 0;
        } else if (++triesOfLevel_ >= settings_.maxAttempts) {
            char why[128];
            std::snprintf(why, sizeof why, "level %d not won in %d attempts", current_.level, triesOfLevel_);
            Finish(why);
            return;
        }
    }
    if (phase_ != Phase::Result || Now() - lastClick_ < kLookSeconds) return;
    if (Click(won ? "ButtonNext" : "ButtonRestart")) phase_ = Phase::Leaving;
}

void Autoplayer::Finish(const std::string& failure) {
    phase_ = Phase::Done;
    if (holding_) Release("screen");
    gReport.finished = failure.empty();
    gReport.failure = failure;
    if (settings_.print) {
        rs::PrintLine(stdout, "autoplay: %d of %d levels won in %zu attempts%s%s\n", wins_, winsWanted_,
                      gReport.attempts.size(), failure.empty() ? "" : "; ", failure.c_str());
        std::fflush(stdout);
    }
    if (!failure.empty() && run_)
        run_->Fail("autoplay: " + failure);
    else
        Engine::Get().RequestQuit();
}

void SetAutoplaySettings(const AutoplaySettings& settings) { gSettings = settings; }

void StartAutoplay(RunContext& run, AutoplaySettings settings) {
    gReport = AutoplayReport{};
    run.engine().AddSystem(std::make_unique<Autoplayer>(&run, settings));
}

namespace {
[[maybe_unused]] const bool kAutoplay = SetAutoplayHook([](RunContext& run) { StartAutoplay(run, gSettings); });
}  // namespace

}  // namespace rs::app
