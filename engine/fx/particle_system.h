// engine/fx/particle_system.h
// Particle effects: a burst (and optionally a steady rate) of particles
// from the object's position, flying out in a cone about its forward axis,
// falling with gravity x gravityModifier, growing or shrinking to endSize and
// fading out over their lifetime; optionally turning from startColor to
// endColor over it, and drawn stretched along their flight (tracers, sparks). Effects are usually templates spawned as
// copies (a muzzle flash, a smoke puff); with playOnAwake they start when
// the copy wakes.
//
// Simulation runs in game time, once per frame after the routines (the fx
// system, like the animators). Particles live in an array sized once to
// maxParticles: nothing is allocated per frame. A world-space effect whose
// particles were all emitted in one step (a burst: sparks, debris) keeps
// only their shared age and two sums of the steps between reads, and flies
// them on (velocity, position, size, colour) when particles() is read or
// the mix changes; their deaths and the stop action fall on the same frames
// as when each particle is stepped.
//
// Alive: IsAlive() is true while the effect still emits (within its
// duration, or looping) or any of its particles lives; withChildren, also
// while any effect on a descendant object is. Once no longer alive after a
// Play, the stopAction runs: Destroy destroys the effect's object (end of
// that frame), Disable deactivates it. Use Destroy for templates that must
// end themselves.
//
// Drawing reads particles(): position (world), size (metres, edge length of
// a camera-facing square) and colour, plus `additive` and `round`; with
// `stretch` > 0, StreakOf() gives the half-length vector of each streak.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/slot_list.h"
#include "engine/math/math.h"

namespace rs {

class FxSystem;

// The shared age of a burst's particles and the steps it took since they
// were last brought up to date: `steps` steps of gravity `gravity` not yet
// applied took `time` seconds, and `moment` is the sum over them of each
// step's length times the time up to its end (the position's gravity term).
struct BurstClock {
    float age = 0, lifetime = 0;
    float time = 0, moment = 0;
    int steps = 0;
    Vec3 gravity{0, 0, 0};
};

enum class ParticleStopAction { None = 0, Disable = 1, Destroy = 2 };
// Local: particles move with the effect's object; World: they stay where
// they were emitted when the object moves.
enum class ParticleSimulationSpace { Local = 0, World = 1 };

struct Particle {
    Vec3 position{0, 0, 0};  // world, updated every step
    float size = 0;          // metres
    Color color;
    float age = 0;       // seconds
    float lifetime = 1;  // seconds
    float startSize = 0;
    float rotation = 0;         // degrees on screen, for drawing
    Vec3 simPosition{0, 0, 0};  // in the simulation space
    Vec3 velocity{0, 0, 0};     // metres per second, in the simulation space
};

class ParticleSystem final : public Component {
private:
    // The state every frame's step and alive check read, first, so that it
    // shares the object's first cache lines with the component's own.
    // mutable: particles() brings a burst up to date.
    mutable std::vector<Particle> particles_;
    // A burst: every particle has the age clock_.age and the lifetime
    // clock_.lifetime (true only while there are particles); see BurstClock.
    // While the effect is on the fx system's clock (onClock_), the clock in
    // its slot there is the one that counts.
    bool burst_ = false;
    mutable bool onClock_ = false;
    mutable BurstClock clock_;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstPending_ = false;
    bool stopActionArmed_ = false;
    float time_ = 0;
    float delayLeft_ = 0;
    float emitCarry_ = 0;
    uint32_t rng_ = 0;

    const Transform* xf_ = nullptr;
    // IsAlive's shortcut: a descendant effect it found alive, which points
    // back (watcher_) so that either side's end drops the pair. One watcher
    // per effect; a second one walks every time.
    mutable ParticleSystem* watching_ = nullptr;
    mutable ParticleSystem* watcher_ = nullptr;

    FxSystem* system_ = nullptr;
    int32_t systemSlot_ = -1;
    uint32_t pool_ = 0;      // the FxSystem pool whose copy this effect's object is in (0: none)
    bool poolRoot_ = false;  // this effect's object is the pooled copy itself, not one of its children
    bool pooledCopy_ = false;  // an effect of a copy SpawnPooled made (its root's or a child's)
    // The effect at a pooled copy's root knows the effects below it from the
    // copy's making, depth first (familySize_ of them, at most kFamily), so
    // its alive check reads them in place of a search of the tree; each of
    // them points back (familyHead_) and leaves the list when it goes. -1:
    // not known (any other effect, or one that could change), search.
    static constexpr int kFamily = 4;
    ParticleSystem* family_[kFamily] = {};
    int8_t familySize_ = -1;
    ParticleSystem* familyHead_ = nullptr;

public:
    float duration = 1;  // seconds of emission per cycle
    bool looping = false;
    bool playOnAwake = true;
    float startDelay = 0;     // seconds before the first emission
    float startLifetime = 1;  // seconds
    float startSpeed = 5;     // metres per second
    float startSize = 0.2f;   // metres
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0;  // x 9.81 m/s^2 downwards
    int maxParticles = 100;
    int burstCount = 10;     // particles at the start of every cycle
    float rateOverTime = 0;  // particles per second during a cycle
    // Half-angle of the emission cone about the local forward axis, degrees;
    // 180 sends particles every way.
    float shapeAngle = 25;
    float shapeRadius = 0;  // metres: start points lie within this sphere
    float randomSpeed = 0;  // 0..1: each start speed is up to this much lower
    float randomSize = 0;   // 0..1: the same for the start size
    float endSize = 1;      // size at the end of a life, times the start size
    bool fadeOut = true;    // alpha falls to 0 over a life
    // Colour over a life: from startColor to endColor (alpha too, before the
    // fade) when set.
    bool colorOverLifetime = false;
    Color endColor{1, 1, 1, 1};
    // Seconds of flight one streak covers: a particle is drawn as a strip
    // from where it was `stretch` seconds ago to where it is, `size` wide.
    // 0 draws squares or discs.
    float stretch = 0;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    ParticleStopAction stopAction = ParticleStopAction::None;
    bool additive = false;  // drawing: light added (flashes, sparks), else blended (smoke)
    bool round = true;      // drawing: soft discs, else squares

    // Starts a cycle (from the start; a playing effect goes on). The effects
    // on descendant objects start too when withChildren.
    void Play(bool withChildren = true);
    // Stops emitting; the particles in flight live out their lives unless
    // clear is set.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    // Emits count particles now (up to maxParticles alive).
    void Emit(int count);

    bool IsAlive(bool withChildren = true) const;
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    float time() const { return time_; }  // seconds into the current cycle
    // Brings a burst that flew unread up to date first (see above).
    std::span<const Particle> particles() const {
        Settle();
        return particles_;
    }
    // Half the streak of a particle in world space (stretch x velocity / 2),
    // zero when the effect is not stretched.
    Vec3 StreakOf(const Particle& p) const;

    // One step of dt game seconds; the fx system calls it.
    void Simulate(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

private:
    friend class FxSystem;
    bool SelfAlive() const { return playing_ || !particles_.empty(); }
    // The first descendant effect found alive, depth first; null: none.
    static ParticleSystem* AliveDescendant(const Transform& t);
    // The same, from the family when it is known.
    ParticleSystem* AliveBelow() const;
    // Whether p's object lies below this one's with every object on the way
    // (p's own included) active.
    bool ActiveBelow(const ParticleSystem& p) const;
    // The family is no longer known (an effect joined below), or loses one.
    void ForgetFamily();
    void LeaveFamily();
    // A new effect on an object below a pooled copy's root: that root's
    // family no longer holds every effect below it.
    void TellFamilyAbove();
    // Sets up the family of a pooled copy's root effect (SpawnPooled).
    void MakeFamily();
    // The object's transform (kept from Awake: every frame's step and check
    // read it).
    const Transform& Xf() const { return xf_ ? *xf_ : transform(); }
    void Unwatch() const;
    void ForgetWatches();
    float Random01();
    void Reserve();
    void RunStopAction();
    // One step of every particle on its own, and of a burst by its shared age.
    void StepEach(float dt);
    void StepBurst(float dt);
    // Applies the steps a burst took since it was last read.
    void Settle() const {
        if (onClock_ || clock_.steps > 0) SettleBurst();
    }
    void SettleBurst() const;
    void ClearParticles();
    BurstClock& Clock() const;
    // The fx system steps this effect's burst by its clock alone from the
    // next frame (a pooled copy's world-space burst whose emission is over),
    // or leaves it until a child it waits for ends (a pooled copy waiting
    // on one); Wake undoes both (anything that changes the effect calls it),
    // WakeWatcher the effect waiting on this one once this one ends.
    void MaybeRest();
    void Wake() const;
    void WakeWatcher() const;
    // The clock ran out: the burst's end, as StepBurst's.
    void ClockEnds();
    void AfterStep();

};

// Steps every enabled particle system once per frame, after the routines.
//   for (ParticleSystem* ps : Engine::Get().System<FxSystem>().systems()) ...
class FxSystem : public EngineSystem {
public:
    const char* name() const override { return "fx"; }
    SystemOrder order() const override { return SystemOrder::Particles; }
    void AfterRoutines() override;
    // Ends the pooled copies whose EndEffect delay has run out.
    void EndFrame() override;
    void Shutdown() override;
    // Enabled particle systems on active objects, in enable order (null:
    // one that left since the last step).
    const std::vector<ParticleSystem*>& systems() const { return systems_.items(); }

    // Places a copy of an effect template at a pose (under `parent`, when
    // given) and plays it, reusing a copy that has finished instead of
    // copying the template anew, so an effect fired every few frames stops
    // allocating once as many copies exist as play at once. How a copy
    // finishes depends on the template's own stop action:
    //   - "Disable": the stop action turns the copy off and it waits (sparks
    //     where bullets bounce); taking it again writes nothing to the trace.
    //   - otherwise the copy ends as a copy that destroys itself would, and
    //     looks the same from outside: an effect of the copy whose stop action
    //     is "Destroy", and the whole copy at EndEffect (RipplesDestroyer), are
    //     turned off instead of destroyed, each writing the "destroy" trace
    //     line its destruction would. Taken again, the copy writes the "spawn"
    //     line, its objects are set active as the template's are, and its
    //     components are made new (Lifecycle::Rewind): Awake, OnEnable and
    //     Start come again as to a fresh copy, so each effect plays from the
    //     start with the next random sequence, as a fresh copy's would.
    // A template with no effect of its own at its root (a damage number)
    // recycles the same way; its copies end only at EndEffect.
    GameObject& SpawnPooled(const GameObject& effect, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    // The end of an effect copy (its particles all gone, or its time up):
    // after `delay` game seconds, at the end of that frame as a delayed
    // Scene::Destroy, a copy of a recycling pool waits to be played again
    // (a copy ended or played again meanwhile is left alone); any other copy
    // is destroyed (Scene::Destroy with the delay).
    void EndEffect(GameObject& effect, float delay = 0);
    // Makes copies of an effect template (an asset from a file) ahead, as a
    // growing pool does (Scene::CopyAhead), until its pool holds `count`:
    // called when a level is set up, for the effects its enemies and guns
    // play, so the first plays of a fight take copies instead of making
    // them. Scene objects are left alone (a copy made now need not be what
    // a copy made at the play would be).
    void Reserve(const GameObject& effect, size_t count);
    // Copies of `effect` the pool holds (for tests).
    size_t PooledCopies(const GameObject& effect) const;
    // Effects the step leaves untouched this frame: bursts flown by their
    // clock here and effects resting until a child ends (for tests and
    // benchmarks).
    size_t EffectsResting() const;

private:
    friend class ParticleSystem;
    struct EffectPool {
        const GameObject* effect = nullptr;
        Ref<GameObject> effectRef;  // empties when the template goes
        std::vector<Ref<GameObject>> copies;
        // Copies turned off by their stop action, waiting to be played again:
        // a spawn takes the last one, so no spawn searches the copies.
        std::vector<Ref<GameObject>> idle;
        // Copies of a template made ahead and never played (Scene::CopyAhead):
        // a spawn with none idle takes the last one.
        std::vector<Ref<GameObject>> ahead;
        uint32_t id = 0;
        // Copies end as destroyed ones would (the template's stop action is
        // not "Disable"); see SpawnPooled.
        bool recycles = false;
    };
    std::vector<EffectPool> pools_;
    uint32_t nextPoolId_ = 1;
    // Each copy of a recycling pool, and how many times it has been played.
    struct Member {
        Ref<GameObject> copy;
        uint32_t pool = 0;
        uint32_t plays = 1;
    };
    std::vector<Member> members_;
    Member* MemberOf(const GameObject& copy);
    // Ends asked for later (EndEffect with a delay), of the play they name.
    struct DueEnd {
        Ref<GameObject> copy;
        double due = 0;
        uint32_t play = 0;
    };
    std::vector<DueEnd> due_;
    // A pooled copy turned itself off: it waits in its pool's idle list.
    void ReturnToPool(uint32_t pool, GameObject& copy);
    EffectPool* PoolById(uint32_t pool);
    // A recycling pool's copy, or one of its objects, ends: the "destroy"
    // trace line, then turned off; a whole copy waits in the idle list.
    void Park(GameObject& object, bool wholeCopy, uint32_t pool);
    // An idle copy of a recycling pool played again; false when its objects
    // no longer match the template's (it is destroyed instead).
    bool Replay(EffectPool& pool, GameObject& copy, const Vec3& position, const Quat& rotation, Transform* parent);
    // A pool of a template that has just taken its last copy made ahead (or
    // made a new one) and holds at least 16: half as many copies as it holds
    // made ahead, room kept
    // for them in the pool's lists and the step's, and their particle arrays
    // sized, so a pool grows in a few steps rather than a copy at a time in
    // the frames that play them.
    void MakeAhead(EffectPool& pool);
    void Add(ParticleSystem& p);
    void Remove(ParticleSystem& p);
    static int32_t& SlotOf(ParticleSystem& p) { return p.systemSlot_; }
    // Per slot, how the step treats the effect: stepped (Simulate), flown by
    // the burst clock kept here (no touch of the effect until its particles
    // die), or resting until the child it waits for ends.
    enum class Mode : uint8_t { Step, Clock, Waits };
    struct Slot {
        BurstClock clock;
        Mode mode = Mode::Step;
    };
    SlotList<ParticleSystem, Slot> systems_{&SlotOf, PackRule::WhenHalfEmpty};
};

}  // namespace rs
