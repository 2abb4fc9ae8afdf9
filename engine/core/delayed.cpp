// engine/core/delayed.cpp
#include "engine/core/delayed.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rs {

namespace {
// The page in a browser has one thread: there the main loop itself hands
// back what came due (RunDue), on the same steady clock.
#ifdef __EMSCRIPTEN__
constexpr bool kTimerThread = false;
#else
constexpr bool kTimerThread = true;
#endif

// Swallows whatever the action throws, so one failure neither stops the rest of RunDue's batch nor
// reaches the caller of Run.
void RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        Log::Error(std::string("delayed action failed: ") + e.what());
    } catch (...) {
        Log::Error("delayed action failed");
    }
}
}  // namespace

DelayedActions::DelayedActions(bool fixedClock) : fixed_(fixedClock) {
    // Started in the body, once every member the thread reads is initialised. With the fixed clock
    // no thread exists and RunDue takes items from waiting_ itself.
    if (!fixed_ && kTimerThread) thread_ = std::thread([this] { TimerLoop(); });
}

DelayedActions::~DelayedActions() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the timer thread cannot miss it between testing stop_ and
        // starting to wait. The lock is released before join, because the thread needs it to leave
        // its loop.
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

double DelayedActions::SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void DelayedActions::Run(double seconds, std::function<void()> action) {
    if (!action) return;
    if (seconds < 0.001) {
        RunGuarded(action);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    double now = fixed_ ? (Engine::Exists() ? Engine::Get().time().playRealtime : fixedNow_) : SteadyNow();
    waiting_.push_back({now + seconds, ++seq_, std::move(action)});
    if (!fixed_) cv_.notify_all();
}

void DelayedActions::TimerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (waiting_.empty()) {
            cv_.wait(lock);
            continue;
        }
        auto next = std::min_element(waiting_.begin(), waiting_.end(),
                                     [](const Item& a, const Item& b) { return a.due < b.due || (a.due == b.due && a.seq < b.seq); });
        double wait = next->due - SteadyNow();
        if (wait > 0) {
            cv_.wait_for(lock, std::chrono::duration<double>(wait));
            // The wait released the lock and waiting_ may have changed, which can invalidate next,
            // so the search starts over.
            continue;
        }
        ready_.push_back(std::move(*next));
        waiting_.erase(next);
    }
}

void DelayedActions::RunDue(double realtimeNow) {
    std::vector<Item> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fixedNow_ = realtimeNow;
        if (fixed_ || !kTimerThread) {
            const double now = fixed_ ? realtimeNow : SteadyNow();
            for (size_t i = 0; i < waiting_.size();) {
                if (waiting_[i].due <= now + 1e-9) {
                    due.push_back(std::move(waiting_[i]));
                    // The following item moves into slot i, so i advances only when nothing is
                    // erased.
                    waiting_.erase(waiting_.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
        } else {
            due.swap(ready_);
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Item& a, const Item& b) { return a.due < b.due || (a.due == b.due && a.seq < b.seq); });
    // The lock is already released here, so an action can call Run or pending() without deadlock.
    for (auto& item : due) RunGuarded(item.action);
}

size_t DelayedActions::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size() + ready_.size();
}

}  // namespace rs
