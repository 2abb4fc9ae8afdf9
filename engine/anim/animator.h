// engine/anim/animator.h
// The Animator: plays the states of an AnimatorController on one layer
// (layer 0; other layer numbers are read as 0). Play, cross-fade and
// triggers by name or by hash, the current and next state, the clips playing,
// parameters, and the procedural motion of the playing states applied to the
// model's local transform.
//
// Timing: the animation system advances every enabled animator once per
// frame, after Update and the frame's routines and before LateUpdate, by
// game time x speed x the state's speed. Play and a
// cross-fade of 0 seconds change the current state at once; a cross-fade
// keeps the old state current until the transition ends (IsInTransition,
// GetNextAnimatorStateInfo show the state it goes to). Triggers are taken at
// the next advance, in the order they were set.
//
// Enabling the animator (or activating its object) starts it over in the
// controller's default state, with no triggers pending. Disabling it takes
// its motion off the model and stops time.
//
// Motion is applied as an offset on top of what others do to the model's
// local transform (tweens, game code): the animator removes last frame's
// offset and adds this frame's, so both can move the same object.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/slot_list.h"
#include "engine/math/math.h"

namespace rs {

class AnimationSystem;
class Transform;

// A state as seen from an Animator at one moment.
struct AnimatorStateInfo {
    std::string_view name;  // empty: no state
    int shortNameHash = 0;
    int fullPathHash = 0;  // hash of "Base Layer.<name>"
    // Seconds into the state / length: the whole part counts loops.
    float normalizedTime = 0;
    float length = 0;  // seconds
    float speed = 1;
    bool loop = false;
    // The short name or "Base Layer.<name>".
    bool IsName(std::string_view n) const;
};

class Animator : public Component {
public:
    // Start and offset values meaning "not given" (see Play and CrossFade).
    static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

    AssetRef<AnimatorController> controller;
    // The transform procedural motion moves; unset: the controller's `model`
    // child, else this object.
    Ref<Transform> model;
    float speed = 1;

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    const AssetRef<AnimatorController>& runtimeAnimatorController() const { return controller; }
    // Replaces the controller and starts over in its default state.
    void SetRuntimeAnimatorController(AssetRef<AnimatorController> c);

    // Switches to the state at once. normalizedTime (0..1 of the state)
    // given: starts there; kNoTime: from the start, or nothing at all when the
    // state is already the current one. An unknown state logs a warning.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kNoTime);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = kNoTime);
    // Cross-fades over normalizedTransitionDuration x the current state's
    // length. The new state starts at normalizedTimeOffset (kNoTime: 0, and
    // nothing happens when it is already current or being faded to);
    // normalizedTransitionTime (0..1) starts part of the way through.
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kNoTime, float normalizedTransitionTime = 0);
    void CrossFade(int stateNameHash, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kNoTime, float normalizedTransitionTime = 0);
    // The same with the transition in seconds and the offset in seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float transitionSeconds, int layer = -1,
                              float fixedTimeOffset = kNoTime, float normalizedTransitionTime = 0);
    void CrossFadeInFixedTime(int stateNameHash, float transitionSeconds, int layer = -1,
                              float fixedTimeOffset = kNoTime, float normalizedTransitionTime = 0);

    // Triggers named by the controller lead to their state at the next
    // advance; others are ignored.
    void SetTrigger(std::string_view name);
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int hash);

    // Parameters: stored and read back (the controller has no conditions on
    // them). Unset ones read 0 / false.
    void SetBool(std::string_view name, bool v) { SetParam(StringToHash(name), v ? 1.0f : 0.0f); }
    void SetFloat(std::string_view name, float v) { SetParam(StringToHash(name), v); }
    void SetInteger(std::string_view name, int v) { SetParam(StringToHash(name), float(v)); }
    bool GetBool(std::string_view name) const { return GetParam(StringToHash(name)) != 0; }
    float GetFloat(std::string_view name) const { return GetParam(StringToHash(name)); }
    int GetInteger(std::string_view name) const { return int(GetParam(StringToHash(name))); }

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being faded to; an empty info when not in transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // The clips of the current (or next) state; empty without a state.
    std::span<const AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    std::span<const AnimatorClipInfo> GetNextAnimatorClipInfo(int layer) const;
    int GetCurrentAnimatorClipInfoCount(int layer) const {
        return int(GetCurrentAnimatorClipInfo(layer).size());
    }
    bool HasState(int layer, int stateHash) const;
    int layerCount() const { return 1; }

    // The transform motion moves this frame (null without one).
    Transform* motionTarget() const;
    // Advances by dt game seconds (before speed); the animation system calls it.
    void Tick(float dt);

    void OnEnable() override;
    void OnDisable() override;
    ~Animator() override;

private:
    friend class AnimationSystem;
    void Leave();  // out of the system's list
    struct Pose {
        Vec3 position{0, 0, 0};  // in the model's own axes
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
        bool operator==(const Pose&) const = default;
    };
    struct Playing {
        int state = -1;
        float time = 0;  // seconds into the state
    };

    bool Bind();  // true when a prepared controller with states is bound
    bool EnsureBound() const { return const_cast<Animator*>(this)->Bind(); }
    void Restart();
    int Resolve(std::string_view name, const char* what);
    int ResolveHash(int hash, const char* what);
    void PlayIndex(int state, float normalizedTime);
    void FadeIndex(int state, float seconds, float timeOffset, float normalizedTransitionTime);
    void QueueTrigger(int trigger);
    void UnqueueTrigger(int trigger);
    AnimatorStateInfo Info(const Playing& p) const;
    Pose Evaluate(const Playing& p) const;
    Pose CurrentPose() const;
    void ApplyPose(const Pose& pose);
    void RemoveMotion();
    void SetParam(int hash, float v);
    float GetParam(int hash) const;

    const AnimatorController* bound_ = nullptr;  // what the indices below belong to
    uint32_t boundVersion_ = 0;
    Playing current_;
    Playing next_;
    bool fading_ = false;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    bool frozenSource_ = false;  // an interrupted fade fades from a fixed pose
    Pose frozen_;
    std::vector<int> pendingTriggers_;  // trigger indices in the order set

    Ref<Transform> resolvedModel_;
    Ref<Transform> appliedTo_;
    Pose applied_;
    Vec3 appliedDelta_{0, 0, 0};  // the position offset in the parent's axes

    struct Param {
        int hash;
        float value;
    };
    std::vector<Param> params_;

    AnimationSystem* system_ = nullptr;
    int32_t systemSlot_ = -1;
};

// Advances every enabled Animator once per frame, after the routines.
class AnimationSystem : public EngineSystem {
public:
    const char* name() const override { return "animation"; }
    SystemOrder order() const override { return SystemOrder::Animation; }
    void AfterRoutines() override;
    void Shutdown() override;
    // Enabled animators on active objects, in enable order (null: one that
    // left since the last frame).
    const std::vector<Animator*>& animators() const { return animators_.items(); }

private:
    friend class Animator;
    static int32_t& SlotOf(Animator& a) { return a.systemSlot_; }
    SlotList<Animator> animators_{&SlotOf};
};

}  // namespace rs
