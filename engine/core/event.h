// engine/core/event.h
// Event<Args...>: an ordered list of callbacks raised synchronously in the
// order they were added.
//
// - Add returns a Connection; Connection::Remove() takes that callback out
//   (safe after the event is gone). ScopedConnection removes itself when it
//   goes out of scope. A connection also converts to its int id, so
//   Remove(id) keeps working. A callback added as (object, operation) can
//   also be removed by naming the same pair.
// - A listener added as (object, operation) whose object is a scene object
//   or component is held by a checked reference: once that object is
//   destroyed, the listener is skipped and dropped, and the rest of the
//   raise still runs.
// - Removing any callback (itself or another) from inside a raise is safe:
//   a removed callback is not called again, also later in the same raise.
//   Callbacks added during a raise are called from the next raise on.
// - Raising allocates nothing, and neither does removing a callback (by
//   connection, id or pair), from inside a raise or outside. A listener's failure (an exception)
//   propagates to the raiser and the later listeners of that raise are not
//   called.
// - An event raised inside its own raise more than kMaxRaiseDepth deep (a
//   listener that raises it again, directly or through other events, bound
//   calls or triggers) stops there: the rest of that chain, every level of
//   it, is skipped, one error line a frame names the event (its name, when
//   made with one, and the listener that raised it), and the frame goes on.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace rs {

namespace detail {
// The part of an event a connection can reach without knowing its type.
class EventSlots {
public:
    virtual ~EventSlots() = default;
    virtual bool RemoveId(int id) = 0;
};

// The one error line of a chain stopped at the depth limit (event.cpp),
// naming the event and, when it is a scene object or component, the
// listener that raised it; written once a frame per event (`reportedFrame`
// is the event's own).
void ReportRaisedTooDeep(std::string_view event, const Object* listener, long& reportedFrame);
}  // namespace detail

// A handle to one callback of an event. Copyable; removing twice, or after
// the event is gone, does nothing.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventSlots> slots, int id) : slots_(std::move(slots)), id_(id) {}
    // Takes the callback out; true when it was still there.
    bool Remove() {
        auto s = slots_.lock();
        slots_.reset();
        return s && s->RemoveId(id_);
    }
    int id() const { return id_; }
    operator int() const { return id_; }  // NOLINT: the id callers stored before connections existed

private:
    std::weak_ptr<detail::EventSlots> slots_;
    int id_ = 0;
};

// A connection that removes its callback when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT: made from Add's result
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.Remove();
            c_ = std::exchange(o.c_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.Remove(); }
    void Remove() { c_.Remove(); }
    // Keeps the callback after this goes away.
    Connection Release() { return std::exchange(c_, {}); }

private:
    Connection c_;
};

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;
    // How deep the event may be raised inside its own raise.
    static constexpr int kMaxRaiseDepth = 32;

    Event() = default;
    // An event with a name for its error lines ("OnLoseLevel"); the text must
    // outlive the event (a literal).
    explicit Event(const char* name) : name_(name) {}
    // A copy has the same callbacks under the same ids, independent of the original.
    Event(const Event& o) : name_(o.name_) {
        if (o.slots_ && o.slots_->live > 0) {
            Slots& s = slots();
            for (auto& e : o.slots_->entries)
                if (!e.removed) s.entries.push_back(e);
            s.live = o.slots_->live;
            s.nextId = o.slots_->nextId;
        }
    }
    Event& operator=(const Event& o) {
        if (this != &o) {
            Event copy(o);
            Clear();
            std::swap(slots_, copy.slots_);
            name_ = o.name_;
        }
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // Plain callback.
    Connection Add(Fn fn) {
        Entry e;
        e.fn = std::move(fn);
        return Push(std::move(e));
    }

    // (object, operation) callback; see the file comment for objects that
    // are destroyed while connected.
    template <class C, class M>
    Connection Add(C* obj, M C::*method) {
        Entry e;
        e.owner = obj;
        e.method = KeyOf(method);
        if constexpr (std::is_base_of_v<Object, C>) {
            e.object = obj;
            e.life = obj->lifeToken();
            e.fn = [obj, method](Args... a) { (obj->*method)(a...); };
        } else {
            e.fn = [obj, method](Args... a) { (obj->*method)(a...); };
        }
        return Push(std::move(e));
    }

    // Removes the last callback added with this (object, operation) pair.
    template <class C, class M>
    bool Remove(C* obj, M C::*method) {
        if (!slots_) return false;
        auto key = KeyOf(method);
        auto& v = slots_->entries;
        for (size_t i = v.size(); i-- > 0;)
            if (!v[i].removed && v[i].owner == obj && v[i].method == key) {
                slots_->Drop(i);
                return true;
            }
        return false;
    }
    bool Remove(int id) { return slots_ && slots_->RemoveId(id); }
    bool Remove(Connection& c) { return c.Remove(); }
    void Clear() {
        if (!slots_) return;
        for (auto& e : slots_->entries) e.removed = true;
        slots_->added.clear();
        slots_->live = 0;
        if (slots_->raising == 0) slots_->Settle();
    }
    size_t size() const { return slots_ ? slots_->live : 0; }
    bool empty() const { return size() == 0; }

    // Raises the event (see the file comment for changes made meanwhile).
    void Invoke(Args... args) const {
        if (!slots_ || slots_->live == 0) return;
        if (slots_->stopped) return;  // a chain past the depth limit unwinds
        if (slots_->raising >= kMaxRaiseDepth) {
            slots_->stopped = true;
            ReportTooDeep(*slots_);
            return;
        }
        // Held so that a listener destroying the event's owner cannot free
        // the list being walked.
        std::shared_ptr<Slots> keep = slots_;
        Slots& s = *keep;
        struct Depth {
            Slots& s;
            size_t outer;
            explicit Depth(Slots& sl) : s(sl), outer(sl.running) { ++s.raising; }
            ~Depth() {
                s.running = outer;
                if (--s.raising == 0) {
                    s.stopped = false;
                    s.Settle();
                }
            }
        } depth(s);
        size_t n = s.entries.size();  // later additions wait in `added`
        for (size_t i = 0; i < n && !s.stopped; ++i) {
            Entry& e = s.entries[i];
            if (e.removed) continue;
            if (e.life && !e.life->alive) {
                s.Drop(i);
                continue;
            }
            s.running = i;
            e.fn(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    // The bytes of a member pointer, zero-padded: a fixed array, so naming
    // a pair to remove it allocates nothing.
    using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey), "member pointer larger than its key");
        MethodKey k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }
    struct Entry {
        int id = 0;
        bool removed = false;
        const void* owner = nullptr;
        const Object* object = nullptr;  // set for scene objects and components
        MethodKey method{};
        std::shared_ptr<detail::Life> life;  // set for scene objects and components
        Fn fn;
    };
    struct Slots final : detail::EventSlots {
        std::vector<Entry> entries;
        std::vector<Entry> added;  // added during a raise; joined when it ends
        size_t live = 0;
        int nextId = 0;
        int raising = 0;
        bool stopped = false;           // the raise went past the depth limit; unwinding
        size_t running = 0;             // the entry whose callback runs at the deepest raise
        long reportedFrame = -1;        // the frame whose stopped chain was reported
        bool RemoveId(int id) override {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].id == id && !entries[i].removed) {
                    Drop(i);
                    return true;
                }
            for (size_t i = 0; i < added.size(); ++i)
                if (added[i].id == id) {
                    added.erase(added.begin() + static_cast<long>(i));
                    --live;
                    return true;
                }
            return false;
        }
        // Marks entry i removed; it leaves the list once no raise walks it
        // (the callback may be the one running).
        void Drop(size_t i) {
            entries[i].removed = true;
            --live;
            if (raising == 0) Settle();
        }
        void Settle() {
            std::erase_if(entries, [](const Entry& e) { return e.removed; });
            for (auto& e : added) entries.push_back(std::move(e));
            added.clear();
        }
    };

    Slots& slots() {
        if (!slots_) slots_ = std::make_shared<Slots>();
        return *slots_;
    }
    void ReportTooDeep(Slots& s) const {
        const Object* listener = nullptr;
        if (s.running < s.entries.size()) {
            const Entry& e = s.entries[s.running];
            if (e.object && e.life && e.life->alive) listener = e.object;
        }
        detail::ReportRaisedTooDeep(name_ ? std::string_view(name_) : TypeNameOf<Event>(), listener,
                                    s.reportedFrame);
    }
    Connection Push(Entry e) {
        Slots& s = slots();
        e.id = ++s.nextId;
        int id = e.id;
        // While a raise walks the list, a push could move the callback that runs.
        if (s.raising > 0) s.added.push_back(std::move(e));
        else s.entries.push_back(std::move(e));
        ++s.live;
        return Connection(slots_, id);
    }

    std::shared_ptr<Slots> slots_;
    const char* name_ = nullptr;
};

}  // namespace rs
