// engine/tween/tween.h
// Tweens: a value moved from where it is to a target over a duration with an
// easing curve, in game time (time scale slows them), after the frame's
// routines. Tweens are not owned by any component's routines: stopping a
// component's routines leaves them running.
//
//   Tween::Move(transform, {0, 1, 5}, 0.4f).SetEase(Ease::InOutSine).OnComplete([] { ... });
//   Sequence walk = Sequence::Create();
//   walk.Append(Tween::Move(t, a, 2)).AppendInterval(0.5f).AppendCallback(fn).OnComplete(done);
//   walk.Kill();                       // stops where it is; no completion callback
//
// Rules:
// - A tween reads its start value when it starts (its first update after the
//   delay, or, in a sequence, when the sequence reaches it), so tweens queued
//   one after another chain from each other's end values.
// - A finished tween lands exactly on its end value, then runs OnComplete.
// - Rotations turn along the shortest path (yaw 350 to 10 turns 20 degrees).
// - A tween whose target transform (or linked object, SetLink) is destroyed
//   ends quietly: no completion callback, no log line. A sequence ends the
//   same way when the target of one of its tweens is destroyed.
// - A tween made during a frame first moves in the next frame, so it never
//   runs ahead of the game clock.
// - Callbacks run inside the engine's failure boundary: a failing callback
//   logs one error line and the tweens go on.
// - Handles are small values; a handle of a finished or killed tween reads
//   inactive and its calls do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

namespace rs {

class Sequence;
class TweenSystem;

// Identity of a running tween or sequence: a slot and a serial number unique
// in the process, so a handle never matches a later tween in the same slot.
struct TweenId {
    uint32_t slot = 0;
    uint64_t serial = 0;  // 0: no tween
};

// What a tween and a sequence handle share: the options either takes, and
// asking after or stopping what the handle names. Each option returns the
// handle itself, so calls chain.
template <class Self>
class TweenHandle {
public:
    // Seconds of game time before it starts (a tween in a sequence: counted
    // from where it is appended; set it before appending).
    Self& SetDelay(float seconds);
    // Runs once when it finishes (or is killed with complete = true).
    Self& OnComplete(std::function<void()> fn);
    // Ends it quietly when `o` is destroyed.
    Self& SetLink(const Object& o);

    // Running, waiting for its delay, or (a tween) held by a running sequence.
    bool IsActive() const;
    // Stops it where it is. With complete = true a tween lands on its end
    // value and runs OnComplete first (unless its target is gone), and a
    // tween in a sequence is skipped by the sequence from then on; a
    // sequence runs the rest of its timeline at once, in order (tweens land
    // on their end values, callbacks run), then OnComplete. Without, a
    // sequence runs neither.
    void Kill(bool complete = false);
    TweenId id() const { return id_; }

protected:
    TweenHandle() = default;
    explicit TweenHandle(TweenId id) : id_(id) {}
    TweenId id_;
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;  // an empty, inactive handle

    // World position of t.
    static Tween Move(Transform& t, const Vec3& to, float duration);
    // Local position of t.
    static Tween LocalMove(Transform& t, const Vec3& to, float duration);
    // World rotation of t, along the shortest path (Euler degrees or a quaternion).
    static Tween Rotate(Transform& t, const Vec3& eulerTo, float duration);
    static Tween Rotate(Transform& t, const Quat& to, float duration);
    // Local rotation of t, along the shortest path.
    static Tween LocalRotate(Transform& t, const Vec3& eulerTo, float duration);
    static Tween LocalRotate(Transform& t, const Quat& to, float duration);
    // Local scale of t.
    static Tween Scale(Transform& t, const Vec3& to, float duration);
    static Tween Scale(Transform& t, float uniformTo, float duration);
    // Any value read and written through functions. Link the tween to the
    // object the functions touch (SetLink) so it ends quietly with it.
    static Tween Float(std::function<float()> get, std::function<void(float)> set, float to, float duration);
    static Tween Vector(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
                        float duration);
    static Tween Tint(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to,
                      float duration);
    // Only the alpha of a colour; the other channels stay as the setter finds them.
    static Tween Fade(std::function<Color()> get, std::function<void(const Color&)> set, float alphaTo,
                      float duration);

    Tween& SetEase(Ease ease);
    // The duration in seconds of game time (0 for an inactive handle).
    float duration() const;

private:
    friend class TweenSystem;
    explicit Tween(TweenId id) : TweenHandle(id) {}
};

// Tweens, intervals and callbacks on one timeline. Build it in the frame it
// is created: once it has started running, its timeline is fixed.
class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;  // an empty, inactive handle
    static Sequence Create();

    // At the end of the timeline. The tween is taken over by the sequence.
    Sequence& Append(Tween t);
    // Together with the last appended tween (same start).
    Sequence& Join(Tween t);
    // At `seconds` from the sequence's start.
    Sequence& Insert(float seconds, Tween t);
    // A pause of `seconds` at the end of the timeline.
    Sequence& AppendInterval(float seconds);
    // A call at the end of the timeline.
    Sequence& AppendCallback(std::function<void()> fn);
    // Length of the timeline in seconds of game time.
    float duration() const;

private:
    friend class TweenSystem;
    explicit Sequence(TweenId id) : TweenHandle(id) {}
};

extern template class TweenHandle<Tween>;
extern template class TweenHandle<Sequence>;

// Runs every tween after the frame's routines (frame phase 6). Found with
// Engine::Get().System<TweenSystem>(), made on first use.
class TweenSystem : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;
    const char* name() const override { return "tweens"; }
    SystemOrder order() const override { return SystemOrder::Tweens; }
    void AfterRoutines() override;
    void Shutdown() override;

    // Ends every tween and sequence quietly.
    void KillAll();
    // Running tweens and sequences, those inside sequences included.
    int activeCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace rs
