// app/autoplay.h
// The autoplayer (railshot --autoplay): a bot that plays the start scene's
// levels through the same input state as a person. It reads the game
// through the public members of its components (and, for what a player
// learns by playing, such as a projectile's speed or a blast's reach, their
// registered fields), and acts only by queueing pointer events, which the
// next frame's input phase applies:
//   - main menu: clicks ButtonStart;
//   - a shooting phase: presses the touch area, drags the crosshair onto a
//     target (closed loop: the target projected by the main camera against
//     the crosshair's screen position, the pointer moved by the difference /
//     dragSensetivity), holds to fire, lifts to take cover while the gun
//     reloads and while an enemy shot is about to arrive (when the shield is
//     there to take it), and presses again once the air is clear. The target
//     is a barrel whose blast would catch enemies of the pack, else a living
//     enemy of the pack, those the raised shield cannot cover first (where
//     they stand, or where they walk to once they have fired): its
//     head, or with the rocket launcher its body (and the one with most
//     others inside the blast). Walking targets are led by their motion over
//     the projectile's flight time. A press's first shot waits for the
//     crosshair to be on the mark (a lift just before it cancels it).
//   - win screen: clicks ButtonNext; fail screen: clicks ButtonRestart.
// It prints one line per level attempt and asks the game to quit once the
// last level of the catalogue is won. A level not won in `maxAttempts`
// tries, or an attempt longer than `attemptSeconds`, ends the run as failed.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/io/app_hooks.h"
#include "engine/math/math.h"

class Enemy;
class GameManager;
class Player;
class ProjectileStorage;

namespace rs {
class BoxCollider;
}

namespace rs::app {

// One attempt at one level.
struct LevelResult {
    int level = 0;        // the 1-based level number the catalogue reported
    bool won = false;
    double seconds = 0;   // real seconds from the start click to the win or fail screen
    int kills = 0;
    int shots = 0;        // player shots fired
    int hitsTaken = 0;    // points of health the player lost
    int money = 0;        // stored money when the screen showed
    int moneyEarned = 0;  // of it, paid during this attempt
};

// What the last autoplay run of this process did.
struct AutoplayReport {
    std::vector<LevelResult> attempts;
    int levelsInCatalogue = 0;
    bool finished = false;  // every level it set out to play was won
    std::string failure;    // why it gave up, when it did
};
const AutoplayReport& LastAutoplayReport();

// How the bot plays: as a careful person (above), as one who never fires
// (presses start and then only waits), or as a careless one who aims and
// fires but never lifts the finger (never ducks, not even to reload).
enum class PlayStyle { Careful, NeverFires, Careless };

struct AutoplaySettings {
    PlayStyle style = PlayStyle::Careful;
    int maxAttempts = 3;           // tries per level before the run fails
    double attemptSeconds = 300;   // real seconds one attempt may take
    bool print = true;             // one line per attempt on standard output
    int levels = 0;                // levels to win; 0: the rest of the catalogue
};

// The geometry the autoplayer judges with, in world units and frames:
//   - does the ray from `from` along `direction` (ahead of `from` only) meet
//     the box of half sizes `half` around `centre`, in the frame
//     `boxToWorld`? (would the raised shield stop this shot?)
bool RayMeetsBox(const Mat4& boxToWorld, const Vec3& centre, const Vec3& half, const Vec3& from,
                 const Vec3& direction);
//   - can an enemy's shots come round the raised shield (the box, as
//     above)? True when the line from its gun at `gun` to `eye` (the point
//     it aims at) passes by the box, or the line from where the gun will be
//     at one of the places it walks to (`walk`, where its feet, now at
//     `feet`, go) does: a walker stepping out to the flank is as good as
//     exposed from the start of the fight.
bool ExposedToShield(const Mat4& boxToWorld, const Vec3& centre, const Vec3& half, const Vec3& gun, const Vec3& feet,
                     std::span<const Vec3> walk, const Vec3& eye);
//   - a shot at `shot` moving `shotStep` per frame and a target at `target`
//     moving `targetStep`: false when the shot goes away (or keeps pace);
//     else `frames` until it passes closest and how close (`distance`);
bool ClosestApproach(const Vec3& shot, const Vec3& shotStep, const Vec3& target, const Vec3& targetStep, float& frames,
                     float& distance);
//   - where a target at `position` moving `step` per frame, its step
//     changing by `turn` per frame, will be after `frames` frames.
Vec3 Lead(const Vec3& position, const Vec3& step, const Vec3& turn, float frames);

// The choices the autoplayer makes, each from what it has seen:
//   - under fire with the shield there: `incoming` is the game seconds until
//     the next enemy shot the raised shield would stop, `ducked` that the
//     finger lifted for one and has not pressed since. A held finger lifts
//     for a shot due within 0.5 s; a lifted one waits while a shot is due
//     within 0.5 s, or within 0.9 s after ducking; else it plays on.
enum class CoverStep { Lift, Wait, Play };
CoverStep DecideCover(bool holding, bool ducked, float incoming);
//   - a barrel's blast over the current pack: each living enemy `distance`
//     from the barrel counts as caught inside the blast's `radius` less a
//     margin of 0.75 for walkers, and as killed when the blast's `damage`
//     takes all of its `health`;
struct BlastCount {
    int caught = 0;
    bool kills = false;
};
void CountInBlast(BlastCount& blast, float distance, float health, float radius, float damage);
//     a barrel is chosen when it catches two enemies or kills one, and
//     catches more than the best barrel so far (`bestCaught`, 0 for none);
bool BetterBarrel(const BlastCount& blast, int bestCaught);
//   - between enemies: one the shield cannot cover first; then, with a
//     rocket, the one with most others near it (`near`); then the one
//     nearest the crosshair (`distance`, pixels).
struct TargetScore {
    bool exposed = false;
    int near = 0;
    float distance = 0;
};
bool BetterTarget(const TargetScore& candidate, const TargetScore& best);

// "level 1: won, time 23.4 s, kills 3, shots 12, hits taken 1, money 5 (+5)"
std::string FormatResult(const LevelResult& r);

class Autoplayer : public EngineSystem {
public:
    Autoplayer(RunContext* run, AutoplaySettings settings);
    const char* name() const override { return "autoplay"; }
    // After the frame: looks at the screens and queues the next input.
    void EndFrame() override;

private:
    enum class Phase { Menu, Playing, Result, Leaving, Done };

    // Something the bot watches move: an enemy of the pack, an enemy shot,
    // the player's own aim point.
    struct Seen {
        Ref<GameObject> object;
        Vec3 last{0, 0, 0};  // world position in the last frame
        Vec3 step{0, 0, 0};  // world units moved per frame
        Vec3 turn{0, 0, 0};  // change of `step` since the frame before (an enemy's walk eases in and out)
        int frames = 0;      // frames it has been seen in
        bool now = false;    // seen in this frame
        Ref<Transform> head, torso;  // an enemy's hit zones
    };
    // A barrel of the level and its blast.
    struct Barrel {
        Ref<GameObject> object;
        float radius = 0;  // world units
        float damage = 0;  // to each enemy inside
    };
    // What the current gun's projectile does, read once per gun.
    struct ShotKind {
        const void* gun = nullptr;
        float speed = 15;  // world units per second of game time
        float blast = 0;   // blast radius of a rocket, 0 for bullets
        float muzzle = 0;  // how far ahead of the gun the projectile starts
    };

    void OnMenu();
    void OnPlay(GameManager& gm);
    void OnResult(GameManager* gm, bool won);
    void CountHits(GameManager& gm);
    void Watch(GameManager& gm, ::Player& player);
    static Seen& Observe(std::vector<Seen>& list, GameObject& object, const Vec3& position, const Vec3* heading);
    static void FindZones(Enemy& enemy, Seen& seen);
    static void Sweep(std::vector<Seen>& list);
    const Seen* Watched(const GameObject& object) const;
    float Incoming() const;
    // Would the raised shield stop a shot from `from` along `direction`? In
    // the view as it is, or as `view` (the shield's parent's placement).
    bool Covered(const Vec3& from, const Vec3& direction, const Mat4* view = nullptr) const;
    bool Exposed(Enemy& enemy) const;
    bool PickTarget(GameManager& gm, const Vec2& crosshair);
    bool Aim(Vec2& out);
    bool AimAt(const GameObject& object, Vec3 world, Vec2& out) const;
    Vec3 Beyond(const Vec3& point) const;
    // The head (bullets) or the body (rockets, or when `body`) of an enemy.
    Vec3 AimPoint(Enemy& enemy, bool body = false) const;
    bool OnScreen(const Vec3& world, Vec2& out) const;
    float AimTolerance() const;
    bool PressPoint(GameObject& area, const Vec2& want, Vec2& out) const;
    bool Click(const std::string& button);
    void Press(const Vec2& at);
    void Release(const char* why);
    void Finish(const std::string& failure);
    GameManager* FindGameManager();
    double Now() const;

    RunContext* run_;
    AutoplaySettings settings_;
    Phase phase_ = Phase::Menu;
    Ref<GameManager> gm_;
    Ref<Enemy> target_;
    Ref<ProjectileStorage> storage_;
    Ref<GameManager> barrelsOf_;  // the level `barrels_` were read from
    std::vector<Barrel> barrels_;
    Ref<GameObject> barrel_;     // a barrel to set off instead of an enemy
    double pressedAt_ = 0;       // real time of the last press
    bool firstShotDue_ = false;  // held since that press, no shot yet
    float aimError_ = 0;         // pixels from the crosshair to the aim point, last frame
    bool ducking_ = false;       // lifted to let the shield take a shot
    std::vector<Seen> enemies_;  // the current pack's living enemies
    std::vector<Seen> shots_;    // enemy shots in flight
    Seen me_;                    // the point enemies aim at on the player
    // The shield's solid box in its cover pose, in the frame of the shield's
    // parent (the first-person camera): what a raised shield stops.
    struct Cover {
        Ref<GameObject> shield;  // the shield object the box was looked up on
        Ref<BoxCollider> box;    // its solid collider
        Ref<Transform> parent;
        Mat4 local{1.0f};  // cover pose: shieldoffset, Euler (90, 180, 0), the shield's scale
        Vec3 centre{0, 0, 0};
        Vec3 half{0, 0, 0};
        Mat4 settled{1.0f};  // the parent's placement once the view has turned to the pack
    };
    Cover cover_;
    mutable std::vector<Vec3> walk_;  // an enemy's walk targets, while Exposed judges it (kept, not reallocated)
    ShotKind shot_;
    bool holding_ = false;
    Vec2 pointer_{0, 0};
    bool clickPending_ = false;  // a click's press was queued; its release goes next frame
    Vec2 clickAt_{0, 0};
    double lastClick_ = -1;
    bool startClicked_ = false;
    double clampedSince_ = -1;   // the pointer has been held at the screen's edge since
    double waitingSince_ = -1;   // game time since an uncovered enemy off the screen holds the fire
    // The attempt in progress.
    LevelResult current_;
    double attemptStart_ = 0;
    int moneyAtStart_ = 0;
    int lastBullets_ = -1;
    int lastHealth_ = -1;
    int triesOfLevel_ = 0;
    int winsWanted_ = 0;
    int wins_ = 0;
};

// Adds the autoplayer to a run.
void StartAutoplay(RunContext& run, AutoplaySettings settings);
// The settings --autoplay starts the autoplayer with (defaults unless set).
void SetAutoplaySettings(const AutoplaySettings& settings);

}  // namespace rs::app
