// engine/core/slot_list.h
// The members an engine system steps every frame (per-frame callbacks,
// animators, particle systems), each keeping its own slot index so it can
// leave in constant time. One rule for changes during a walk:
//   - a member leaving empties its slot; a walk skips empty slots;
//   - a member joining is appended and is not reached by a walk in progress;
//   - when the outermost walk ends, empty slots are packed away and members
//     keep the order they joined in.
// Members leaving outside a walk leave their slot empty until the end of the
// next walk. Nothing allocates once the list has grown to its size.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rs {

template <class T>
class SlotList {
public:
    // Where a member keeps its slot (-1: not listed).
    using SlotOf = int32_t& (*)(T&);
    explicit SlotList(SlotOf slotOf) : slotOf_(slotOf) {}

    void Add(T& item) {
        assert(slotOf_(item) < 0 && "a member joins a slot list once");
        slotOf_(item) = int32_t(items_.size());
        items_.push_back(&item);
    }
    // A member not listed is ignored.
    void Remove(T& item) {
        int32_t& slot = slotOf_(item);
        if (slot < 0) return;
        if (size_t(slot) < items_.size() && items_[size_t(slot)] == &item) {
            items_[size_t(slot)] = nullptr;
            holes_ = true;
        }
        slot = -1;
    }
    // fn(T&) for every member listed when the walk starts and still listed
    // when its turn comes.
    template <class Fn>
    void Walk(Fn&& fn) {
        ++walking_;
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i) {
            T* item = items_[i];
            if (!item) continue;
            assert(slotOf_(*item) == int32_t(i) && "a listed member sits in its slot");
            fn(*item);
        }
        --walking_;
        if (walking_ == 0) Pack();
    }

    // Every member leaves at once (not during a walk).
    void Clear() {
        assert(walking_ == 0 && "a slot list is cleared outside its walks");
        for (T* item : items_)
            if (item) slotOf_(*item) = -1;
        items_.clear();
        holes_ = false;
    }

    // The members in slot order; empty slots are null.
    const std::vector<T*>& items() const { return items_; }
    bool walking() const { return walking_ > 0; }
    void Reserve(size_t n) { items_.reserve(n); }

private:
    void Pack() {
        if (!holes_) return;
        size_t w = 0;
        for (T* item : items_) {
            if (!item) continue;
            slotOf_(*item) = int32_t(w);
            items_[w++] = item;
        }
        items_.resize(w);
        holes_ = false;
    }

    SlotOf slotOf_;
    std::vector<T*> items_;
    int walking_ = 0;
    bool holes_ = false;
};

}  // namespace rs
