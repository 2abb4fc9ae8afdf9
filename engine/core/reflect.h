// engine/core/reflect.h
// The field table: each component, record and asset type registers, next to
// its code, its fields (name, type, default) and the operations that scene
// files may bind. The one table feeds the scene loader, spawning copies,
// --list-components and --dump.
//
//   RS_COMPONENT(Enemy, "Enemy") {
//       t.field("MaxHealth", &Enemy::MaxHealth)
//        .field("MoveTargets", &Enemy::MoveTargets)
//        .operation("StartShooting", &Enemy::StartShooting);
//   }
//   RS_RECORD(Level, "Level") { t.field("LevelPrefab", &Level::LevelPrefab); }
//   RS_ASSET(DataGameMain, "DataGameMain") { t.field("dragSensetivity", ...); }
//   RS_ENUM(GunTypes, "GunTypes", {"Pistol", 0}, {"Scar", 1}, {"RPG", 2});
//
// Field kinds: bool, int, float, std::string, registered enums, Vec2/3/4,
// Color, Quat (Euler degrees in files), std::vector<T>, registered records,
// Ref<GameObject>, Ref<Transform>, Ref<AnyComponent> ({"ref": path} or
// {"template": name}), AssetRef<T> ({"asset": name}) and BoundCalls.
// A field may carry editor attributes (header, tooltip, hidden, min) for
// --list-components; min also raises smaller values read from files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/json_fwd.h"
#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace rs {

// A data error met while reading a field; `where` grows outward
// ("Levels[1].LevelPrefab").
class FieldError : public std::runtime_error {
public:
    // The place stays empty when the failing code does not know the key; callers then add it
    // through Prefixed.
    explicit FieldError(const std::string& message, std::string where = {})
        : std::runtime_error(message), where_(std::move(where)) {}
    const std::string& where() const { return where_; }
    // Makes a new error with the same message and outer put in front of the place. An index joins
    // without a dot: "LevelPrefab" under "[1]" becomes "[1].LevelPrefab", and that under "Levels"
    // becomes "Levels[1].LevelPrefab". An empty place becomes outer alone.
    FieldError Prefixed(const std::string& outer) const {
        std::string w = where_.empty() ? outer : (where_[0] == '[' ? outer + where_ : outer + "." + where_);
        return FieldError(what(), w);
    }

private:
    std::string where_;
};

// What reading a field needs from the loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object at a path from the file's root ("." is the root).
    virtual GameObject* ResolveObject(const std::string& path) = 0;
    // The root of a template by name ("ui/GetMoney").
    virtual GameObject* LoadTemplate(const std::string& name) = 0;
    // The result is untyped; the field that asked for it checks that it is an asset of its own
    // type.
    virtual std::shared_ptr<Asset> LoadAsset(const std::string& name) = 0;
};

// What writing a field needs: how to name a referenced object.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    // {"ref": path}, {"template": name} or null.
    virtual Json RefJson(const GameObject* target) = 0;
};

// A SaveContext writing every reference as its object's path in the scene.
class PathSaveContext : public SaveContext {
public:
    // Null stays null. An object whose root has a template name is written as {"template": name},
    // with a "path" when it is not the root itself.
    Json RefJson(const GameObject* target) override;
};

using RefVisitor = std::function<void(RefBase&)>;

// The argument of a bound call.
using BoundArg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

// An operation bound in a scene file: target object, operation, argument.
struct BoundCall {
    // A checked reference, so a target destroyed after loading reads as empty when the call runs.
    Ref<GameObject> target;
    // Kept as a name and looked up on the target's components at each Invoke, not resolved to a
    // function on loading.
    std::string call;
    // std::monostate means that no argument was given, or that the file gave null.
    BoundArg arg;
};

// A list of bound calls (a button's click, a path trigger).
class BoundCalls {
public:
    std::vector<BoundCall> calls;
    // Runs each call in order; a missing target or operation fails the call
    // (throws) and the rest are not run, like any failing callback. Calls
    // nested more than kMaxCallDepth deep (a call that raises itself) stop
    // with an error line naming the call (one a frame); the rest of that
    // chain is skipped.
    void Invoke() const;
    static constexpr int kMaxCallDepth = 32;
    bool empty() const { return calls.empty(); }
    void Add(GameObject& target, std::string call, BoundArg arg = {}) {
        calls.push_back({Ref<GameObject>(&target), std::move(call), std::move(arg)});
    }
};

struct ValueKind;

// One field of a type's table. A member field reaches its value inside the
// object; a property reads and writes it through a copy. What is done with
// the value (reading, writing, describing, copying, visiting references,
// raising to a smallest value) is decided by its kind in reflect.cpp, so a
// field costs the source that registers it only a few small functions.
struct FieldDesc {
    std::string name;
    const ValueKind* kind = nullptr;

    // A member: the value inside `object` (the pointer the table expects),
    // found through the pointer to member held as bytes.
    void* (*memberAt)(const FieldDesc&, void* object) = nullptr;
    unsigned char member[16] = {};
    void (*assign)(void* dst, const void* src) = nullptr;  // copies one value over another
    // A property: how to make and end a value of `valueSize` bytes in place
    // (the copy it goes through), and the functions (held by `access`) that
    // read it from an object and write it back.
    std::shared_ptr<const void> access;
    size_t valueSize = 0;
    void (*makeValue)(void* at) = nullptr;
    void (*endValue)(void* at) = nullptr;
    void (*get)(const void* access, const void* object, void* value) = nullptr;
    void (*set)(const void* access, void* object, const void* value) = nullptr;

    // What designers see of the field (--list-components). None of these
    // changes how the field is saved, loaded, copied or dumped.
    std::string header;   // a heading shown above this field ("Stats")
    std::string tooltip;  // a help text
    bool hidden = false;  // not offered for editing: set by code at run time
    // Smallest value a file may give a number field (a larger one is kept,
    // a smaller one raised to it); null when unbounded.
    std::optional<double> min;
    // Largest value a file may give a number field that sizes memory; a
    // larger one refuses the file. Null when unbounded.
    std::optional<double> max;

    // The field's type as --list-components shows it.
    Json describe() const;
    // The field's value in `object` as a file holds it.
    Json save(const void* object, SaveContext& ctx) const;
    // Reads the field of `object` from a file value (throws FieldError).
    void load(void* object, const Json& j, LoadContext& ctx) const;
    // Copies the field's value from `src` to `dst` (objects of one type).
    void copy(void* dst, const void* src) const;
    // Whether the value may hold references (visitRefs then shows them).
    bool holdsRefs() const;
    // Shows each reference the member holds; nothing for a property.
    void visitRefs(void* object, const RefVisitor& f) const;
    // A whole or real number (min and max apply).
    bool isNumber() const;
};

// An operation that bound calls may name.
struct OperationDesc {
    std::string name;
    std::string arg;  // "none", "int", "float", "bool", "string", "object"
    // Calls the member function held as bytes in `fn` on `c`.
    void (*call)(const OperationDesc&, Component& c, const BoundArg& a) = nullptr;
    unsigned char fn[16] = {};
    void invoke(Component& c, const BoundArg& a) const { call(*this, c, a); }
};

enum class TypeKind { Component, Record, Asset };

struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Component;
    Component& (*addTo)(GameObject&) = nullptr;            // components
    std::function<std::shared_ptr<Asset>()> makeAsset;      // assets
    // A default-made value (for defaults in --list-components), pointed at
    // as the field table expects, and how to free it.
    void* (*newBare)() = nullptr;
    void (*freeBare)(void*) = nullptr;
    // Fills fields and operations by running `buildFields` (the type's own
    // registration function, its type erased).
    void (*build)(TypeInfo&) = nullptr;
    void (*buildFields)() = nullptr;
    bool built = false;
    bool building = false;
    std::vector<FieldDesc> fields_;
    std::vector<OperationDesc> operations_;
    size_t mostPerFile_ = 0;

    const std::vector<FieldDesc>& fields() const;
    // How many components of this type one scene or template file may hold,
    // template copies included; 0 when any number.
    size_t mostPerFile() const;
    const std::vector<OperationDesc>& operations() const;
    const FieldDesc* FindField(std::string_view n) const;
    const OperationDesc* FindOperation(std::string_view n) const;
    // {"name", "kind", "fields": [{"name","type","default"}], "operations": [...]}
    Json Describe() const;
};

class TypeRegistry {
public:
    // Returns a function-local static, which exists by the first registration in whatever order
    // the static variables of the source files are initialised.
    static TypeRegistry& Get();
    TypeInfo& Add(std::string name, TypeKind kind);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* FindComponent(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& all() const { return types_; }
    void BuildAll();
    // Does nothing for a type that is already built, so it may be called whenever a complete table
    // is needed.
    void Build(TypeInfo& t);

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// Enumerations known by name in files.
// Function-local statics: template static members have no ordered
// initialisation, so a registration could run before them.
template <class E>
struct EnumInfo {
    static std::string& Name() {
        static std::string n;
        return n;
    }
    static std::vector<std::pair<std::string, long long>>& Values() {
        static std::vector<std::pair<std::string, long long>> v;
        return v;
    }
};
template <class E>
bool RegisterEnum(const char* name, std::initializer_list<std::pair<const char*, long long>> values) {
    // The order given here is kept, and searches by value take the first match, so of two names
    // with the same number the earlier one is written to files.
    EnumInfo<E>::Name() = name;
    for (auto& v : values) EnumInfo<E>::Values().emplace_back(v.first, v.second);
    return true;
}

// The registered name of an enumeration value ("Perfect"), or its number
// when no registered name has that value.
template <class E>
std::string EnumName(E value) {
    auto raw = static_cast<long long>(value);
    for (auto& [n, v] : EnumInfo<E>::Values())
        if (v == raw) return n;
    return std::to_string(raw);
}

// Records (plain structs stored by value in fields).
template <class R>
struct RecordKey {
    // Null until RegisterRecordType runs. A constant initial value is in place before any dynamic
    // initialisation, so it cannot wipe out a registration that came earlier.
    static inline TypeInfo* info = nullptr;
};

namespace detail {
// Converts to Object* or Asset* before the type is lost. With several base classes that base may
// lie at another address than the T itself, and a void pointer must be cast back to the type it
// came from. Going through the common base also lets a field taken over by inherit() work on the
// derived object.
template <class T>
void* ToVoid(T* p) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<Object*>(p);
    else if constexpr (std::is_base_of_v<Asset, T>) return static_cast<Asset*>(p);
    else return p;
}
template <class T>
const void* ToVoid(const T* p) { return ToVoid(const_cast<T*>(p)); }
// The exact reverse of ToVoid. Nothing checks that the object really is a T.
template <class T>
T* FromVoid(void* p) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<T*>(static_cast<Object*>(p));
    else if constexpr (std::is_base_of_v<Asset, T>) return static_cast<T*>(static_cast<Asset*>(p));
    else return static_cast<T*>(p);
}
template <class T>
const T* FromVoid(const void* p) { return FromVoid<T>(const_cast<void*>(p)); }

// IsVector, IsRef and IsShared let the record version of ValueTraits step aside for lists,
// references and shared pointers, which have versions of their own.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

std::string IndexTag(size_t i);  // "[i]"
std::string NameOfComponentType(const TypeInfo* info, std::string_view fallback);
}  // namespace detail

// What a value kind is to files, without any JSON: a tag and the few
// functions that reach into the C++ value. The reading, writing and
// describing live in reflect.cpp (see reflect_json.h), so declaring a
// component and writing its table needs no JSON library.
struct ValueKind {
    enum class Tag : unsigned char {
        Bool, Int, Float, String, Enum, Vec2, Vec3, Vec4, Color, Quat, Ref, Asset, Calls, List, Record, Custom
    };
    enum class RefTo : unsigned char { Object, Transform, Component };

    Tag tag = Tag::Custom;
    // Int and Enum: the value as a whole number; Float as a double.
    bool isUnsigned = false;
    double intLo = 0, intAbove = 0;  // Int: the whole numbers the field can hold
    long long (*getInt)(const void*) = nullptr;
    void (*setInt)(void*, long long) = nullptr;
    double (*getFloat)(const void*) = nullptr;
    void (*setFloat)(void*, double) = nullptr;
    // Enum: its registered name and values.
    std::string& (*enumName)() = nullptr;
    std::vector<std::pair<std::string, long long>>& (*enumValues)() = nullptr;
    // Ref, Asset and Record: the C++ type's name for messages.
    std::string_view typeName;
    // Ref: what it points at; the object it names (null when empty); set
    // from an object (null clears), false when it lacks the component.
    RefTo refTo = RefTo::Object;
    const TypeInfo* const* componentInfo = nullptr;
    GameObject* (*refGet)(const void*) = nullptr;
    bool (*refSet)(void*, GameObject*) = nullptr;
    RefBase& (*refBase)(void*) = nullptr;  // the reference, for remapping
    // Asset: the asset held (or null); set, false when of another type.
    const Asset* (*assetGet)(const void*) = nullptr;
    bool (*assetSet)(void*, std::shared_ptr<Asset>) = nullptr;
    // List: the element kind and the list's storage.
    const ValueKind* element = nullptr;
    size_t (*listSize)(const void*) = nullptr;
    void* (*listNew)(size_t count) = nullptr;  // a list of `count` default elements
    void (*listFree)(void*) = nullptr;
    void (*listMove)(void* dst, void* src) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;  // null for lists of flags
    bool (*flagAt)(const void*, size_t) = nullptr;
    void (*setFlagAt)(void*, size_t, bool) = nullptr;
    // Record: the registered table (null until registered).
    TypeInfo* const* recordInfo = nullptr;
    // Custom: a kind with its own file form, written in a source file.
    Json (*describe)() = nullptr;
    Json (*save)(const void*, SaveContext&) = nullptr;
    void (*load)(void*, const Json&, LoadContext&) = nullptr;
    // Custom: shows the references a value holds; null when it holds none.
    void (*visit)(void*, const RefVisitor&) = nullptr;
};

namespace detail {
// Refuses a number file value above `highest` (reflect.cpp).
void CheckAtMost(const Json& j, double highest);
// Every number a file gives a float field, a vector, a rotation or a colour
// lies within +-kFileNumberLimit (no level holds more than a few thousand
// units); anything larger, which as a float may even read as infinity,
// refuses the file. FileNumber reads one such number.
inline constexpr double kFileNumberLimit = 1e6;
double FileNumber(const Json& j);
// Reads a value of that kind from a file value (reflect.cpp).
void LoadValue(const ValueKind& kind, void* value, const Json& j, LoadContext& ctx);

// The small typed functions a field or a type's table points at; each is
// made once per value type (or per class and value type), never per field.
template <class V>
void Assign(void* dst, const void* src) {
    *static_cast<V*>(dst) = *static_cast<const V*>(src);
}
template <class V>
void MakeValue(void* at) {
    ::new (at) V();
}
template <class V>
void EndValue(void* at) {
    static_cast<V*>(at)->~V();
}
template <class T, class C, class V>
void* MemberAt(const FieldDesc& f, void* object) {
    V C::*member;
    std::memcpy(&member, f.member, sizeof member);
    return &(FromVoid<T>(object)->*member);
}
// The kinds of whole and real numbers of one C++ type.
template <class I>
ValueKind WholeKind() {
    ValueKind v;
    v.tag = ValueKind::Tag::Int;
    v.isUnsigned = std::is_unsigned_v<I>;
    // The range a file value must fall in: [intLo, intAbove).
    v.intLo = static_cast<double>(std::numeric_limits<I>::min());
    v.intAbove = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    v.getInt = [](const void* p) { return static_cast<long long>(*static_cast<const I*>(p)); };
    v.setInt = [](void* p, long long x) { *static_cast<I*>(p) = static_cast<I>(x); };
    return v;
}
template <class F>
ValueKind RealKind() {
    ValueKind v;
    v.tag = ValueKind::Tag::Float;
    v.getFloat = [](const void* p) { return static_cast<double>(*static_cast<const F*>(p)); };
    v.setFloat = [](void* p, double x) { *static_cast<F*>(p) = static_cast<F>(x); };
    return v;
}
template <class T>
void* NewBare() {
    return ToVoid(new T());
}
template <class T>
void FreeBare(void* p) {
    delete FromVoid<T>(p);
}
}  // namespace detail

// How each value kind is known to files (Kind). Load reads one value, for
// code that holds a file value. The kinds most fields use are made once, in
// reflect.cpp.
template <class V>
struct ValueLoad {
    static void Load(V& v, const Json& j, LoadContext& ctx);
};
// How each value kind reads, writes, describes itself and shows its references.
template <class V, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<bool> : ValueLoad<bool> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<int> : ValueLoad<int> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<float> : ValueLoad<float> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<std::string> : ValueLoad<std::string> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Vec2> : ValueLoad<Vec2> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Vec3> : ValueLoad<Vec3> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Vec4> : ValueLoad<Vec4> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Color> : ValueLoad<Color> {
    static const ValueKind& Kind();
};
// Euler degrees in files.
template <>
struct ValueTraits<Quat> : ValueLoad<Quat> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<BoundCalls> : ValueLoad<BoundCalls> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Ref<GameObject>> : ValueLoad<Ref<GameObject>> {
    static const ValueKind& Kind();
};
template <>
struct ValueTraits<Ref<Transform>> : ValueLoad<Ref<Transform>> {
    static const ValueKind& Kind();
};

// Other whole numbers.
template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : ValueLoad<I> {
    static const ValueKind& Kind() {
        static const ValueKind k = detail::WholeKind<I>();
        return k;
    }
};

// Other real numbers.
template <class F>
struct ValueTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> : ValueLoad<F> {
    static const ValueKind& Kind() {
        static const ValueKind k = detail::RealKind<F>();
        return k;
    }
};

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> : ValueLoad<E> {
    static const ValueKind& Kind() {
        static const ValueKind k = [] {
            ValueKind v;
            v.tag = ValueKind::Tag::Enum;
            v.getInt = [](const void* p) { return static_cast<long long>(*static_cast<const E*>(p)); };
            v.setInt = [](void* p, long long x) { *static_cast<E*>(p) = static_cast<E>(x); };
            v.enumName = &EnumInfo<E>::Name;
            v.enumValues = &EnumInfo<E>::Values;
            return v;
        }();
        return k;
    }
};

// A reference to a component (references to objects and transforms are made
// in reflect.cpp).
template <class T>
struct ValueTraits<Ref<T>> : ValueLoad<Ref<T>> {
    static const ValueKind& Kind() {
        static const ValueKind k = [] {
            ValueKind v;
            v.tag = ValueKind::Tag::Ref;
            v.typeName = TypeNameOf<T>();
            v.refTo = ValueKind::RefTo::Component;
            v.componentInfo = &TypeKey<T>::info;
            v.refGet = [](const void* p) -> GameObject* {
                T* t = static_cast<const Ref<T>*>(p)->get();
                return t ? &t->gameObject() : nullptr;
            };
            v.refSet = [](void* p, GameObject* go) {
                Ref<T>& r = *static_cast<Ref<T>*>(p);
                if (!go) {
                    r = nullptr;
                    return true;
                }
                T* c = go->GetComponent<T>();
                if (!c) return false;
                r = c;
                return true;
            };
            v.refBase = [](void* p) -> RefBase& { return *static_cast<Ref<T>*>(p); };
            return v;
        }();
        return k;
    }
};

template <class A>
struct ValueTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> : ValueLoad<std::shared_ptr<A>> {
    static const ValueKind& Kind() {
        static const ValueKind k = [] {
            ValueKind v;
            v.tag = ValueKind::Tag::Asset;
            v.typeName = TypeNameOf<A>();
            v.assetGet = [](const void* p) -> const Asset* { return static_cast<const std::shared_ptr<A>*>(p)->get(); };
            v.assetSet = [](void* p, std::shared_ptr<Asset> any) {
                auto& held = *static_cast<std::shared_ptr<A>*>(p);
                if (!any) {
                    held = nullptr;
                    return true;
                }
                auto typed = std::dynamic_pointer_cast<A>(any);
                if (!typed) return false;
                held = std::move(typed);
                return true;
            };
            return v;
        }();
        return k;
    }
};

template <class T>
struct ValueTraits<std::vector<T>> : ValueLoad<std::vector<T>> {
    using List = std::vector<T>;
    static const ValueKind& Kind() {
        static const ValueKind k = [] {
            ValueKind v;
            v.tag = ValueKind::Tag::List;
            v.element = &ValueTraits<T>::Kind();
            v.listSize = [](const void* p) { return static_cast<const List*>(p)->size(); };
            v.listNew = [](size_t n) -> void* { return new List(n); };
            v.listFree = [](void* p) { delete static_cast<List*>(p); };
            v.listMove = [](void* dst, void* src) { *static_cast<List*>(dst) = std::move(*static_cast<List*>(src)); };
            if constexpr (std::is_same_v<T, bool>) {
                v.flagAt = [](const void* p, size_t i) { return static_cast<bool>((*static_cast<const List*>(p))[i]); };
                v.setFlagAt = [](void* p, size_t i, bool b) { (*static_cast<List*>(p))[i] = b; };
            } else {
                v.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<List*>(p))[i]; };
            }
            return v;
        }();
        return k;
    }
};

// Any other class type is a registered record.
template <class R>
struct ValueTraits<R, std::enable_if_t<std::is_class_v<R> && !detail::IsVector<R>::value && !detail::IsRef<R>::value &&
                                       !detail::IsShared<R>::value && !std::is_same_v<R, std::string> &&
                                       !std::is_same_v<R, BoundCalls> && !std::is_same_v<R, Color> &&
                                       !std::is_same_v<R, Quat> && !std::is_same_v<R, Vec2> &&
                                       !std::is_same_v<R, Vec3> && !std::is_same_v<R, Vec4>>> : ValueLoad<R> {
    static const TypeInfo& Info() {
        if (!RecordKey<R>::info) throw FieldError("record type " + std::string(TypeNameOf<R>()) + " is not registered");
        return *RecordKey<R>::info;
    }
    static const ValueKind& Kind() {
        static const ValueKind k = [] {
            ValueKind v;
            v.tag = ValueKind::Tag::Record;
            v.typeName = TypeNameOf<R>();
            v.recordInfo = &RecordKey<R>::info;
            return v;
        }();
        return k;
    }
};

template <class V>
void ValueLoad<V>::Load(V& v, const Json& j, LoadContext& ctx) {
    detail::LoadValue(ValueTraits<V>::Kind(), &v, j, ctx);
}

namespace detail {
// A bound argument as each parameter kind takes it; a wrong kind throws
// (reflect.cpp).
bool ArgFlag(const BoundArg& a);
int ArgWhole(const BoundArg& a);
double ArgNumber(const BoundArg& a);
std::string ArgText(const BoundArg& a);
GameObject* ArgObject(const BoundArg& a);  // null when none
}  // namespace detail

// Conversion of a bound argument to an operation's parameter type.
template <class A>
struct ArgFrom {
    using D = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
    static const char* Kind() {
        if constexpr (std::is_same_v<D, bool>) return "bool";
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return "int";
        else if constexpr (std::is_floating_point_v<D>) return "float";
        else if constexpr (std::is_same_v<D, std::string>) return "string";
        else return "object";
    }
    static decltype(auto) Get(const BoundArg& a) {
        if constexpr (std::is_same_v<D, bool>) {
            return detail::ArgFlag(a);
        } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
            return static_cast<D>(detail::ArgWhole(a));
        } else if constexpr (std::is_floating_point_v<D>) {
            return static_cast<D>(detail::ArgNumber(a));
        } else if constexpr (std::is_same_v<D, std::string>) {
            return detail::ArgText(a);
        } else {
            GameObject* go = detail::ArgObject(a);
            D* p = nullptr;
            if (go) {
                if constexpr (std::is_same_v<D, GameObject>) p = go;
                else if constexpr (std::is_same_v<D, Transform>) p = &go->transform();
                else p = go->GetComponent<D>();
            }
            if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>) {
                return p;
            } else if constexpr (detail::IsRef<std::remove_cvref_t<A>>::value) {
                return std::remove_cvref_t<A>(p);
            } else {
                if (!p) ThrowMissingReference(TypeNameOf<D>());
                return static_cast<D&>(*p);
            }
        }
    }
};

namespace detail {
// What a type's table is built with, whatever the type: the typed
// TypeBuilder below only turns its members and functions into the plain
// pointers these take (reflect.cpp).
class TableBuilder {
public:
    explicit TableBuilder(TypeInfo& info) : info_(info) {}

protected:
    void AddMember(const char* name, const ValueKind& kind, void* (*at)(const FieldDesc&, void*), const void* member,
                   size_t memberSize, void (*assign)(void*, const void*));
    // `access` is taken over and freed with `freeAccess`.
    void AddProperty(const char* name, const ValueKind& kind, const void* access, void (*freeAccess)(const void*),
                     size_t valueSize, void (*makeValue)(void*), void (*endValue)(void*),
                     void (*get)(const void*, const void*, void*), void (*set)(const void*, void*, const void*));
    void AddOperation(const char* name, const char* arg, void (*call)(const OperationDesc&, Component&, const BoundArg&),
                      const void* fn, size_t fnSize);
    void SetHeader(const char* text);
    void SetTooltip(const char* text);
    void SetHidden();
    void SetMin(double lowest);
    void SetMax(double highest);
    void Inherit(const char* baseName);
    void SetMostPerFile(size_t n) { info_.mostPerFile_ = n; }

private:
    void Replace(FieldDesc f);
    FieldDesc& Last(const char* what);
    TypeInfo& info_;
    size_t last_ = static_cast<size_t>(-1);
};

template <class T, class C>
void CallOperation(const OperationDesc& op, Component& c, const BoundArg&) {
    void (C::*fn)();
    std::memcpy(&fn, op.fn, sizeof fn);
    (static_cast<C&>(static_cast<T&>(c)).*fn)();
}
template <class T, class C, class A>
void CallOperationWith(const OperationDesc& op, Component& c, const BoundArg& a) {
    void (C::*fn)(A);
    std::memcpy(&fn, op.fn, sizeof fn);
    (static_cast<C&>(static_cast<T&>(c)).*fn)(ArgFrom<A>::Get(a));
}
}  // namespace detail

// Builds the table of one type.
template <class T>
class TypeBuilder : public detail::TableBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : TableBuilder(info) {}

    template <class C, class V>
    TypeBuilder& field(const char* name, V C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "field of another class");
        static_assert(sizeof member <= sizeof(FieldDesc::member), "pointer to member too large");
        AddMember(name, ValueTraits<V>::Kind(), &detail::MemberAt<T, C, V>, &member, sizeof member, &detail::Assign<V>);
        return *this;
    }

    // A value read and written through functions (a property with a rule,
    // such as a fill amount kept in 0..1).
    template <class V, class Get, class Set>
    TypeBuilder& property(const char* name, Get get, Set set) {
        struct Access {
            Get get;
            Set set;
            static void Read(const void* a, const void* object, void* value) {
                *static_cast<V*>(value) = static_cast<const Access*>(a)->get(*detail::FromVoid<T>(object));
            }
            static void Write(const void* a, void* object, const void* value) {
                static_cast<const Access*>(a)->set(*detail::FromVoid<T>(object), *static_cast<const V*>(value));
            }
            static void Free(const void* a) { delete static_cast<const Access*>(a); }
        };
        static_assert(alignof(V) <= alignof(std::max_align_t), "property value too strictly aligned");
        AddProperty(name, ValueTraits<V>::Kind(), new Access{get, set}, &Access::Free, sizeof(V), &detail::MakeValue<V>,
                    &detail::EndValue<V>, &Access::Read, &Access::Write);
        return *this;
    }

    // Editor attributes of the field registered last (see FieldDesc):
    //   t.field("MaxHealth", &Enemy::MaxHealth).header("Stats")
    //    .field("burstSize", &Gun::burstSize).min(1).tooltip("Shots per burst")
    //    .field("Dead", &Enemy::Dead).hidden();
    TypeBuilder& header(const char* text) {
        SetHeader(text);
        return *this;
    }
    TypeBuilder& tooltip(const char* text) {
        SetTooltip(text);
        return *this;
    }
    TypeBuilder& hidden() {
        SetHidden();
        return *this;
    }
    // Only for number fields: a value read from a file below `lowest` is
    // raised to it, as an editor that accepts no smaller value would.
    TypeBuilder& min(double lowest) {
        SetMin(lowest);
        return *this;
    }
    // Only for number fields that size memory: a file value above `highest`
    // refuses the file.
    TypeBuilder& max(double highest) {
        SetMax(highest);
        return *this;
    }

    template <class C>
    TypeBuilder& operation(const char* name, void (C::*fn)()) {
        static_assert(sizeof fn <= sizeof(OperationDesc::fn), "pointer to member function too large");
        AddOperation(name, "none", &detail::CallOperation<T, C>, &fn, sizeof fn);
        return *this;
    }
    template <class C, class A>
    TypeBuilder& operation(const char* name, void (C::*fn)(A)) {
        static_assert(sizeof fn <= sizeof(OperationDesc::fn), "pointer to member function too large");
        AddOperation(name, ArgFrom<A>::Kind(), &detail::CallOperationWith<T, C, A>, &fn, sizeof fn);
        return *this;
    }

    // Takes the fields and operations of a registered base type.
    TypeBuilder& inherit(const char* baseName) {
        Inherit(baseName);
        return *this;
    }

    // At most `n` components of this type in one file (template copies
    // included): a file that holds more is refused, naming the first one past
    // the limit. For components whose cost grows with their number squared
    // (physics bodies that may all overlap).
    TypeBuilder& mostPerFile(size_t n) {
        SetMostPerFile(n);
        return *this;
    }
};

namespace detail {
// Adds a type to the registry with its default-value functions and its
// registration function, whose type is erased (RunBuild restores it).
TypeInfo& AddType(const char* name, TypeKind kind, void* (*newBare)(), void (*freeBare)(void*),
                  void (*build)(TypeInfo&), void (*buildFields)());
template <class T>
void RunBuild(TypeInfo& info) {
    TypeBuilder<T> b(info);
    reinterpret_cast<void (*)(TypeBuilder<T>&)>(info.buildFields)(b);
}
template <class T>
TypeInfo& AddTypeOf(const char* name, TypeKind kind, void (*build)(TypeBuilder<T>&)) {
    return AddType(name, kind, &NewBare<T>, &FreeBare<T>, &RunBuild<T>, reinterpret_cast<void (*)()>(build));
}
template <class T>
Component& AddTo(GameObject& g) {
    return g.AddComponent<T>();
}
}  // namespace detail

template <class T>
bool RegisterComponentType(const char* name, void (*build)(TypeBuilder<T>&)) {
    TypeInfo& info = detail::AddTypeOf<T>(name, TypeKind::Component, build);
    info.addTo = &detail::AddTo<T>;
    TypeKey<T>::info = &info;
    return true;
}

template <class T>
struct AssetFactory {
    // Sets type_ on the new asset, which links it to its table. Objects from makeBare are made
    // without this step.
    static std::shared_ptr<Asset> Make(const TypeInfo* info) {
        auto a = std::make_shared<T>();
        a->type_ = info;
        return a;
    }
};

template <class T>
bool RegisterAssetType(const char* name, void (*build)(TypeBuilder<T>&)) {
    TypeInfo& info = detail::AddTypeOf<T>(name, TypeKind::Asset, build);
    const TypeInfo* ip = &info;
    info.makeAsset = [ip] { return AssetFactory<T>::Make(ip); };
    return true;
}

template <class T>
bool RegisterRecordType(const char* name, void (*build)(TypeBuilder<T>&)) {
    RecordKey<T>::info = &detail::AddTypeOf<T>(name, TypeKind::Record, build);
    return true;
}

#define RS_CONCAT_INNER(a, b) a##b
#define RS_CONCAT(a, b) RS_CONCAT_INNER(a, b)

#define RS_REGISTER_TYPE_(KIND, T, NAME, ID)                                                              \
    static void RS_CONCAT(rs_build_, ID)(::rs::TypeBuilder<T> & t);                                     \
    [[maybe_unused]] static const bool RS_CONCAT(rs_registered_, ID) =                                   \
        ::rs::Register##KIND##Type<T>(NAME, &RS_CONCAT(rs_build_, ID));                                  \
    static void RS_CONCAT(rs_build_, ID)([[maybe_unused]] ::rs::TypeBuilder<T> & t)

#define RS_COMPONENT(T, NAME) RS_REGISTER_TYPE_(Component, T, NAME, __COUNTER__)
#define RS_ASSET(T, NAME) RS_REGISTER_TYPE_(Asset, T, NAME, __COUNTER__)
#define RS_RECORD(T, NAME) RS_REGISTER_TYPE_(Record, T, NAME, __COUNTER__)
#define RS_ENUM(E, NAME, ...) \
    [[maybe_unused]] static const bool RS_CONCAT(rs_enum_, __COUNTER__) = ::rs::RegisterEnum<E>(NAME, {__VA_ARGS__})

}  // namespace rs
