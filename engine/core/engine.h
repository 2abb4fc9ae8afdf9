// engine/core/engine.h
// The engine: the frame loop, game and real time, the physics step clock,
// engine systems (physics, tweens, input, drawing) plugged into the frame
// phases, timed routines and real-time delayed actions.
//
// One frame, Step(realDt):
//   1. time advances (deltaTime = min(realDt, 0.333) * timeScale)
//   2. systems' PreFrame (input)
//   3. physics steps, as many as the scaled time asks (0.02 s each):
//      FixedUpdate, systems' PhysicsStep (simulation, contacts), routines
//      waiting a physics step
//   4. pending Start calls, Update
//   5. routines waiting a frame or seconds
//   6. systems' AfterRoutines (tweens)
//   7. LateUpdate
//   8. real-time delayed actions that came due
//   9. systems' Render
//  10. destruction of objects destroyed this frame (and delays that ran out)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace rs {

class RoutineScheduler;
class DelayedActions;

// A platform module plugged into the frame. Systems are called in the order
// they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual const char* name() const = 0;
    virtual void PreFrame() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void AfterRoutines() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // Called before the engine goes away or the scene is cleared.
    virtual void Shutdown() {}
};

struct TimeState {
    double time = 0;             // game time, seconds
    double unscaledTime = 0;     // sum of capped unscaled frame times
    double realtime = 0;         // real time since start (simulated with a fixed clock)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;
    double fixedTime = 0;        // game time of the last physics step
    double fixedAccumulator = 0;
    long frameCount = 0;
    long physicsStepCount = 0;
    bool inFixedStep = false;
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

    // Advances one frame by realDt seconds of real time.
    void Step(float realDt);

    // Systems are owned by the engine; lookups by type for the modules. A
    // system may be added while the frame runs (first use inside a callback).
    template <class T>
    T& AddSystem(std::unique_ptr<T> s) {
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }
    // Finds the system of type T or makes one with its default constructor.
    template <class T>
    T& System() {
        if (T* s = GetSystem<T>()) return *s;
        return AddSystem(std::make_unique<T>());
    }

    // Application pause (minimise, focus lost) and quit notifications to
    // every active component.
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }
    void Quit();  // OnApplicationQuit to all active components
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Runs fn inside the failure boundary: an exception becomes one error
    // line "<what> failed in <context>: <message>" and is swallowed.
    static bool Guard(const char* what, const Component* context, const std::function<void()>& fn);
    static void ReportFailure(const char* what, const Component* context, const std::exception& e);

private:
    void RunFixedStep();

    bool fixedClock_;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool quitDelivered_ = false;
    TimeState time_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<DelayedActions> delayed_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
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
long frameCount();
bool inFixedTimeStep();
}  // namespace Time

}  // namespace rs
