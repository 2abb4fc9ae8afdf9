// tests/engine/core/recorder.h
// A component that writes every lifecycle callback it hears into a shared
// log, "name.Callback", so tests compare whole sequences.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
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

// No per-frame callbacks at all.
class Quiet : public Component {};

}  // namespace rs::test
