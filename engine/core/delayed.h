// engine/core/delayed.h
// Real-time delayed actions: a timer off the main thread whose completion is
// handed back and run on the main thread in a later frame. A delay below one
// millisecond runs the action inside the call. With the fixed-step clock the
// timer counts the simulated real time of the frames played (a game pause
// holds it), so runs stay deterministic; on the steady clock an action that
// comes due during a pause runs at the first frame after it. In a
// browser page, which has one thread, RunDue itself takes what came due on
// the steady clock. A failing action is logged as an error and affects
// nothing else.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rs {

class DelayedActions {
public:
    explicit DelayedActions(bool fixedClock);
    ~DelayedActions();
    DelayedActions(const DelayedActions&) = delete;
    DelayedActions& operator=(const DelayedActions&) = delete;

    // Runs `action` once after `seconds` of real time, on the main thread.
    void Run(double seconds, std::function<void()> action);
    // Main thread: runs the actions that came due (frame phase 8).
    void RunDue(double realtimeNow);
    size_t pending() const;

private:
    struct Item {
        double due;  // simulated real time (fixed clock) or steady-clock seconds
        long seq;
        std::function<void()> action;
    };
    void TimerLoop();
    static double SteadyNow();

    bool fixed_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Item> waiting_;  // not yet due (timer thread or fixed clock)
    std::vector<Item> ready_;    // handed back, run next frame
    long seq_ = 0;
    bool stop_ = false;
    std::thread thread_;
    double fixedNow_ = 0;
};

}  // namespace rs
