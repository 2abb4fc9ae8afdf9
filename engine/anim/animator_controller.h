// engine/anim/animator_controller.h
// Animation controllers: shared assets (content/resources/<name>.json, type
// "AnimatorController") listing the states an Animator can be in and the
// triggers that lead to them.
//
//   { "type": "AnimatorController", "defaultState": "Idle", "model": "Body",
//     "states": [ "Panel In",
//                 { "name": "Idle", "length": 2, "motion": "Sway", "amplitude": 3 },
//                 { "name": "Shoot", "length": 0.3, "loop": false, "next": "Idle",
//                   "motion": "Recoil", "amplitude": 0.05, "clips": ["Shoot"] } ],
//     "triggers": [ { "name": "Reload", "state": "Reload", "transition": 0.1 } ] }
//
// A state given as a plain name has the defaults below. A state whose file
// entry has no "clips" plays one clip named like the state (the usual
// convention: a state is named after its clip); "clips": [] plays none.
//
// There are no real skeletal clips: a state may drive a procedural motion of
// its model (the object named by `model` under the animator's object, or the
// object itself) so that state changes are visible:
//   Sway        roll back and forth by `amplitude` degrees, once per length
//   Bob         rise by `amplitude` metres and back, once per length
//   Recoil      kick back by `amplitude` metres and up by 90 x amplitude
//               degrees, quickly, then ease back over the rest of the length
//   Fall        tip forward about the pivot to 90 x amplitude degrees
//               (amplitude 1: flat), accelerating, over the length
//   ScalePulse  grow by the factor 1 + amplitude and back, over the length
//   PopIn       grow from the factor 1 - amplitude to 1, easing out, over the
//               length (a screen panel arriving)
//   PopOut      shrink from 1 to the factor 1 - amplitude, easing in, over
//               the length (a screen panel leaving)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"

namespace rs {

enum class ProceduralMotion {
    None = 0,
    Sway = 1,
    Bob = 2,
    Recoil = 3,
    Fall = 4,
    ScalePulse = 5,
    PopIn = 6,
    PopOut = 7
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = true;  // false: holds its last pose (or moves on to `next`)
    float speed = 1;   // multiplies the animator's speed in this state
    std::vector<std::string> clips;
    ProceduralMotion motion = ProceduralMotion::None;
    float amplitude = 0;  // see the file comment for the unit of each motion
    // A state that does not loop cross-fades here when it ends (in the
    // controller's exitTransition seconds); empty: it stays.
    std::string next;
};

// SetTrigger(name) cross-fades to `state` over `transition` seconds, from
// whatever state is playing (also from `state` itself, which restarts it).
struct AnimatorTrigger {
    std::string name;
    std::string state;
    float transition = 0.1f;  // seconds
};

// One clip of the playing state. The name points into the controller, which
// outlives every Animator using it.
struct AnimatorClipInfo {
    std::string_view clip;
    float weight = 1;  // share of the state: 1 / number of clips
};

// The hash of a state, trigger or parameter name (CRC-32 of its UTF-8 bytes,
// as a signed 32-bit integer).
int AnimatorHash(std::string_view name);

class AnimatorController : public Asset {
public:
    std::vector<AnimatorState> states;
    std::vector<AnimatorTrigger> triggers;
    std::string defaultState;  // empty: the first state
    // Path of the child (from the animator's object) that procedural motion
    // moves; empty: the animator's object. An Animator's own `model` wins.
    std::string model;
    float exitTransition = 0.1f;  // seconds, into a finished state's `next`

    // Checks the names (a warning for each unknown state named by a trigger,
    // `next` or `defaultState`) and builds the lookups.
    void OnLoaded() override;
    // Builds the lookups; call after changing the lists in code (Animators
    // using the controller restart in its default state).
    void Prepare();
    bool prepared() const { return prepared_; }
    uint32_t version() const { return version_; }

    // Indices into `states` / `triggers`; -1 when not found.
    int FindState(std::string_view name) const;
    int FindStateByHash(int hash) const;
    int FindTrigger(std::string_view name) const;
    int FindTriggerByHash(int hash) const;
    int defaultStateIndex() const;
    int nextStateIndex(int state) const { return derived_[size_t(state)].next; }
    int triggerStateIndex(int trigger) const { return triggerStates_[size_t(trigger)]; }
    int stateHash(int state) const { return derived_[size_t(state)].hash; }
    int stateFullPathHash(int state) const { return derived_[size_t(state)].fullHash; }
    std::span<const AnimatorClipInfo> clipInfos(int state) const;

private:
    struct Derived {
        int hash = 0;
        int fullHash = 0;  // "Base Layer.<name>"
        int next = -1;
        std::vector<AnimatorClipInfo> clips;
    };
    std::vector<Derived> derived_;
    std::vector<int> triggerHashes_;
    std::vector<int> triggerStates_;
    int default_ = -1;
    bool prepared_ = false;
    uint32_t version_ = 0;
};

// In files a state is a plain name or an object; an object without "clips"
// plays one clip named like the state. Declared here so that every use of
// the field table sees it.
template <>
struct ValueTraits<AnimatorState> : ValueLoad<AnimatorState> {
    static const ValueKind& Kind();  // animator_controller.cpp
};

}  // namespace rs
