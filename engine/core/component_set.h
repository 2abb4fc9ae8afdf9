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

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace rs {

class Component;

namespace detail {
int NextEnabledSetId();  // 1, 2, 3...: an index per class that asked for a set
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
// set when used, so it stays valid while the set changes; do not change the
// set (enable, disable, activate) while walking it.
template <class T>
class EnabledSet {
public:
    EnabledSet() = default;
    explicit EnabledSet(const std::vector<Component*>* items) : items_(items) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T*;
        using reference = T*;
        using pointer = T* const*;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Component* const* p) : p_(p) {}
        T* operator*() const { return static_cast<T*>(*p_); }
        iterator& operator++() {
            ++p_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++p_;
            return old;
        }
        bool operator==(const iterator& o) const { return p_ == o.p_; }

    private:
        Component* const* p_ = nullptr;
    };

    iterator begin() const { return iterator(items_ ? items_->data() : nullptr); }
    iterator end() const { return iterator(items_ ? items_->data() + items_->size() : nullptr); }
    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    T* operator[](size_t i) const { return static_cast<T*>((*items_)[i]); }

private:
    const std::vector<Component*>* items_ = nullptr;
};

}  // namespace rs
