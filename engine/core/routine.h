// engine/core/routine.h
// Timed routines: C++20 coroutines owned by a component. A routine waits
// game seconds (scaled), real seconds, one frame, one physics step, or
// another routine:
//
//   Routine Burst() {
//       co_await WaitForSeconds{0.3f};        // game time
//       co_await WaitForSecondsRealtime{1};   // real time, ignores timeScale
//       co_await NextFrame{};                 // resumes next frame
//       co_await WaitForFixedUpdate{};        // after the next physics step
//       co_await Reload();                    // runs another routine to its end
//   }
//
// A routine stops when its object is deactivated or destroyed, or on
// StopAllCoroutines(); disabling only the component leaves it running.
// Routines waiting a frame or seconds resume after Update; routines waiting
// a physics step resume after each simulation step.
#pragma once

#include "engine/core/coroutine.h"
#include <cstdint>
#include <exception>
#include <utility>

namespace rs {

struct RoutineEntry;

enum class WaitKind : uint8_t { None, Frame, GameSeconds, RealSeconds, PhysicsStep };

class Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::coroutine_handle<promise_type> continuation;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            SuspendResult await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    Handle handle() const { return handle_; }
    bool valid() const { return static_cast<bool>(handle_); }

    // co_await another routine: it runs at once until its first wait; the
    // awaiting routine resumes when it ends (its failure propagates).
    struct Awaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        SuspendResult await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    Awaiter operator co_await() & noexcept { return {handle_}; }
    Awaiter operator co_await() && noexcept { return {handle_}; }

private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Handle of a started routine, for StopCoroutine. Empty when the start
// failed.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
// Suspends the routine with a wait of the given kind; used by the waits.
void SuspendWith(Routine::Handle h, WaitKind kind, double seconds);
}  // namespace detail

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendWith(h, WaitKind::GameSeconds, seconds); }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendWith(h, WaitKind::RealSeconds, seconds); }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendWith(h, WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SuspendWith(h, WaitKind::PhysicsStep, 0); }
    void await_resume() const noexcept {}
};

}  // namespace rs
