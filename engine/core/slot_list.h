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
//
// A list made with PackRule::WhenHalfEmpty packs at the end of an outermost
// walk only once at least half its slots are empty, so a member leaving
// costs constant time however long the list (the fx step, where thousands
// of effects end every second); until then its walks skip the empty slots.
// Packing writes the slot of the members that move only.
//
// Data (optional) is kept per slot beside each member and moves with it when
// the list packs: a system's per-member state read without touching the
// member (a fresh Data{} for each member joining).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace rs {

struct NoSlotData {};
enum class PackRule { AfterEveryWalk, WhenHalfEmpty };

template <class T, class Data = NoSlotData>
class SlotList {
    static constexpr bool kHasData = !std::is_same_v<Data, NoSlotData>;

public:
    // Where a member keeps its slot (-1: not listed).
    using SlotOf = int32_t& (*)(T&);
    explicit SlotList(SlotOf slotOf, PackRule rule = PackRule::AfterEveryWalk) : slotOf_(slotOf), rule_(rule) {}

    void Add(T& item) {
        assert(slotOf_(item) < 0 && "a member joins a slot list once");
        slotOf_(item) = int32_t(items_.size());
        items_.push_back(&item);
        if constexpr (kHasData) data_.push_back(Data{});
    }
    // A member not listed is ignored.
    void Remove(T& item) {
        int32_t& slot = slotOf_(item);
        if (slot < 0) return;
        if (size_t(slot) < items_.size() && items_[size_t(slot)] == &item) {
            items_[size_t(slot)] = nullptr;
            ++holes_;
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
    // The same walk over every slot with its data: fn(T* member, Data&), the
    // member not dereferenced here (the caller decides whether to touch it).
    template <class Fn>
    void WalkData(Fn&& fn)
        requires kHasData
    {
        ++walking_;
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i)
            if (T* item = items_[i]) fn(item, data_[i]);
        --walking_;
        if (walking_ == 0) Pack();
    }
    // The data of a listed member's slot.
    Data& DataAt(int32_t slot)
        requires kHasData
    {
        assert(slot >= 0 && size_t(slot) < data_.size());
        return data_[size_t(slot)];
    }
    const Data& DataAt(int32_t slot) const
        requires kHasData
    {
        assert(slot >= 0 && size_t(slot) < data_.size());
        return data_[size_t(slot)];
    }

    // Every member leaves at once (not during a walk).
    void Clear() {
        assert(walking_ == 0 && "a slot list is cleared outside its walks");
        for (T* item : items_)
            if (item) slotOf_(*item) = -1;
        items_.clear();
        if constexpr (kHasData) data_.clear();
        holes_ = 0;
    }

    // The members in slot order; empty slots are null.
    const std::vector<T*>& items() const { return items_; }
    bool walking() const { return walking_ > 0; }
    void Reserve(size_t n) {
        items_.reserve(n);
        if constexpr (kHasData) data_.reserve(n);
    }

private:
    void Pack() {
        if (holes_ == 0) return;
        if (rule_ == PackRule::WhenHalfEmpty && holes_ * 2 < items_.size()) return;
        size_t w = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            T* item = items_[i];
            if (!item) continue;
            if (w != i) {
                slotOf_(*item) = int32_t(w);
                items_[w] = item;
                if constexpr (kHasData) data_[w] = data_[i];
            }
            ++w;
        }
        items_.resize(w);
        if constexpr (kHasData) data_.resize(w);
        holes_ = 0;
    }

    SlotOf slotOf_;
    PackRule rule_;
    std::vector<T*> items_;
    std::vector<Data> data_;  // empty without Data
    int walking_ = 0;
    size_t holes_ = 0;
};

}  // namespace rs
