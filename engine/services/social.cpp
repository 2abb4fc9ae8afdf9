// engine/services/social.cpp
#include "engine/services/social.h"

#include <atomic>
#include <mutex>

#include "engine/core/delayed.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rs::Social {

namespace {

// Stands between the game and a social SDK backend. Init stores the two callbacks and starts the
// backend, whose result goes through PostToMainThread before the initialized flag is set and the
// callback runs; ActivateApp is refused until then. Each posted result carries the generation
// number it was started under, and a Reset in between makes the numbers differ, so the late result
// is dropped.
class LocalSocial : public Backend {
public:
    void Init(std::function<void(bool)> done) override { done(true); }
    void ActivateApp() override { Log::Info("Social SDK: app activated"); }
};

struct State {
    std::unique_ptr<Backend> backend = std::make_unique<LocalSocial>();
    bool initialized = false;
    bool initStarted = false;
    InitDelegate onInit;
    HideDelegate onHide;
    int activations = 0;
    // Bumped by Reset, so results of an earlier start are dropped.
    std::atomic<int> generation{0};
};

State& S() {
    static State s;
    return s;
}

std::mutex& PostMutex() {
    static std::mutex m;
    return m;
}

// Runs `fn` on the main thread in a later frame: a delayed action of 1 ms
// of real time runs in the next frame's delayed-action phase.
void PostToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(PostMutex());
    if (Engine::Exists())
        Engine::Get().delayed().Run(0.001, std::move(fn));
    else
        Log::Warning("Social SDK: no engine is running to deliver a callback to; dropped");
}

}  // namespace

void SetBackend(std::unique_ptr<Backend> backend) {
    S().backend = backend ? std::move(backend) : std::make_unique<LocalSocial>();
}

bool IsInitialized() { return S().initialized; }

void Init(InitDelegate onInitComplete, HideDelegate onHideUnity) {
    State& s = S();
    if (s.initStarted) {
        Log::Warning("Social SDK: Init was called again; ignored");
        return;
    }
    // Set before the backend is called and kept even if the start fails, so another Init is
    // refused until Reset.
    s.initStarted = true;
    s.onInit = std::move(onInitComplete);
    s.onHide = std::move(onHideUnity);
    int gen = s.generation.load();
    s.backend->Init([gen](bool success) {
        PostToMainThread([gen, success] {
            State& st = S();
            if (st.generation != gen) return;
            // The flag changes only on delivery, so IsInitialized is still false when Init
            // returns, even though the local backend reports success at once. The callback below
            // also runs after a failure and takes no argument, so it must ask IsInitialized for
            // the outcome.
            st.initialized = success;
            if (st.onInit) {
                // Called through a copy, because the callback may call Reset, which clears the
                // stored function while it would be running.
                InitDelegate cb = st.onInit;
                cb();
            }
        });
    });
}

void ActivateApp() {
    State& s = S();
    if (!s.initialized) {
        Log::Warning("Social SDK: ActivateApp before the SDK is initialized; ignored");
        return;
    }
    ++s.activations;
    s.backend->ActivateApp();
}

int activationCount() { return S().activations; }

void NotifyGameShown(bool isGameShown) {
    int gen = S().generation.load();
    PostToMainThread([gen, isGameShown] {
        State& st = S();
        if (st.generation != gen || !st.onHide) return;
        HideDelegate cb = st.onHide;
        cb(isGameShown);
    });
}

void Reset() {
    State& s = S();
    s.initialized = false;
    s.initStarted = false;
    s.onInit = nullptr;
    s.onHide = nullptr;
    s.activations = 0;
    ++s.generation;
}

}  // namespace rs::Social
