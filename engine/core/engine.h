// engine/core/engine.h
// The engine: the frame loop, game and real time, the physics step clock,
// engine systems (physics, tweens, input, drawing) plugged into the frame
// phases, timed routines and real-time delayed actions.
//
// One frame, Step(realDt): the table in component.h. Time advances first:
// real time by realDt, game time by deltaTime = min(realDt, 1/15) *
// timeScale, so a frame longer than 1/15 s advances the game by 1/15 s and
// game time runs slower than real time. Physics steps are 0.02 s of game time
// each, as many as the game time asks (at most 4 a frame at time scale 1),
// so a long frame is simulated in the same steps as short ones. Waits on real
// time count the whole frame. Systems run in each phase in their SystemOrder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace rs {

class RoutineScheduler;
class DelayedActions;

// Where a system runs in each phase of the frame, first to last. The rank is
// fixed per system, so the order never depends on which system the scene
// happened to use first. Systems of one rank run in the order they were added.
//
//   rank         system            phases it takes part in
//   Input        input             PreFrame: this frame's keys and pointer events
//   Physics      physics           PhysicsStep: simulation, contacts, transform sync
//   Tweens       tweens            AfterRoutines
//   Animation    animators         AfterRoutines
//   Particles    particles         AfterRoutines
//   CameraBrain  camera brain      (driven from the virtual cameras' LateUpdate)
//   UI           UI                PreFrame: layout, press routing (after input);
//                                  AfterRoutines: layout groups (after tweens)
//   Drawing      drawing           Render
//   Scenes       scene loading     EndFrame
//   Other        anything else     in the order added
enum class SystemOrder : int {
    Input = 0,
    Physics = 10,
    Tweens = 20,
    Animation = 30,
    Particles = 40,
    CameraBrain = 50,
    UI = 60,
    Drawing = 70,
    Scenes = 80,
    Other = 90,
};

// A platform module plugged into the frame, at the place its order() gives.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual const char* name() const = 0;
    virtual SystemOrder order() const { return SystemOrder::Other; }
    virtual void PreFrame() {}
    virtual void PhysicsStep(float /*dt*/) {}
    // Right after the components' Update, before the routines.
    virtual void AfterUpdate() {}
    virtual void AfterRoutines() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // Called before the engine goes away or the scene is cleared.
    virtual void Shutdown() {}
    // An object was marked for destruction at the end of the frame
    // (Scene::Destroy); its subtree is still alive and attached.
    virtual void ObjectDestroyPending(GameObject& /*object*/) {}
};

struct TimeState {
    double time = 0;             // game time, seconds
    double unscaledTime = 0;     // sum of capped unscaled frame times
    double realtime = 0;         // real time since start (simulated with a fixed clock)
    // Real time of the frames the game played, paused frames left out: what
    // real-time waits and the fixed clock's delayed actions count, so a pause
    // holds them too. Equal to realtime in a run that never pauses.
    double playRealtime = 0;
    float deltaTime = 0;         // unscaledDeltaTime * timeScale
    float unscaledDeltaTime = 0; // realDeltaTime capped at maximumDeltaTime
    float realDeltaTime = 0;     // the frame's real seconds, uncapped
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    // The most unscaled game time one frame advances: a phone that drops
    // below 15 frames a second plays the game slower, not in coarser steps.
    float maximumDeltaTime = 1.0f / 15.0f;
    double fixedTime = 0;        // game time of the last physics step
    double fixedAccumulator = 0;
    long frameCount = 0;
    long physicsStepCount = 0;
    bool inFixedStep = false;
    bool paused = false;         // the game is paused (Engine::SetGamePaused)
};

class Engine {
public:
    // fixedClock: real time advances only by the frame times given to Step
    // (tests, headless runs); otherwise delayed actions use a timer thread.
    explicit Engine(bool fixedClock = true);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the most recently created one alive).
    static Engine& Get();
    static bool Exists();

    Scene& scene() { return *scene_; }
    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return *routines_; }
    DelayedActions& delayed() { return *delayed_; }
    bool fixedClock() const { return fixedClock_; }

    // The screen size in pixels this engine draws to (Screen:: reads it);
    // 540 x 960 until the window or --size says otherwise.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height) {
        if (width > 0) screenWidth_ = width;
        if (height > 0) screenHeight_ = height;
    }

    // One cached reference per slot, for lookups that find a single
    // instance once and reuse it (the game's singletons). A slot number is
    // taken once per type with NextInstanceSlot(); the cache belongs to this
    // engine, so a new engine starts with every slot empty. Reading a slot
    // that exists allocates nothing.
    RefBase& InstanceSlot(size_t slot) {
        if (slot >= instanceSlots_.size()) instanceSlots_.resize(slot + 1);
        return instanceSlots_[slot];
    }
    static size_t NextInstanceSlot();

    // Advances one frame by realDt seconds of real time.
    void Step(float realDt);

    // Systems are owned by the engine; lookups by type for the modules. A
    // system may be added while the frame runs (first use inside a callback);
    // it takes part from the next phase on.
    template <class T>
    T& AddSystem(std::unique_ptr<T> s) {
        T& ref = *s;
        systems_.push_back(std::move(s));
        PlaceSystem(ref);
        return ref;
    }
    // The first lookup of a type scans the systems; later ones read the
    // pointer the engine keeps for it.
    template <class T>
    T* GetSystem() const {
        static const size_t slot = NextSystemSlot();
        if (slot < bySlot_.size() && bySlot_[slot]) return static_cast<T*>(bySlot_[slot]);
        for (auto& s : systems_)
            if (auto* p = dynamic_cast<T*>(s.get())) {
                if (bySlot_.size() <= slot) bySlot_.resize(slot + 1, nullptr);
                if (!tearingDown_) bySlot_[slot] = p;
                return p;
            }
        return nullptr;
    }
    // Systems in frame order (see SystemOrder).
    const std::vector<EngineSystem*>& systemsInOrder() const { return ordered_; }
    // Finds the system of type T or makes one with its default constructor.
    template <class T>
    T& System() {
        if (T* s = GetSystem<T>()) return *s;
        return AddSystem(std::make_unique<T>());
    }

    // The game's pause (the pause screen). A paused frame advances real time
    // only: game time, unscaled time and playRealtime stand still, and it
    // runs no physics step, Start, Update, LateUpdate, routine, flight pass,
    // tween, animation, particle step or delayed action; input and the UI's
    // press routing (PreFrame: button clicks), drawing, destruction and scene
    // loads go on, and frames are still counted. Resuming continues the game
    // where it stopped, to the frame. The time scale is kept. Traced as
    // "pause" with "value".
    void SetGamePaused(bool paused);
    bool gamePaused() const { return time_.paused; }

    // Application pause (minimise, focus lost) and quit notifications to
    // every active component.
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }
    void Quit();  // OnApplicationQuit to all active components
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Runs fn inside the failure boundary: an exception becomes one error
    // line "<what> failed in <context>: <message>" and is swallowed.
    // Any callable: nothing is wrapped or allocated on the way in.
    template <class Fn>
    static bool Guard(const char* what, const Component* context, Fn&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            ReportFailure(what, context && ContextAlive(*context) ? context : nullptr, e);
        }
        return false;
    }
    static void ReportFailure(const char* what, const Component* context, const std::exception& e);

    // Tells every system that `object` is marked for destruction.
    void NotifyDestroyPending(GameObject& object);

private:
    void RunFixedStep();
    void StepPaused(float realDt);
    void PlaceSystem(EngineSystem& s);
    template <class Fn>
    void ForEachSystem(Fn fn);
    static size_t NextSystemSlot();
    static bool ContextAlive(const Component& c);

    bool fixedClock_;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool quitDelivered_ = false;
    TimeState time_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<DelayedActions> delayed_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;  // in the order added
    std::vector<EngineSystem*> ordered_;                  // in frame order
    std::vector<EngineSystem*> pendingOrder_;             // added during a phase
    int phaseDepth_ = 0;
    bool tearingDown_ = false;
    mutable std::vector<EngineSystem*> bySlot_;           // GetSystem's pointers by type
    std::vector<RefBase> instanceSlots_;                  // InstanceSlot's cache
    int screenWidth_ = 540;
    int screenHeight_ = 960;
    Engine* previous_ = nullptr;
};

// Time of the current engine, as game code reads it.
namespace Time {
float time();
float deltaTime();
float unscaledTime();
float unscaledDeltaTime();
float realtimeSinceStartup();
float fixedDeltaTime();
float fixedTime();
float timeScale();
void SetTimeScale(float scale);  // clamped to >= 0; traced as "timescale"
bool paused();  // Engine::gamePaused()
long frameCount();
bool inFixedTimeStep();
}  // namespace Time

}  // namespace rs
