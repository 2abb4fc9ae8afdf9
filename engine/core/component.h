// engine/core/component.h
// The base of every component. The engine calls, on the main thread:
//
//   Awake       once, when the object is first active in the hierarchy (at
//               once on spawn of an active template, or on first activation)
//   OnEnable    after Awake and on every later enable or activation
//   Start       once, before the component's first frame step
//   FixedUpdate every physics step (0.02 s of game time)
//   Update      every frame
//   LateUpdate  every frame, after routines and tweens
//   OnDisable   on disabling the component or deactivating its object
//   OnDestroy   when the object is destroyed (end of frame or after a delay)
//   OnTriggerEnter/Exit, OnApplicationPause/Quit, OnPointerDown/Up
//
// One frame (Engine::Step), every step at a fixed place:
//
//   step                 what runs
//   1  time              real time advances by the frame, game time by at
//                        most 1/15 s of it (engine.h)
//   2  PreFrame          input; then UI layout and press routing
//                        (OnPointerDown/Up, Button clicks)
//   3  Start             pending Start calls
//   4  physics steps     as many as the scaled time asks, each: FixedUpdate,
//                        simulation and contacts (OnTriggerEnter/Exit),
//                        routines waiting a physics step
//   5  Start             Start of components enabled during the physics steps
//   6  Update
//   7  routines          those waiting a frame or seconds
//   8  AfterRoutines     tweens, animators, particles, then UI layout groups
//   9  LateUpdate        (the virtual cameras drive the camera brain here)
//  10  delayed actions   real-time ones that came due
//  11  Render            drawing
//  12  destruction       objects and components destroyed this frame, and
//                        delays that ran out
//  13  EndFrame          scene loads asked for during the frame
//
// Systems run in each phase in their SystemOrder (engine.h). Only the
// per-frame callbacks a class overrides are called: a component without
// Update costs nothing per frame.
//
// Every callback runs inside the engine's failure boundary: an exception
// (such as a MissingReferenceError) ends that one callback with an error line
// naming the component and its object; the frame goes on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

namespace rs {

class GameObject;
class Transform;
class Collider;
struct TypeInfo;

struct PointerEventData {
    Vec2 position{0, 0};  // screen pixels, origin bottom-left
    int button = 0;       // 0 primary, 1 secondary
    int pointerId = 0;
};

enum CallbackBits : uint32_t {
    kCbUpdate = 1u << 0,
    kCbLateUpdate = 1u << 1,
    kCbFixedUpdate = 1u << 2,
    kCbPointer = 1u << 3,  // overrides OnPointerDown or OnPointerUp
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    // Registered type name ("Enemy"); empty for unregistered types.
    const std::string& typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Timed routines owned by this component. Starting runs the routine at
    // once up to its first wait. They stop when the object is deactivated or
    // destroyed and on StopAllCoroutines(); disabling the component alone
    // leaves them running. Safe to call from inside one of its own routines.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();
    int runningRoutines() const { return routineCount_; }
    // CallbackBits of the callbacks this component's class overrides.
    uint32_t callbackMask() const { return callbacks_; }
    bool handlesPointer() const { return (callbacks_ & kCbPointer) != 0; }

    // Lifecycle (see the file comment).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}

    // "Enemy on 'Level/Packs/Pack1/Enemy1'" for messages.
    std::string Describe() const;

private:
    friend class GameObject;
    friend class Scene;
    friend class RoutineScheduler;
    friend class Lifecycle;
    template <class T>
    friend struct ComponentFactory;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t callbacks_ = 0;  // CallbackBits the class overrides
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool liveEnabled_ = false;  // OnEnable delivered and not yet OnDisable
    bool startQueued_ = false;
    bool destroying_ = false;   // its end is being delivered
    int16_t enabledSet_ = 0;    // EnabledSetIdOf its class (0: none)
    int32_t listSlot_[3] = {-1, -1, -1};
    int routineCount_ = 0;
};

// Which per-frame callbacks a component class overrides, found at compile
// time from the type of &T::Update and friends.
template <class T>
constexpr uint32_t CallbackMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCbUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCbLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCbFixedUpdate;
    using PointerFn = void (Component::*)(const PointerEventData&);
    if constexpr (!std::is_same_v<decltype(&T::OnPointerDown), PointerFn> ||
                  !std::is_same_v<decltype(&T::OnPointerUp), PointerFn>)
        m |= kCbPointer;
    return m;
}

}  // namespace rs
