// tests/engine/core/recorder.h
// A component that writes every lifecycle callback it hears into a shared
// log, "name.Callback", so tests compare whole sequences.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace rs::test {

inline std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Component {
public:
    std::string label;
    bool failInUpdate = false;
    int updates = 0;
    void Rec(const char* what) { CallLog().push_back((label.empty() ? gameObject().name() : label) + "." + what); }
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void Update() override {
        ++updates;
        if (failInUpdate) throw std::runtime_error("boom");
    }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
};

// Logs every callback, per-frame ones included ("S.Update", "S.routine"),
// and runs an optional action inside each, so rows can change the tree from
// inside a callback.
class Scripted : public Component {
public:
    using Hook = std::function<void(Scripted&)>;
    std::string label;
    bool logFixed = false;  // physics steps fall on most frames; rows that need them say so
    Hook onAwake, onEnable, onStart, onUpdate, onLateUpdate, onFixedUpdate, onDisable, onDestroy;
    void Rec(const char* what) { CallLog().push_back((label.empty() ? gameObject().name() : label) + "." + what); }
    void Awake() override { Run("Awake", onAwake); }
    void OnEnable() override { Run("OnEnable", onEnable); }
    void Start() override { Run("Start", onStart); }
    void Update() override { Run("Update", onUpdate); }
    void LateUpdate() override { Run("LateUpdate", onLateUpdate); }
    void FixedUpdate() override {
        if (logFixed) Rec("FixedUpdate");
        if (onFixedUpdate) onFixedUpdate(*this);
    }
    void OnDisable() override { Run("OnDisable", onDisable); }
    void OnDestroy() override { Run("OnDestroy", onDestroy); }
    // Logs "S.routine@<frame>" now and after each of `frames` frame waits.
    Routine FrameWaits(int frames) {
        RecFrame("routine");
        for (int i = 0; i < frames; ++i) {
            co_await NextFrame{};
            RecFrame("routine");
        }
    }
    void RecFrame(const char* what) {
        CallLog().push_back((label.empty() ? gameObject().name() : label) + "." + what + "@" +
                            std::to_string(Time::frameCount()));
    }

private:
    void Run(const char* what, const Hook& hook) {
        Rec(what);
        if (hook) hook(*this);
    }
};

// No per-frame callbacks at all.
class Quiet : public Component {};

}  // namespace rs::test
