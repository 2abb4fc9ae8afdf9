// engine/core/engine.cpp
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "engine/core/delayed.h"
#include "engine/core/frame_stamp.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/trace.h"

namespace rs {

namespace {
Engine* g_current = nullptr;
// Engines made so far in this process (see FrameStamp).
long g_enginesMade = 0;
}

long FrameStamp() {
    if (!g_current) return 0;
    // The engine's number in the high half where long has 64 bits; the
    // browser build (32 bits) makes one engine a page.
    unsigned long long stamp = (static_cast<unsigned long long>(g_enginesMade) << 32) ^
                               static_cast<unsigned long long>(Time::frameCount());
    return static_cast<long>(stamp);
}

Engine::Engine(bool fixedClock) : fixedClock_(fixedClock) {
    ++g_enginesMade;
    previous_ = g_current;
    g_current = this;
    routines_ = std::make_unique<RoutineScheduler>(*this);
    delayed_ = std::make_unique<DelayedActions>(fixedClock);
    scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
    // Components may call into systems while they are torn down, so the
    // scene goes first, then the systems, newest first.
    scene_->Clear(false);
    routines_->Clear();
    // Walks by index, since a Shutdown that looks up a new system appends to systems_ and could
    // invalidate iterators. Such a system is reached by the same loop.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Shutdown();
    // Systems may look each other up while they go: no kept pointers from here.
    tearingDown_ = true;
    bySlot_.clear();
    instanceSlots_.clear();
    ordered_.clear();
    while (!systems_.empty()) systems_.pop_back();
    scene_.reset();
    delayed_.reset();
    // Left until last, so code run by the teardown above can still call Engine::Get(). Engines
    // have to end in the reverse order of their creation for this to name a live one.
    g_current = previous_;
}

Engine& Engine::Get() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::Exists() { return g_current != nullptr; }

namespace {
// The standard library's own texts ("std::bad_alloc", "vector::_M_range_check: ...")
// say nothing to a player or designer; these say what went wrong.
std::string Explained(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory (a value asks for too much)";
    std::string m = e.what();
    // Replacing a text takes both signs of a library message and the matching type, so an
    // out_of_range thrown with the text "no such level" keeps its own words.
    bool library = m.find("::") != std::string::npos || m.find("_M_") != std::string::npos;
    if (library && dynamic_cast<const std::out_of_range*>(&e)) return "an index out of range";
    if (library && dynamic_cast<const std::length_error*>(&e)) return "a size too large";
    return m;
}
}  // namespace

void Engine::ReportFailure(const char* what, const Component* context, const std::exception& e) {
    if (!context) {
        Log::Error(std::string(what) + " failed: " + Explained(e));
        return;
    }
    Log::Error(std::string(what) + " failed in " + context->Describe() + ": " + Explained(e));
}

bool Engine::ContextAlive(const Component& c) { return c.alive(); }

size_t Engine::NextInstanceSlot() {
    // Counts for the whole process, while each engine keeps its own cache, so a slot number stays
    // valid when a new engine starts.
    static size_t next = 0;
    return next++;
}

size_t Engine::NextSystemSlot() {
    static size_t next = 0;
    return next++;
}

void Engine::PlaceSystem(EngineSystem& s) {
    // Inserting into ordered_ during a phase would shift the systems behind it, and the index loop
    // in ForEachSystem could run one of them twice.
    if (phaseDepth_ > 0) {
        pendingOrder_.push_back(&s);
        return;
    }
    // upper_bound lands behind equal ranks, which keeps the order of adding. With ranks 0, 20, 20,
    // 70 a new 20 goes to index 3.
    auto after = std::upper_bound(ordered_.begin(), ordered_.end(), s.order(),
                                  [](SystemOrder o, const EngineSystem* e) { return o < e->order(); });
    ordered_.insert(after, &s);
}

// Runs fn for every system in frame order; systems added meanwhile join
// when the phase ends.
template <class Fn>
void Engine::ForEachSystem(Fn fn) {
    ++phaseDepth_;
    for (size_t i = 0; i < ordered_.size(); ++i) fn(*ordered_[i]);
    // Only the outermost phase places the waiting systems. The depth is already 0 here, so
    // PlaceSystem inserts them and does not append to the list being walked.
    if (--phaseDepth_ == 0 && !pendingOrder_.empty()) {
        for (EngineSystem* s : pendingOrder_) PlaceSystem(*s);
        pendingOrder_.clear();
    }
}

void Engine::NotifyDestroyPending(GameObject& object) {
    ForEachSystem([&object](EngineSystem& s) { s.ObjectDestroyPending(object); });
}

void Engine::RunFixedStep() {
    time_.fixedTime += time_.fixedDeltaTime;
    ++time_.physicsStepCount;
    // While this is set, Time::time() and Time::deltaTime() give the physics clock, so FixedUpdate
    // and PhysicsStep read step values. It is cleared before the routines run, and those read the
    // frame's values.
    time_.inFixedStep = true;
    scene_->RunFixedUpdate();
    float dt = time_.fixedDeltaTime;
    ForEachSystem([dt](EngineSystem& s) { s.PhysicsStep(dt); });
    time_.inFixedStep = false;
    routines_->RunPhysicsStep();
}

void Engine::Step(float realDt) {
    if (!(realDt >= 0) || !std::isfinite(realDt)) realDt = 0;  // negative, NaN or infinite
    if (time_.paused) {
        StepPaused(realDt);
        return;
    }
    float capped = std::min(realDt, time_.maximumDeltaTime);
    time_.realDeltaTime = realDt;
    time_.unscaledDeltaTime = capped;
    time_.deltaTime = capped * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += capped;
    time_.realtime += realDt;
    time_.playRealtime += realDt;
    ++time_.frameCount;

    ForEachSystem([](EngineSystem& s) { s.PreFrame(); });
    scene_->RunPendingStarts();

    time_.fixedAccumulator += time_.deltaTime;
    while (time_.fixedAccumulator + 1e-9 >= time_.fixedDeltaTime) {
        time_.fixedAccumulator -= time_.fixedDeltaTime;
        RunFixedStep();
    }

    scene_->RunPendingStarts();
    scene_->RunUpdate();
    ForEachSystem([](EngineSystem& s) { s.AfterUpdate(); });
    routines_->RunFrame();
    ForEachSystem([](EngineSystem& s) { s.AfterRoutines(); });
    scene_->RunLateUpdate();
    delayed_->RunDue(time_.playRealtime);
    ForEachSystem([](EngineSystem& s) { s.Render(); });
    scene_->FlushDestroyed();
    ForEachSystem([](EngineSystem& s) { s.EndFrame(); });
}

void Engine::StepPaused(float realDt) {
    time_.realDeltaTime = realDt;
    time_.unscaledDeltaTime = 0;
    time_.deltaTime = 0;
    time_.realtime += realDt;
    ++time_.frameCount;
    ForEachSystem([](EngineSystem& s) { s.PreFrame(); });
    ForEachSystem([](EngineSystem& s) { s.Render(); });
    scene_->FlushDestroyed();
    ForEachSystem([](EngineSystem& s) { s.EndFrame(); });
}

void Engine::SetGamePaused(bool paused) {
    if (time_.paused == paused) return;
    time_.paused = paused;
    if (Trace::Enabled()) Trace::Emit("pause", {{"value", paused}});
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    scene_->ForEachActiveComponent([paused](Component& c) {
        // Guarded per component, so an exception in one handler does not keep the rest from being
        // told.
        Engine::Guard("OnApplicationPause", &c, [&] { c.OnApplicationPause(paused); });
    });
}

void Engine::Quit() {
    if (quitDelivered_) return;
    // Separate from quitRequested_, which RequestQuit also sets without notifying anyone; a later
    // Quit must still deliver. It is set before the walk, so a handler that calls Quit returns at
    // once.
    quitDelivered_ = true;
    quitRequested_ = true;
    scene_->ForEachActiveComponent(
        [](Component& c) { Engine::Guard("OnApplicationQuit", &c, [&] { c.OnApplicationQuit(); }); });
}

namespace Time {
static TimeState& T() { return Engine::Get().time(); }
float time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
float deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float unscaledTime() { return static_cast<float>(T().unscaledTime); }
float unscaledDeltaTime() { return T().unscaledDeltaTime; }
float realtimeSinceStartup() { return static_cast<float>(T().realtime); }
float fixedDeltaTime() { return T().fixedDeltaTime; }
float fixedTime() { return static_cast<float>(T().fixedTime); }
float timeScale() { return T().timeScale; }
void SetTimeScale(float scale) {
    if (scale < 0) scale = 0;
    if (T().timeScale == scale) return;
    T().timeScale = scale;
    if (Trace::Enabled()) Trace::Emit("timescale", {{"value", scale}});
}
long frameCount() { return T().frameCount; }
bool paused() { return T().paused; }
bool inFixedTimeStep() { return T().inFixedStep; }
}  // namespace Time

}  // namespace rs
