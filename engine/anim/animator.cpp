// engine/anim/animator.cpp
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

namespace rs {

namespace {
// Frame times summed in floats fall just short of a round length (10 x 0.02
// is 0.19999); ends are taken within this many seconds.
constexpr float kEndTolerance = 1e-5f;
}  // namespace

// Plays a controller's states on a transform by laying procedural offsets over the pose it already
// has. Play, the cross fades and the triggers pick states; current_, next_ and the fade fields
// hold what is playing. AnimationSystem calls Tick once per frame, which advances the clocks,
// blends a pose and has ApplyPose replace the last offset with the new one. State indexes belong
// to bound_, so lookups go through Bind first, which starts over when the controller or its
// version has changed. OnEnable joins the system's list; OnDisable and the destructor leave it.
RS_COMPONENT(Animator, "Animator") {
    t.field("controller", &Animator::controller)
        .field("model", &Animator::model)
        .field("speed", &Animator::speed);
}

// Takes the bare name or the name behind the layer prefix: "Base Layer.Idle" matches "Idle". An
// info without a state has an empty name and matches nothing, not even an empty string.
bool AnimatorStateInfo::IsName(std::string_view n) const {
    if (name.empty()) return false;
    if (n == name) return true;
    constexpr std::string_view kLayer = "Base Layer.";
    return n.size() == kLayer.size() + name.size() && n.substr(0, kLayer.size()) == kLayer &&
           n.substr(kLayer.size()) == name;
}

void Animator::SetRuntimeAnimatorController(AssetRef<AnimatorController> c) {
    controller = std::move(c);
    Bind();
}

// Restarts only when the controller or its version differs from what was bound, so calling it
// before every lookup does not disturb playback. False means there are no states to index.
bool Animator::Bind() {
    if (controller && !controller->prepared()) controller->Prepare();
    if (bound_ != controller.get() || (controller && boundVersion_ != controller->version())) Restart();
    return bound_ && !bound_->states.empty();
}

void Animator::Restart() {
    // Must come first: it needs the old target and offsets, which the new binding replaces.
    RemoveMotion();
    bound_ = controller.get();
    boundVersion_ = controller ? controller->version() : 0;
    current_ = {};
    next_ = {};
    fading_ = false;
    frozenSource_ = false;
    pendingTriggers_.clear();
    resolvedModel_ = nullptr;
    if (!bound_) return;
    // QueueTrigger holds a trigger at most once, so this capacity suffices and queueing does not
    // allocate during play.
    pendingTriggers_.reserve(bound_->triggers.size());
    current_.state = bound_->defaultStateIndex();
    if (!bound_->model.empty()) {
        resolvedModel_ = transform().Find(bound_->model);
        if (!resolvedModel_)
            Log::Warning(Describe() + ": no model \"" + bound_->model +
                         "\" under the object; its states move nothing");
    } else {
        resolvedModel_ = &transform();
    }
}

// The component's own model wins over the one the controller names. The result can be null, and
// ApplyPose then moves nothing.
Transform* Animator::motionTarget() const {
    if (Transform* m = model.get()) return m;
    return resolvedModel_.get();
}

// Gives -1 after a warning when the state can't be found, and callers then leave playback as it
// is. The what text names the call in the log.
int Animator::Resolve(std::string_view name, const char* what) {
    if (!Bind()) {
        Log::Warning(Describe() + ": " + what + " \"" + std::string(name) +
                     "\" with no animation controller states");
        return -1;
    }
    int i = bound_->FindState(name);
    if (i < 0)
        Log::Warning(Describe() + ": " + what + ": no state \"" + std::string(name) +
                     "\" in animation controller \"" + bound_->assetName() + "\"");
    return i;
}

int Animator::ResolveHash(int hash, const char* what) {
    if (!Bind()) {
        Log::Warning(Describe() + ": " + what + " state hash " + std::to_string(hash) +
                     " with no animation controller states");
        return -1;
    }
    int i = bound_->FindStateByHash(hash);
    if (i < 0)
        Log::Warning(Describe() + ": " + what + ": no state with hash " + std::to_string(hash) +
                     " in animation controller \"" + bound_->assetName() + "\"");
    return i;
}

void Animator::Play(std::string_view stateName, int, float normalizedTime) {
    if (int s = Resolve(stateName, "Play"); s >= 0) PlayIndex(s, normalizedTime);
}

void Animator::Play(int stateNameHash, int, float normalizedTime) {
    if (int s = ResolveHash(stateNameHash, "Play"); s >= 0) PlayIndex(s, normalizedTime);
}

void Animator::PlayIndex(int state, float normalizedTime) {
    // Without a time, playing the current state again does not rewind it, so a call repeated every
    // frame is harmless. An explicit 0 does restart it.
    if (normalizedTime == kNoTime && current_.state == state) {
        fading_ = false;  // stays in the state, where it is
        frozenSource_ = false;
        return;
    }
    float start =
        normalizedTime == kNoTime ? 0 : std::max(normalizedTime, 0.0f) * bound_->states[size_t(state)].length;
    // Times are kept in seconds: a normalized time of 0.5 in a 2 s state starts at 1 s.
    current_ = {state, start};
    fading_ = false;
    frozenSource_ = false;
}

// The duration is a share of the current state's length, the offset a share of the target's. From
// a 2 s state to a 4 s one, duration 0.25 and offset 0.5 give a 0.5 s fade that enters the target
// at 2 s.
void Animator::CrossFade(std::string_view stateName, float duration, int, float offset,
                         float transitionTime) {
    int s = Resolve(stateName, "CrossFade");
    if (s < 0) return;
    float base = current_.state >= 0 ? bound_->states[size_t(current_.state)].length
                                     : bound_->states[size_t(s)].length;
    // kNoTime passes through unscaled because FadeIndex compares against it exactly.
    float off = offset == kNoTime ? kNoTime : offset * bound_->states[size_t(s)].length;
    FadeIndex(s, duration * base, off, transitionTime);
}

void Animator::CrossFade(int hash, float duration, int, float offset, float transitionTime) {
    int s = ResolveHash(hash, "CrossFade");
    if (s < 0) return;
    float base = current_.state >= 0 ? bound_->states[size_t(current_.state)].length
                                     : bound_->states[size_t(s)].length;
    float off = offset == kNoTime ? kNoTime : offset * bound_->states[size_t(s)].length;
    FadeIndex(s, duration * base, off, transitionTime);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int, float offset,
                                    float transitionTime) {
    if (int s = Resolve(stateName, "CrossFadeInFixedTime"); s >= 0)
        FadeIndex(s, seconds, offset, transitionTime);
}

void Animator::CrossFadeInFixedTime(int hash, float seconds, int, float offset, float transitionTime) {
    if (int s = ResolveHash(hash, "CrossFadeInFixedTime"); s >= 0)
        FadeIndex(s, seconds, offset, transitionTime);
}

// All fades end up here, with times in seconds. An explicit offset restarts the target even if it
// is already playing, while kNoTime leaves a target already reached or under way alone.
void Animator::FadeIndex(int state, float seconds, float timeOffset, float transitionTime) {
    if (timeOffset == kNoTime) {
        // Already there or on the way: nothing to do.
        if (fading_ ? next_.state == state : current_.state == state) return;
        timeOffset = 0;
    }
    timeOffset = std::max(timeOffset, 0.0f);
    // Without a duration the state changes at once, dropping any fade under way.
    if (seconds <= 0) {
        current_ = {state, timeOffset};
        fading_ = false;
        frozenSource_ = false;
        return;
    }
    if (fading_) {
        // Interrupted: the new fade starts from the pose of this moment, and
        // the state being faded to becomes the current one.
        frozen_ = CurrentPose();
        frozenSource_ = true;
        // Only now may current_ be overwritten, since the pose captured above was blended from
        // both states.
        current_ = next_;
    } else {
        frozenSource_ = false;
    }
    next_ = {state, timeOffset};
    fading_ = true;
    fadeDuration_ = seconds;
    // A transition time of 0.5 on a 0.4 s fade starts 0.2 s in, already half blended.
    fadeElapsed_ = std::clamp(transitionTime, 0.0f, 1.0f) * seconds;
}

// The trigger only waits here; the next Tick acts on it, so ResetTrigger can still take it back.
// Unknown names are ignored without a warning.
void Animator::SetTrigger(std::string_view name) {
    if (!Bind()) return;
    if (int t = bound_->FindTrigger(name); t >= 0) QueueTrigger(t);
}

void Animator::SetTrigger(int hash) {
    if (!Bind()) return;
    if (int t = bound_->FindTriggerByHash(hash); t >= 0) QueueTrigger(t);
}

void Animator::ResetTrigger(std::string_view name) {
    if (!Bind()) return;
    if (int t = bound_->FindTrigger(name); t >= 0) UnqueueTrigger(t);
}

void Animator::ResetTrigger(int hash) {
    if (!Bind()) return;
    if (int t = bound_->FindTriggerByHash(hash); t >= 0) UnqueueTrigger(t);
}

void Animator::QueueTrigger(int trigger) {
    if (std::find(pendingTriggers_.begin(), pendingTriggers_.end(), trigger) == pendingTriggers_.end())
        pendingTriggers_.push_back(trigger);
}

void Animator::UnqueueTrigger(int trigger) {
    auto it = std::find(pendingTriggers_.begin(), pendingTriggers_.end(), trigger);
    if (it != pendingTriggers_.end()) pendingTriggers_.erase(it);
}

// Values are stored by hash and added on first use. Restart leaves them alone, so they outlive a
// change of controller.
void Animator::SetParam(int hash, float v) {
    for (Param& p : params_)
        if (p.hash == hash) {
            p.value = v;
            return;
        }
    params_.push_back({hash, v});
}

float Animator::GetParam(int hash) const {
    for (const Param& p : params_)
        if (p.hash == hash) return p.value;
    return 0;
}

AnimatorStateInfo Animator::Info(const Playing& p) const {
    AnimatorStateInfo info;
    if (!bound_ || p.state < 0) return info;
    const AnimatorState& s = bound_->states[size_t(p.state)];
    info.name = s.name;
    info.shortNameHash = bound_->stateHash(p.state);
    info.fullPathHash = bound_->stateFullPathHash(p.state);
    info.length = s.length;
    // Not wrapped for loops: 3 s into a 2 s state reads 1.5. A state without length reads 0.
    info.normalizedTime = s.length > 0 ? p.time / s.length : 0;
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    if (!EnsureBound()) return {};
    return Info(current_);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int) const {
    if (!EnsureBound() || !fading_) return {};
    return Info(next_);
}

bool Animator::IsInTransition(int) const { return EnsureBound() && fading_; }

std::span<const AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int) const {
    if (!EnsureBound()) return {};
    return bound_->clipInfos(current_.state);
}

std::span<const AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int) const {
    if (!EnsureBound() || !fading_) return {};
    return bound_->clipInfos(next_.state);
}

bool Animator::HasState(int, int stateHash) const {
    return EnsureBound() && bound_->FindStateByHash(stateHash) >= 0;
}

// The order matters: triggers start their fades first, so those already advance in this step, then
// clocks, then ends, and the pose last so it shows the outcome of all three.
void Animator::Tick(float dt) {
    if (!Bind()) return;
    float step = dt * speed;
    for (int t : pendingTriggers_) {
        int s = bound_->triggerStateIndex(t);
        // Triggers act in the order they were set, each interrupting the one before, so the last
        // one with a target state decides where the fade goes.
        if (s >= 0) FadeIndex(s, bound_->triggers[size_t(t)].transition, 0, 0);
    }
    pendingTriggers_.clear();

    if (current_.state >= 0) current_.time += step * bound_->states[size_t(current_.state)].speed;
    if (fading_) {
        next_.time += step * bound_->states[size_t(next_.state)].speed;
        // The fade runs at the animator's speed but not at either state's own speed.
        fadeElapsed_ += step;
        if (fadeElapsed_ >= fadeDuration_ - kEndTolerance) {
            current_ = next_;
            fading_ = false;
            frozenSource_ = false;
        }
    }
    // Also reached in the step that ends a fade, so a state that ran out while fading in moves on
    // at once.
    if (!fading_ && current_.state >= 0) {
        const AnimatorState& s = bound_->states[size_t(current_.state)];
        int n = bound_->nextStateIndex(current_.state);
        // This fade starts after the clocks moved, so the next state begins at exactly 0 and any
        // time past the end is dropped.
        if (!s.loop && n >= 0 && current_.time >= s.length - kEndTolerance)
            FadeIndex(n, bound_->exitTransition, 0, 0);
    }
    ApplyPose(CurrentPose());
}

// Computes a state's offset from rest, not a full pose. No state or no motion gives the default
// pose, which changes nothing.
Animator::Pose Animator::Evaluate(const Playing& p) const {
    Pose pose;
    if (!bound_ || p.state < 0) return pose;
    const AnimatorState& s = bound_->states[size_t(p.state)];
    if (s.motion == ProceduralMotion::None) return pose;
    // The floor keeps a state of zero length from dividing by zero.
    float length = std::max(s.length, 1e-4f);
    // At 5 s in a 2 s state this is 2.5, which makes progress 0.5 when looping and 1 when not.
    float cycles = std::max(p.time, 0.0f) / length;
    // Progress through the state: repeating when it loops, held at 1 otherwise.
    float progress = s.loop ? cycles - std::floor(cycles) : std::min(cycles, 1.0f);
    float wave = 2 * kPi * progress;
    float a = s.amplitude;
    switch (s.motion) {
        case ProceduralMotion::None:
            break;
        case ProceduralMotion::Sway:
            // The amplitude is the peak angle itself here, whereas Recoil and Fall take it as a
            // share of 90 degrees.
            pose.rotation = Euler(0, 0, a * std::sin(wave));
            break;
        case ProceduralMotion::Bob:
            // Rises from 0 to the amplitude at half way and returns, so it never dips below the
            // rest height for a positive amplitude.
            pose.position.y = a * (0.5f - 0.5f * std::cos(wave));
            break;
        case ProceduralMotion::Recoil: {
            // A fast kick in the first fifth, a slow return over the rest.
            float k = progress < 0.2f ? progress / 0.2f : (1 - progress) / 0.8f;
            // k is 0.5 at progress 0.1, 1 at 0.2 and back to 0.5 at 0.6, so position and pitch
            // peak together.
            pose.position.z = -a * k;
            pose.rotation = Euler(-90 * a * k, 0, 0);  // negative pitch lifts the forward axis
            break;
        }
        case ProceduralMotion::Fall:
            // Squared progress speeds up the fall: amplitude 1 gives 22.5 degrees at half way and
            // 90 at the end.
            pose.rotation = Euler(90 * a * progress * progress, 0, 0);
            break;
        case ProceduralMotion::ScalePulse: {
            // Scales must stay above 0 because ApplyPose and RemoveMotion divide by the one
            // applied last.
            float f = std::max(1 + a * std::sin(kPi * progress), 1e-3f);
            pose.scale = {f, f, f};
            break;
        }
        case ProceduralMotion::PopIn: {
            float rest = (1 - progress) * (1 - progress);  // eases out
            // With amplitude 1 the scale goes from 0.001 through 0.75 at half way to 1.
            float f = std::max(1 - a * rest, 1e-3f);
            pose.scale = {f, f, f};
            break;
        }
        case ProceduralMotion::PopOut: {
            float f = std::max(1 - a * progress * progress, 1e-3f);  // eases in
            pose.scale = {f, f, f};
            break;
        }
    }
    return pose;
}

Animator::Pose Animator::CurrentPose() const {
    if (!bound_ || current_.state < 0) return {};
    // After an interruption the blend starts from the captured pose, even though current_ keeps
    // its clock running.
    Pose from = (fading_ && frozenSource_) ? frozen_ : Evaluate(current_);
    if (!fading_) return from;
    Pose to = Evaluate(next_);
    // 0.1 s into a 0.4 s fade gives the target a weight of 0.25.
    float w = fadeDuration_ > 0 ? std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f) : 1;
    return {Lerp(from.position, to.position, w), Slerp(from.rotation, to.rotation, w),
            Lerp(from.scale, to.scale, w)};
}

// Swaps the previous offset for the new one instead of setting the pose outright, so moves that
// other code makes to the transform between frames are kept.
void Animator::ApplyPose(const Pose& pose) {
    Transform* t = motionTarget();
    if (appliedTo_.get() != t) {
        RemoveMotion();
        appliedTo_ = t;
    }
    // An unchanged pose writes nothing, which leaves the transform alone while a state holds
    // still.
    if (!t || pose == applied_) return;
    // The model's own rotation without this animator's part: offsets follow
    // the model's axes.
    Quat base = t->localRotation() * Inverse(applied_.rotation);
    // Turns the offset into the parent's space. The turned vector is stored, so the next call
    // subtracts exactly what was added even if the model has rotated since.
    Vec3 delta = base * pose.position;
    // A local y of 2.1 with 0.1 applied and 0.3 wanted becomes 2.3.
    t->SetLocalPosition(t->localPosition() - appliedDelta_ + delta);
    t->SetLocalRotation(base * pose.rotation);
    t->SetLocalScale(t->localScale() / applied_.scale * pose.scale);
    applied_ = pose;
    appliedDelta_ = delta;
}

// Gives the transform back its pose without the offsets. If the target no longer exists, only the
// records are reset.
void Animator::RemoveMotion() {
    if (Transform* t = appliedTo_.get(); t && !(applied_ == Pose{})) {
        t->SetLocalPosition(t->localPosition() - appliedDelta_);
        t->SetLocalRotation(t->localRotation() * Inverse(applied_.rotation));
        t->SetLocalScale(t->localScale() / applied_.scale);
    }
    applied_ = {};
    appliedDelta_ = {0, 0, 0};
    appliedTo_ = nullptr;
}

void Animator::OnEnable() {
    // Every enable starts over in the default state.
    bound_ = nullptr;
    Bind();
    if (!system_) {
        system_ = &Engine::Get().System<AnimationSystem>();
        system_->animators_.Add(*this);
    }
}

void Animator::OnDisable() {
    RemoveMotion();
    Leave();
}

Animator::~Animator() { Leave(); }

void Animator::Leave() {
    if (!system_) return;
    system_->animators_.Remove(*this);
    system_ = nullptr;
}

void AnimationSystem::AfterRoutines() {
    float dt = Time::deltaTime();
    animators_.Walk([dt](Animator& a) { Engine::Guard("animation", &a, [&a, dt] { a.Tick(dt); }); });
}

void AnimationSystem::Shutdown() {
    for (Animator* a : animators_.items())
        if (a) a->system_ = nullptr;
    animators_.Clear();
}

}  // namespace rs
