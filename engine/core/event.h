// engine/core/event.h
// Event<Args...>: an ordered list of callbacks raised synchronously in the
// order they were added. A callback added as (object, operation) can be
// removed by naming the same pair. A listener's failure propagates to the
// raiser and the later listeners of that raise are not called.
#pragma once

#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace rs {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // Plain callback; returns an id for Remove(id).
    int Add(Fn fn) {
        Entry e;
        e.id = ++nextId_;
        e.fn = std::move(fn);
        entries_.push_back(std::move(e));
        return e.id;
    }

    // (object, operation) callback. A listener that is a scene object or
    // component is held by a checked reference: calling it after it was
    // destroyed fails like any other use of a destroyed object.
    template <class C, class M>
    int Add(C* obj, M C::*method) {
        Entry e;
        e.id = ++nextId_;
        e.owner = obj;
        e.method = KeyOf(method);
        if constexpr (std::is_base_of_v<Object, C>) {
            Ref<C> ref(obj);
            e.fn = [ref, method](Args... a) { (ref.checked()->*method)(a...); };
        } else {
            e.fn = [obj, method](Args... a) { (obj->*method)(a...); };
        }
        entries_.push_back(std::move(e));
        return e.id;
    }

    // Removes the last callback added with this (object, operation) pair.
    template <class C, class M>
    bool Remove(C* obj, M C::*method) {
        auto key = KeyOf(method);
        for (size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].owner == obj && entries_[i].method == key) {
                entries_.erase(entries_.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    bool Remove(int id) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].id == id) {
                entries_.erase(entries_.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Raises the event. Callbacks added or removed during the raise take
    // effect from the next raise.
    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        std::vector<Fn> snapshot;
        snapshot.reserve(entries_.size());
        for (auto& e : entries_) snapshot.push_back(e.fn);
        for (auto& fn : snapshot) fn(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    using MethodKey = std::vector<unsigned char>;
    template <class M>
    static MethodKey KeyOf(M method) {
        MethodKey k(sizeof(M));
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }
    struct Entry {
        int id = 0;
        const void* owner = nullptr;
        MethodKey method;
        Fn fn;
    };
    std::vector<Entry> entries_;
    int nextId_ = 0;
};

}  // namespace rs
