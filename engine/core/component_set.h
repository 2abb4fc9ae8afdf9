// engine/core/component_set.h
// "Every enabled T", kept by the engine. A component class asks for its set
// by declaring, in its public part,
//
//   using EnabledSetOf = MeshRenderer;   // the class itself
//
// (derived classes inherit it and join the same set). From then on the
// scene's lifecycle dispatcher keeps the set up to date: a component joins
// when it gets OnEnable (just before the call) and leaves when it gets
// OnDisable or is destroyed. Members are in the order they were enabled.
// The sets belong to the scene of one engine, so a new engine starts empty.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace rs {

class Component;

namespace detail {
int NextEnabledSetId();  // 1, 2, 3...: an index per class that asked for a set

// One set's members and how many times it has changed, which a walk over it
// checks.
struct EnabledSetItems {
    std::vector<Component*> items;
    uint32_t changes = 0;
};

}  // namespace detail

namespace detail {
template <class Base>
int SetIdOfBase() {
    static const int id = NextEnabledSetId();
    return id;
}
}  // namespace detail

// The set index of class T, shared with every class derived from the one
// that declared the set (0 for classes without a set).
template <class T>
int EnabledSetIdOf() {
    if constexpr (requires { typename T::EnabledSetOf; }) {
        return detail::SetIdOfBase<typename T::EnabledSetOf>();
    } else {
        return 0;
    }
}

// A read-only view of one set: range-for, size(), operator[]. It reads the
// set when used, so it stays valid while the set changes; but the set must
// not change (enable, disable, activate, destroy immediately) while it is
// walked: the walk asserts, naming the deferred alternatives.
template <class T>
class EnabledSet {
public:
    EnabledSet() = default;
    explicit EnabledSet(const detail::EnabledSetItems* set) : set_(set) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T*;
        using reference = T*;
        using pointer = T* const*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const detail::EnabledSetItems* set, size_t i) : set_(set), i_(i), changes_(set ? set->changes : 0) {}
        T* operator*() const {
            assert(set_->changes == changes_ &&
                   "an enabled set changed while it was walked (a component enabled, disabled, activated or "
                   "destroyed inside the loop): collect what to change and change it after the loop, or defer it "
                   "(Scene::Destroy, Engine::Get().delayed().Run)");
            return static_cast<T*>(set_->items[i_]);
        }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const detail::EnabledSetItems* set_ = nullptr;
        size_t i_ = 0;
        uint32_t changes_ = 0;
    };

    iterator begin() const { return iterator(set_, 0); }
    iterator end() const { return iterator(set_, size()); }
    size_t size() const { return set_ ? set_->items.size() : 0; }
    bool empty() const { return size() == 0; }
    T* operator[](size_t i) const { return static_cast<T*>(set_->items[i]); }

private:
    const detail::EnabledSetItems* set_ = nullptr;
};

}  // namespace rs
