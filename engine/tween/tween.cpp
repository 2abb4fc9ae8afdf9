// engine/tween/tween.cpp
// The tween store. Tweens and sequences live in slots of a deque, whose
// elements keep their addresses when it grows, so a callback may start new
// tweens while the store is walked. Slots are reused through a free list;
// a slot released while callbacks may still be running (inside the frame's
// walk or a Kill) is recycled only when the outermost of those ends, so no
// callback is ever destroyed while it runs. The frame's walk allocates
// nothing.
#include "engine/tween/tween.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <vector>

#include "engine/core/log.h"

namespace rs {

namespace {

// Animates values over time, alone or on a sequence's timeline. A maker such as Tween::Move takes
// a slot through Create and fills in target and end value; the handle holds only slot number and
// serial, and later calls look the slot up again. Once a frame AfterRoutines walks the top-level
// entries: StepTween goes on to Progress, Apply and Finish, and StepSequence runs a sorted
// timeline that drives its tweens through the same functions. Whatever ends goes through Release,
// which puts off recycling while a Busy guard is held.
uint64_t g_nextSerial = 0;

// Seconds. Frame times are floats; their sum may fall a hair short of a
// duration the frames cover exactly, and that must still finish the tween.
constexpr double kEndEpsilon = 1e-6;

enum class Kind : uint8_t { Position, LocalPosition, Rotation, LocalRotation, LocalScale, Custom, Sequence };
// Live: running or waiting. Completing: a sequence running the rest of its
// timeline inside Kill(true). Dead: finished or killed, slot not yet free.
enum class State : uint8_t { Free, Live, Completing, Dead };

}  // namespace

struct TweenSystem::Impl {
    // One step of a timeline, due `start` seconds after the sequence's own delay has passed.
    struct Entry {
        TweenId tween;  // serial 0: a callback
        double start = 0;
        std::function<void()> callback;
        bool done = false;
    };

    // Record of one tween or sequence, told apart by kind. Moves and scales use target with from
    // and to, rotations target with fromQ and toQ, custom tweens get and set with from and to.
    // Slots are reused without being constructed again, so a field added here must also be reset
    // in Clear.
    struct Slot {
        uint64_t serial = 0;
        State state = State::Free;
        // Set by the first Release, so a second one before the flush cannot put the slot on the
        // free list twice.
        bool released = false;
        Kind kind = Kind::Custom;
        Ref<Transform> target;
        RefBase link;
        bool hasLink = false;
        std::function<Vec4()> get;
        std::function<void(const Vec4&)> set;
        Vec4 from{0.0f}, to{0.0f};
        Quat fromQ{1, 0, 0, 0}, toQ{1, 0, 0, 0};
        float duration = 0;
        float delay = 0;
        double elapsed = 0;
        Ease ease = Ease::OutQuad;
        bool started = false;  // start value read
        bool nested = false;   // held by a sequence
        long createdFrame = 0;
        std::function<void()> onComplete;
        // Sequences: the timeline, sorted by start.
        std::vector<Entry> entries;
        // End of the timeline in seconds, without the sequence's own delay. Intervals count, so it
        // can lie past the end of the last tween.
        double length = 0;
        double lastStart = 0;  // start of the last appended tween, for Join
        bool running = false;  // the timeline is fixed once it runs
    };

    // Keeps released slots from being recycled while callbacks may run.
    struct Busy {
        explicit Busy(Impl& m) : m(m) { ++m.busy; }
        // Guards nest: a Kill from a callback of the frame's walk raises busy to 2 and lowers it
        // to 1 again, and the flush waits for the walk's own guard.
        ~Busy() {
            if (--m.busy == 0) m.Flush();
        }
        Impl& m;
    };

    std::deque<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> deferred;
    std::vector<TweenId> roots;  // top-level tweens and sequences, in creation order
    int busy = 0;

    Impl() {
        deferred.reserve(64);
        freeSlots.reserve(64);
        roots.reserve(64);
    }

    // Finds a slot whatever its state. A stale handle fails on the serial, since a cleared slot
    // has serial 0 and a reused one has a new number.
    Slot* Find(TweenId id) {
        if (id.serial == 0 || id.slot >= slots.size()) return nullptr;
        Slot& s = slots[id.slot];
        return s.serial == id.serial ? &s : nullptr;
    }
    // Also turns away dead slots, which keep their serial until they are recycled.
    Slot* FindLive(TweenId id) {
        Slot* s = Find(id);
        return s && (s->state == State::Live || s->state == State::Completing) ? s : nullptr;
    }
    static bool Alive(const Slot& s) { return s.state == State::Live || s.state == State::Completing; }

    // Takes the most recently freed slot or adds one, and enters the id in roots. A tween meant
    // for a sequence starts out as a root too; once TakeOver marks it nested, the walk passes over
    // it and then drops it from roots.
    TweenId Create(Kind kind, float duration) {
        uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.emplace_back();
        }
        Slot& s = slots[index];
        // Counted up before use, so the first serial is 1 and 0 stays free to mean no tween. The
        // counter is shared by the whole process and does not restart with a new system.
        s.serial = ++g_nextSerial;
        s.state = State::Live;
        s.kind = kind;
        s.duration = std::max(0.0f, duration);
        s.createdFrame = Engine::Get().time().frameCount;
        TweenId id{index, s.serial};
        roots.push_back(id);
        return id;
    }

    // Brings a slot back to its defaults. Dropping the callables here also destroys what they
    // captured, which is why it must not happen while one of them is running.
    static void Clear(Slot& s) {
        s.serial = 0;
        s.state = State::Free;
        s.released = false;
        s.kind = Kind::Custom;
        s.target.Reset();
        s.link.Reset();
        s.hasLink = false;
        s.get = nullptr;
        s.set = nullptr;
        s.from = s.to = Vec4(0.0f);
        s.fromQ = s.toQ = QuatIdentity();
        s.duration = s.delay = 0;
        s.elapsed = 0;
        s.ease = Ease::OutQuad;
        s.started = s.nested = s.running = false;
        s.createdFrame = 0;
        s.onComplete = nullptr;
        s.entries.clear();  // keeps its capacity for the next sequence
        s.length = s.lastStart = 0;
    }

    void Flush() {
        for (uint32_t index : deferred) {
            Clear(slots[index]);
            freeSlots.push_back(index);
        }
        deferred.clear();
    }

    // Frees the slot (and a sequence's tweens). Callers have set the state.
    void Release(uint32_t index) {
        Slot& s = slots[index];
        if (s.released) return;
        s.released = true;
        s.state = State::Dead;
        if (s.kind == Kind::Sequence) {
            for (Entry& e : s.entries) {
                if (e.tween.serial == 0) continue;
                // A tween that finished in an earlier frame may have lost its slot to another one.
                // The serial check then gives null, and the new owner is left alone.
                if (Slot* c = Find(e.tween)) {
                    c->state = State::Dead;
                    Release(e.tween.slot);
                }
            }
        }
        if (busy > 0) {
            deferred.push_back(index);
        } else {
            Clear(s);
            freeSlots.push_back(index);
        }
    }

    // Ends a tween or sequence where it stands, with no end value and no OnComplete: the way out
    // for plain kills, lost targets and failed getters or setters.
    void EndQuietly(uint32_t index) {
        slots[index].state = State::Dead;
        Release(index);
    }

    static bool TargetAlive(const Slot& s) {
        // A link whose object is gone and a link never set both read as null; hasLink tells them
        // apart.
        if (s.hasLink && !s.link.object()) return false;
        switch (s.kind) {
            case Kind::Position:
            case Kind::LocalPosition:
            case Kind::Rotation:
            case Kind::LocalRotation:
            case Kind::LocalScale: return s.target.get() != nullptr;
            default: return true;
        }
    }

    // A sequence lives while its link and the targets of its unfinished
    // tweens do.
    bool SequenceAlive(Slot& q) {
        if (q.hasLink && !q.link.object()) return false;
        for (const Entry& e : q.entries) {
            // Finished steps are passed over, so an object may be destroyed once its own tween is
            // done without ending the rest of the sequence.
            if (e.done || e.tween.serial == 0) continue;
            if (Slot* c = FindLive(e.tween); c && !TargetAlive(*c)) return false;
        }
        return true;
    }

    // Picks the component that a failure report is tied to: the target, else the linked object,
    // else the first target found among a sequence's tweens. Null when there is none, or when the
    // linked object is not a component.
    const Component* Context(const Slot& s) {
        if (Transform* t = s.target.get()) return t;
        if (s.hasLink)
            if (Object* o = s.link.object()) return dynamic_cast<const Component*>(o);
        if (s.kind == Kind::Sequence)
            for (const Entry& e : s.entries)
                if (Slot* c = Find(e.tween))
                    if (Transform* t = c->target.get()) return t;
        return nullptr;
    }

    // Reads the start value. False when a getter failed (reported).
    bool Capture(Slot& s) {
        // Null for custom tweens, which do not use it. For the transform kinds the callers have
        // checked TargetAlive just before, so the cases below need no test.
        Transform* t = s.target.get();
        switch (s.kind) {
            case Kind::Position: s.from = Vec4(t->position(), 0); break;
            case Kind::LocalPosition: s.from = Vec4(t->localPosition(), 0); break;
            case Kind::Rotation: s.fromQ = t->rotation(); break;
            case Kind::LocalRotation: s.fromQ = t->localRotation(); break;
            case Kind::LocalScale: s.from = Vec4(t->localScale(), 0); break;
            case Kind::Custom:
                try {
                    s.from = s.get();
                } catch (const std::exception& e) {
                    Engine::ReportFailure("tween", Context(s), e);
                    return false;
                }
                break;
            case Kind::Sequence: break;
        }
        s.started = true;
        return true;
    }

    // Writes the value at eased progress k, or the exact end value. False
    // when a setter failed (reported).
    bool Apply(Slot& s, float k, bool end) {
        Transform* t = s.target.get();
        // The end is written from `to` itself, so rounding in the interpolation cannot leave the
        // value a little off. No start value is needed for it, which lets Finish land a tween that
        // never started.
        Vec4 v = end ? s.to : s.from + (s.to - s.from) * k;
        switch (s.kind) {
            case Kind::Position: t->SetPosition(Vec3(v)); break;
            case Kind::LocalPosition: t->SetLocalPosition(Vec3(v)); break;
            case Kind::Rotation: t->SetRotation(end ? s.toQ : Slerp(s.fromQ, s.toQ, k)); break;
            case Kind::LocalRotation: t->SetLocalRotation(end ? s.toQ : Slerp(s.fromQ, s.toQ, k)); break;
            case Kind::LocalScale: t->SetLocalScale(Vec3(v)); break;
            case Kind::Custom:
                try {
                    s.set(v);
                } catch (const std::exception& e) {
                    Engine::ReportFailure("tween", Context(s), e);
                    return false;
                }
                break;
            case Kind::Sequence: break;
        }
        return true;
    }

    // Lands a tween on its end value, runs its OnComplete and frees it.
    void Finish(uint32_t index) {
        Slot& s = slots[index];
        // A setter that fails on the end value ends the tween without its OnComplete.
        if (s.kind != Kind::Sequence && !Apply(s, 1, true)) {
            EndQuietly(index);
            return;
        }
        // Marked dead before OnComplete runs, so inside the callback the handle is no longer
        // active and a Kill on it does nothing. The slot is released only afterwards, because the
        // callback still lives in it.
        s.state = State::Dead;
        if (s.onComplete) Engine::Guard("tween completion", Context(s), s.onComplete);
        Release(index);
    }

    // Moves a tween to `local` seconds after its start. False when it ended.
    bool Progress(uint32_t index, double local) {
        Slot& s = slots[index];
        // The start value is read at the first step after the delay, so changes made to the target
        // while the tween was waiting are taken into account.
        if (!s.started && !Capture(s)) {
            EndQuietly(index);
            return false;
        }
        // Tested ahead of the division below, so a duration of 0 ends here and never becomes a
        // divisor. With a duration of 0.5, a local time of 0.4999995 is within the tolerance and
        // finishes too.
        if (local >= s.duration - kEndEpsilon) {
            Finish(index);
            return false;
        }
        if (!Apply(s, EaseValue(s.ease, static_cast<float>(local / s.duration)), false)) {
            EndQuietly(index);
            return false;
        }
        return true;
    }

    void StepTween(uint32_t index, double dt) {
        Slot& s = slots[index];
        if (!TargetAlive(s)) {
            EndQuietly(index);
            return;
        }
        s.elapsed += dt;
        // Elapsed time includes the delay, so the part of a frame beyond it is not lost: a delay
        // of 0.1 and an elapsed time of 0.116 put the tween 0.016 seconds in.
        double local = s.elapsed - s.delay;
        if (local < 0) return;
        Progress(index, local);
    }

    // Runs the timeline up to t seconds (or to its end), in order.
    void RunTimeline(uint32_t index, double t, bool toEnd) {
        Slot& q = slots[index];
        // Closes the timeline before a callback can run. A step added from inside one would shift
        // the vector under the reference held below.
        q.running = true;
        for (size_t k = 0; k < q.entries.size(); ++k) {
            Entry& e = q.entries[k];
            if (e.done) continue;
            if (!toEnd && t + kEndEpsilon < e.start) break;  // sorted: nothing later is due
            if (e.tween.serial == 0) {
                // Marked before the call, because the callback may use Kill(true) on its own
                // sequence. The inner run then skips this step and finishes the others, and the
                // Alive check below stops the outer run.
                e.done = true;
                if (e.callback) Engine::Guard("sequence callback", Context(q), e.callback);
                if (!Alive(q)) return;
                continue;
            }
            Slot* c = FindLive(e.tween);
            if (!c) {  // killed on its own
                // Counted as done, so that one killed tween does not keep the sequence from
                // finishing.
                e.done = true;
                continue;
            }
            // Asked again here although StepSequence has checked all targets, since a callback
            // earlier in this same run may have destroyed one.
            if (!TargetAlive(*c)) {
                EndQuietly(index);
                return;
            }
            // When running to the end, t is not used and each remaining tween gets its full
            // duration. Otherwise t = 1.2 and a start of 1.0 put the tween 0.2 seconds in.
            double local = toEnd ? c->duration : t - e.start;
            if (local >= c->duration - kEndEpsilon) {
                // Set before Finish, whose OnComplete may kill the sequence with completion and so
                // enter this loop again. A tween that begins and ends within one frame comes
                // straight here, and its start value is never read.
                e.done = true;
                Finish(e.tween.slot);
                if (!Alive(q)) return;
            } else if (!Progress(e.tween.slot, local)) {
                // The local time is short of the end here, so false means that a getter or setter
                // failed, and that ends the whole sequence without its OnComplete.
                EndQuietly(index);
                return;
            }
        }
        // With every step done the sequence still waits for its length, which is how an interval
        // at the end takes effect. A sequence with no steps and length 0 falls through and
        // finishes on its first step.
        if (!toEnd && t < q.length - kEndEpsilon) return;
        for (const Entry& e : q.entries)
            if (!e.done) return;
        Finish(index);
    }

    void StepSequence(uint32_t index, double dt) {
        Slot& q = slots[index];
        if (!SequenceAlive(q)) {
            EndQuietly(index);
            return;
        }
        // Set ahead of the delay check, so the timeline is closed from the first step on, even
        // while the delay is still running.
        q.running = true;
        q.elapsed += dt;
        double t = q.elapsed - q.delay;
        if (t < 0) return;
        RunTimeline(index, t, false);
    }

    void KillTween(TweenId id, bool complete) {
        Slot* s = FindLive(id);
        if (!s) return;
        // Taken before any callback can run: the code below goes on using the slot after one
        // returns, so it must not be recycled by a kill from inside.
        Busy b(*this);
        if (s->kind == Kind::Sequence) {
            if (complete && SequenceAlive(*s)) {
                // Completing still counts as live, so the loop's Alive checks pass and callbacks
                // see the sequence as active until Finish marks it dead.
                s->state = State::Completing;
                RunTimeline(id.slot, 0, true);
            } else {
                EndQuietly(id.slot);
            }
            return;
        }
        // Completing works during the delay as well: the end value is written and OnComplete runs.
        // If the target is gone there is nothing to write to, and the tween just ends.
        if (complete && TargetAlive(*s)) Finish(id.slot);
        else EndQuietly(id.slot);
    }

    // Inserts behind steps with the same start, so steps due together run in the order they were
    // added: with starts 0, 1 and 2, a new step at 1 goes to index 2.
    void AddEntry(Slot& q, Entry e) {
        auto at = std::upper_bound(q.entries.begin(), q.entries.end(), e.start,
                                   [](double v, const Entry& x) { return v < x.start; });
        q.entries.insert(at, std::move(e));
    }

    // The sequence and tween of a building step, or null (with a warning
    // for misuse).
    bool TakeOver(Slot*& q, Slot*& c, TweenId seq, TweenId tween) {
        q = FindLive(seq);
        c = FindLive(tween);
        // A handle that is no longer live, or a first handle that is not a sequence, is turned
        // down without a warning.
        if (!q || !c || q->kind != Kind::Sequence) return false;
        if (q->running) {
            Log::Warning("Sequence: a sequence that has started running cannot take more tweens");
            return false;
        }
        // Elapsed time is tested besides started, to catch a tween that the walk has already begun
        // to count through its delay but whose start value has not been read.
        if (c->kind == Kind::Sequence || c->nested || c->started || c->elapsed > 0) {
            Log::Warning("Sequence: only a tween that has not started and is in no other sequence can be added");
            return false;
        }
        // From here on only the sequence's timeline moves the tween; the frame's walk skips it.
        c->nested = true;
        return true;
    }
};

namespace {

TweenSystem::Impl& Sys() { return Engine::Get().System<TweenSystem>().impl(); }

// Used by the handles' methods. A handle may outlive the engine, and its calls then find no system
// and do nothing.
TweenSystem::Impl* TrySys() {
    if (!Engine::Exists()) return nullptr;
    auto* s = Engine::Get().GetSystem<TweenSystem>();
    return s ? &s->impl() : nullptr;
}

using Slot = TweenSystem::Impl::Slot;

TweenId MakeTransformTween(Kind kind, Transform& t, const Vec3& to, float duration) {
    auto& m = Sys();
    TweenId id = m.Create(kind, duration);
    Slot& s = m.slots[id.slot];
    s.target = &t;
    s.to = Vec4(to, 0);
    return id;
}

TweenId MakeRotationTween(Kind kind, Transform& t, const Quat& to, float duration) {
    auto& m = Sys();
    TweenId id = m.Create(kind, duration);
    Slot& s = m.slots[id.slot];
    s.target = &t;
    // Interpolation needs unit quaternions, and toQ is also written unchanged as the end value.
    s.toQ = glm::normalize(to);
    return id;
}

// Common form of the getter and setter tweens, with four floats whatever the value is. Float,
// Vector and Tint wrap their callables to convert to and from it and leave unused components at 0.
TweenId MakeCustomTween(std::function<Vec4()> get, std::function<void(const Vec4&)> set, const Vec4& to,
                        float duration) {
    auto& m = Sys();
    TweenId id = m.Create(Kind::Custom, duration);
    Slot& s = m.slots[id.slot];
    s.get = std::move(get);
    s.set = std::move(set);
    s.to = to;
    return id;
}

}  // namespace

// ---- Tween ----

Tween Tween::Move(Transform& t, const Vec3& to, float duration) {
    return Tween(MakeTransformTween(Kind::Position, t, to, duration));
}
Tween Tween::LocalMove(Transform& t, const Vec3& to, float duration) {
    return Tween(MakeTransformTween(Kind::LocalPosition, t, to, duration));
}
Tween Tween::Rotate(Transform& t, const Vec3& eulerTo, float duration) {
    return Tween(MakeRotationTween(Kind::Rotation, t, Euler(eulerTo), duration));
}
Tween Tween::Rotate(Transform& t, const Quat& to, float duration) {
    return Tween(MakeRotationTween(Kind::Rotation, t, to, duration));
}
Tween Tween::LocalRotate(Transform& t, const Vec3& eulerTo, float duration) {
    return Tween(MakeRotationTween(Kind::LocalRotation, t, Euler(eulerTo), duration));
}
Tween Tween::LocalRotate(Transform& t, const Quat& to, float duration) {
    return Tween(MakeRotationTween(Kind::LocalRotation, t, to, duration));
}
Tween Tween::Scale(Transform& t, const Vec3& to, float duration) {
    return Tween(MakeTransformTween(Kind::LocalScale, t, to, duration));
}
Tween Tween::Scale(Transform& t, float uniformTo, float duration) {
    return Scale(t, Vec3(uniformTo), duration);
}

Tween Tween::Float(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    return Tween(MakeCustomTween([g = std::move(get)] { return Vec4(g(), 0, 0, 0); },
                                 [st = std::move(set)](const Vec4& v) { st(v.x); }, Vec4(to, 0, 0, 0), duration));
}

Tween Tween::Vector(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
                    float duration) {
    return Tween(MakeCustomTween([g = std::move(get)] { return Vec4(g(), 0); },
                                 [st = std::move(set)](const Vec4& v) { st(Vec3(v)); }, Vec4(to, 0), duration));
}

Tween Tween::Tint(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to,
                  float duration) {
    return Tween(MakeCustomTween(
        [g = std::move(get)] {
            Color c = g();
            return Vec4(c.r, c.g, c.b, c.a);
        },
        [st = std::move(set)](const Vec4& v) { st(Color(v.x, v.y, v.z, v.w)); }, Vec4(to.r, to.g, to.b, to.a),
        duration));
}

Tween Tween::Fade(std::function<Color()> get, std::function<void(const Color&)> set, float alphaTo,
                  float duration) {
    return Tween(MakeCustomTween([get] { return Vec4(get().a, 0, 0, 0); },
                                 [get, set](const Vec4& v) {
                                     // The colour is read again at each write, so only alpha is
                                     // animated and changes made elsewhere to red, green and blue
                                     // in the meantime are kept. This is why both callables hold a
                                     // copy of the getter.
                                     Color c = get();
                                     c.a = v.x;
                                     set(c);
                                 },
                                 Vec4(alphaTo, 0, 0, 0), duration));
}

// Settings shared by tween and sequence handles: both are slots of the
// tween system, told apart only by their kind.
static void SetDelayOf(TweenId id, float seconds) {
    // For a tween already placed in a sequence this changes nothing in the timeline, because its
    // delay was added to the step's start when it was placed.
    if (auto* m = TrySys())
        if (Slot* s = m->FindLive(id)) s->delay = std::max(0.0f, seconds);
}

static void OnCompleteOf(TweenId id, std::function<void()> fn) {
    if (auto* m = TrySys())
        if (Slot* s = m->FindLive(id)) s->onComplete = std::move(fn);
}

static void SetLinkOf(TweenId id, const Object& o) {
    if (auto* m = TrySys())
        if (Slot* s = m->FindLive(id)) {
            s->link.Reset(const_cast<Object*>(&o));
            s->hasLink = true;
        }
}

static bool IsActiveOf(TweenId id) {
    auto* m = TrySys();
    // Also true while a tween waits out its delay or is held by a sequence that has not reached
    // it.
    return m && m->FindLive(id) != nullptr;
}

static void KillOf(TweenId id, bool complete) {
    if (auto* m = TrySys()) m->KillTween(id, complete);
}

// ---- what both handles share ----

template <class Self>
Self& TweenHandle<Self>::SetDelay(float seconds) {
    SetDelayOf(id_, seconds);
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::OnComplete(std::function<void()> fn) {
    OnCompleteOf(id_, std::move(fn));
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetLink(const Object& o) {
    SetLinkOf(id_, o);
    return static_cast<Self&>(*this);
}

template <class Self>
bool TweenHandle<Self>::IsActive() const {
    return IsActiveOf(id_);
}

template <class Self>
void TweenHandle<Self>::Kill(bool complete) {
    KillOf(id_, complete);
}

template class TweenHandle<Tween>;
template class TweenHandle<Sequence>;

Tween& Tween::SetEase(Ease ease) {
    // The curve is looked up at each step, so a change during the run takes effect at the next one
    // and the value may jump.
    if (auto* m = TrySys())
        if (Slot* s = m->FindLive(id_)) s->ease = ease;
    return *this;
}

float Tween::duration() const {
    auto* m = TrySys();
    Slot* s = m ? m->FindLive(id_) : nullptr;
    return s ? s->duration : 0.0f;
}

// ---- Sequence ----

Sequence Sequence::Create() { return Sequence(Sys().Create(Kind::Sequence, 0)); }

Sequence& Sequence::Append(Tween t) {
    auto* m = TrySys();
    Slot *q = nullptr, *c = nullptr;
    if (!m || !m->TakeOver(q, c, id_, t.id())) return *this;
    double start = q->length + c->delay;
    q->lastStart = q->length;
    m->AddEntry(*q, {t.id(), start, {}, false});
    q->length = std::max(q->length, start + c->duration);
    return *this;
}

Sequence& Sequence::Join(Tween t) {
    auto* m = TrySys();
    Slot *q = nullptr, *c = nullptr;
    if (!m || !m->TakeOver(q, c, id_, t.id())) return *this;
    double start = q->lastStart + c->delay;
    m->AddEntry(*q, {t.id(), start, {}, false});
    q->length = std::max(q->length, start + c->duration);
    return *this;
}

Sequence& Sequence::Insert(float seconds, Tween t) {
    auto* m = TrySys();
    Slot *q = nullptr, *c = nullptr;
    if (!m || !m->TakeOver(q, c, id_, t.id())) return *this;
    double start = std::max(0.0f, seconds) + c->delay;
    q->lastStart = std::max(0.0f, seconds);
    m->AddEntry(*q, {t.id(), start, {}, false});
    q->length = std::max(q->length, start + c->duration);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    auto* m = TrySys();
    Slot* q = m ? m->FindLive(id_) : nullptr;
    if (!q || q->kind != Kind::Sequence) return *this;
    if (q->running) {
        Log::Warning("Sequence: a sequence that has started running cannot take more steps");
        return *this;
    }
    // No step is added; the next Append simply starts later. The point used by Join does not move.
    q->length += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    auto* m = TrySys();
    Slot* q = m ? m->FindLive(id_) : nullptr;
    if (!q || q->kind != Kind::Sequence) return *this;
    if (q->running) {
        Log::Warning("Sequence: a sequence that has started running cannot take more steps");
        return *this;
    }
    // The empty id marks the step as a callback. Steps added before it start no later, so a tween
    // that ends at this moment lands on its end value before the callback runs. Length stays as it
    // is.
    m->AddEntry(*q, {TweenId{}, q->length, std::move(fn), false});
    return *this;
}

float Sequence::duration() const {
    auto* m = TrySys();
    Slot* q = m ? m->FindLive(id_) : nullptr;
    return q ? static_cast<float>(q->length) : 0.0f;
}

// ---- TweenSystem ----

TweenSystem::TweenSystem() : impl_(std::make_unique<Impl>()) {}
TweenSystem::~TweenSystem() = default;

// Advances everything once a frame by the frame's delta time. Tweens held by sequences are reached
// through their sequence and not directly.
void TweenSystem::AfterRoutines() {
    Impl& m = *impl_;
    const TimeState& time = Engine::Get().time();
    double dt = time.deltaTime;
    long frame = time.frameCount;
    {
        Impl::Busy busy(m);
        // Tweens started by callbacks during this walk join it next frame.
        size_t n = m.roots.size();
        for (size_t i = 0; i < n; ++i) {
            TweenId id = m.roots[i];
            Slot* s = m.FindLive(id);
            // A tween made earlier in this frame is skipped, so it is not charged with frame time
            // from before it existed; its first step comes in the next frame.
            if (!s || s->nested || s->createdFrame == frame) continue;
            if (s->kind == Kind::Sequence) m.StepSequence(id.slot, dt);
            else m.StepTween(id.slot, dt);
        }
        // Ended entries go after the walk, so indexes do not shift during it. Nested tweens leave
        // too, since their sequence holds their ids.
        std::erase_if(m.roots, [&m](TweenId id) {
            Slot* s = m.FindLive(id);
            return !s || s->nested;
        });
    }
}

void TweenSystem::KillAll() {
    Impl& m = *impl_;
    Impl::Busy busy(m);
    // Ends top-level slots without running OnComplete; the tweens of a sequence go with it through
    // Release.
    for (uint32_t i = 0; i < m.slots.size(); ++i)
        if (Impl::Alive(m.slots[i]) && !m.slots[i].nested) m.EndQuietly(i);
    m.roots.clear();
}

void TweenSystem::Shutdown() { KillAll(); }

// Counts nested tweens as well: a sequence holding two unfinished tweens adds 3.
int TweenSystem::activeCount() const {
    int n = 0;
    for (const Slot& s : impl_->slots)
        if (Impl::Alive(s)) ++n;
    return n;
}

}  // namespace rs
