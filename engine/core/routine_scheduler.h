// engine/core/routine_scheduler.h
// Runs the timed routines of all components (engine internal).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace rs {

class Component;
class Engine;

struct RoutineEntry {
    uint64_t id = 0;
    Component* owner = nullptr;
    std::shared_ptr<detail::Life> ownerLife;
    Routine top;
    Routine::Handle leaf;
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;     // game or real seconds
    long waitFrame = 0;    // frame (or physics step) the wait began in
    bool running = false;
    bool finished = false;
    bool stopped = false;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& engine) : engine_(engine) {}
    ~RoutineScheduler();

    Coroutine Start(Component& owner, Routine routine);
    void Stop(Component& owner, uint64_t id);
    void StopAll(Component& owner);
    // Resumes routines waiting a frame or seconds (after Update).
    void RunFrame();
    // Resumes routines waiting a physics step (after each simulation step).
    void RunPhysicsStep();
    void Suspend(RoutineEntry& e, WaitKind kind, double seconds);
    size_t active() const;
    void Clear();

private:
    void Resume(RoutineEntry& e);
    void Finish(RoutineEntry& e);
    void Compact();

    Engine& engine_;
    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    // Finished entries on their way out (kept to reuse its storage).
    std::vector<std::unique_ptr<RoutineEntry>> dead_;
    bool compacting_ = false;
    uint64_t nextId_ = 0;
    int depth_ = 0;
};

}  // namespace rs
