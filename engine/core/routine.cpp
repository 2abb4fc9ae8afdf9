// engine/core/routine.cpp
#include "engine/core/routine.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

namespace rs {

namespace {
// Control goes on in `next`: returned for the resumer to jump to, or resumed
// here where there is no symmetric transfer (see coroutine.h).
SuspendResult TransferTo(std::coroutine_handle<> next) noexcept {
#if RS_COROUTINE_TRANSFER
    return next;
#else
    next.resume();
#endif
}
}  // namespace

SuspendResult Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.entry) p.entry->leaf = p.continuation;
        return TransferTo(p.continuation);
    }
    if (p.entry) p.entry->finished = true;
    return TransferTo(std::noop_coroutine());
}

SuspendResult Routine::Awaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    cp.entry = parent.promise().entry;
    cp.continuation = parent;
    if (cp.entry) cp.entry->leaf = child;
    return TransferTo(child);
}

void Routine::Awaiter::await_resume() {
    // Rethrows inside the parent, which may catch it. Resume reports only what ends up in the top
    // routine's promise.
    if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

namespace detail {
void SuspendWith(Routine::Handle h, WaitKind kind, double seconds) {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    e->leaf = h;
    Engine::Get().routines().Suspend(*e, kind, seconds);
}
}  // namespace detail

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    // Destroying a frame may run destructors that touch the scheduler; take
    // the entries out first.
    auto entries = std::move(entries_);
    entries_.clear();
    // The life token is checked before the raw owner pointer is used, since the component may
    // already be gone.
    for (auto& e : entries)
        if (!e->finished && !e->stopped && e->ownerLife && e->ownerLife->alive && e->owner) e->owner->routineCount_ = 0;
    entries.clear();
}

Coroutine RoutineScheduler::Start(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" + owner.gameObject().name() +
                   "' is inactive!");
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry& e = *entry;
    e.id = ++nextId_;
    e.owner = &owner;
    e.ownerLife = owner.lifeToken();
    e.top = std::move(routine);
    e.top.handle().promise().entry = &e;
    e.leaf = e.top.handle();
    entries_.push_back(std::move(entry));
    ++owner.routineCount_;
    // The first stretch runs here, before the caller has the id. The entry is already listed and
    // counted, so the routine can be stopped from within it.
    Resume(e);
    return {e.id};
}

void RoutineScheduler::Suspend(RoutineEntry& e, WaitKind kind, double seconds) {
    const TimeState& t = engine_.time();
    e.wait = kind;
    switch (kind) {
        case WaitKind::GameSeconds: e.wakeAt = t.time + seconds; break;
        case WaitKind::RealSeconds: e.wakeAt = t.playRealtime + seconds; break;
        default: e.wakeAt = 0; break;
    }
    e.waitFrame = kind == WaitKind::PhysicsStep ? t.physicsStepCount : t.frameCount;
}

void RoutineScheduler::Resume(RoutineEntry& e) {
    if (e.finished || e.stopped || e.running) return;
    e.running = true;
    // Cleared before resuming, because the body sets its next wait through Suspend.
    e.wait = WaitKind::None;
    ++depth_;
    e.leaf.resume();
    --depth_;
    e.running = false;
    if (e.finished || e.top.handle().done()) {
        e.finished = true;
        auto ex = e.top.handle().promise().exception;
        if (ex && !e.stopped) {
            bool ownerAlive = e.ownerLife && e.ownerLife->alive;
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& err) {
                Engine::ReportFailure("routine", ownerAlive ? e.owner : nullptr, err);
            } catch (...) {
                Log::Error("routine failed");
            }
        }
        Finish(e);
    }
}

void RoutineScheduler::Finish(RoutineEntry& e) {
    // Stop and StopAll have already lowered the count for a stopped entry.
    if (!e.stopped && e.ownerLife && e.ownerLife->alive) --e.owner->routineCount_;
    e.finished = true;
}

void RoutineScheduler::Stop(Component& owner, uint64_t id) {
    for (auto& e : entries_)
        if (e->id == id && e->owner == &owner && !e->finished && !e->stopped) {
            e->stopped = true;
            --owner.routineCount_;
        }
}

void RoutineScheduler::StopAll(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (auto& e : entries_)
        if (e->owner == &owner && !e->finished && !e->stopped) e->stopped = true;
    owner.routineCount_ = 0;
}

void RoutineScheduler::RunFrame() {
    const TimeState& t = engine_.time();
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.finished || e.stopped || e.running) continue;
        bool due = false;
        switch (e.wait) {
            case WaitKind::Frame: due = t.frameCount > e.waitFrame; break;
            case WaitKind::GameSeconds: due = t.frameCount > e.waitFrame && t.time + 1e-7 >= e.wakeAt; break;
            case WaitKind::RealSeconds: due = t.frameCount > e.waitFrame && t.playRealtime + 1e-7 >= e.wakeAt; break;
            default: break;
        }
        if (due) Resume(e);
    }
    Compact();
}

void RoutineScheduler::RunPhysicsStep() {
    const TimeState& t = engine_.time();
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.finished || e.stopped || e.running) continue;
        if (e.wait == WaitKind::PhysicsStep && t.physicsStepCount > e.waitFrame) Resume(e);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    if (depth_ > 0 || compacting_) return;
    // Live entries keep their order; finished ones move to dead_ and their
    // frames are destroyed once entries_ is whole again, outside of any
    // resume, so a routine that stopped itself is never destroyed while it
    // runs. Nothing is allocated once dead_ has grown.
    size_t keep = 0;
    // With A, finished B and C, B goes to dead_, C moves from slot 2 to slot 1, and keep ends at
    // 2.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->finished || entries_[i]->stopped) {
            dead_.push_back(std::move(entries_[i]));
            continue;
        }
        if (keep != i) entries_[keep] = std::move(entries_[i]);
        ++keep;
    }
    if (dead_.empty()) return;
    entries_.resize(keep);
    compacting_ = true;  // a frame's destructor may reach the scheduler
    dead_.clear();
    compacting_ = false;
}

size_t RoutineScheduler::active() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->finished && !e->stopped) ++n;
    return n;
}

}  // namespace rs
