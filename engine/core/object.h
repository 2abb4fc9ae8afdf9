// engine/core/object.h
// The base of scene objects and components, and the checked reference Ref<T>.
// Every object carries a shared life token; a Ref holds the token and the
// pointer, so a destroyed object reads as empty and never dangles. Using an
// empty Ref throws MissingReferenceError, which the engine turns into one
// error line at the boundary of the callback that met it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rs {

// The failure of an operation that met an empty or destroyed reference.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Readable name of a C++ type for messages (never used to pick types).
template <class T>
constexpr std::string_view TypeNameOf() {
    std::string_view p = __PRETTY_FUNCTION__;
    auto start = p.find("T = ") + 4;
    auto end = p.find_first_of(";]", start);
    std::string_view n = p.substr(start, end - start);
    if (n.rfind("rs::", 0) == 0) n.remove_prefix(4);
    return n;
}

[[noreturn]] void ThrowMissingReference(std::string_view typeName);

namespace detail {
struct Life {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() : life_(std::make_shared<detail::Life>()) {}
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the object is destroyed (the memory may still exist until
    // the end of the frame; Refs read empty from this moment).
    bool alive() const { return life_->alive; }
    const std::shared_ptr<detail::Life>& lifeToken() const { return life_; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<detail::Life> life_;
    friend class Scene;
    friend class GameObject;
};

// Untyped part of a checked reference; used by the field table to walk and
// remap references generically.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* o) { Reset(o); }
    Object* object() const { return life_ && life_->alive ? ptr_ : nullptr; }
    // The pointer even when destroyed (for remapping and diagnostics only).
    Object* rawObject() const { return ptr_; }
    void Reset(Object* o = nullptr) {
        ptr_ = o;
        life_ = o ? o->lifeToken() : nullptr;
    }
    bool empty() const { return object() == nullptr; }

protected:
    Object* ptr_ = nullptr;
    std::shared_ptr<detail::Life> life_;
};

template <class T>
class Ref : public RefBase {
public:
    using element_type = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    Ref(T& p) : RefBase(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(static_cast<T*>(other.get())) {}

    T* get() const { return static_cast<T*>(object()); }
    explicit operator bool() const { return get() != nullptr; }
    // Checked access: throws MissingReferenceError when empty.
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    T* checked() const {
        T* p = get();
        if (!p) ThrowMissingReference(TypeNameOf<T>());
        return p;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

}  // namespace rs
