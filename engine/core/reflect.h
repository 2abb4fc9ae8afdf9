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
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace rs {

using Json = nlohmann::json;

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
    // (throws) and the rest are not run, like any failing callback.
    void Invoke() const;
    bool empty() const { return calls.empty(); }
    // Adds a call from code. Unlike loading from a file, this does not check that the target has
    // the operation; a missing one shows as an exception from Invoke.
    void Add(GameObject& target, std::string call, BoundArg arg = {}) {
        calls.push_back({Ref<GameObject>(&target), std::move(call), std::move(arg)});
    }
};

// One row of the table, with the field's type erased. The void pointers must have the form
// detail::ToVoid gives: the Object* of a component, the Asset* of an asset, the record itself
// otherwise. The stored functions convert back with FromVoid, so a plain pointer to a derived
// component could lead to the wrong address.
struct FieldDesc {
    std::string name;
    std::function<Json()> describe;
    std::function<Json(const void*, SaveContext&)> save;
    // Overwrites the field from JSON or throws FieldError. min() and max() wrap this function, so
    // their limits act on values read from files and not on those set by code.
    std::function<void(void*, const Json&, LoadContext&)> load;
    // Assigns the value as it is: a copied reference still points at the source's object until it
    // is remapped through visitRefs.
    std::function<void(void*, const void*)> copy;
    std::function<void(void*, const RefVisitor&)> visitRefs;  // null when the kind holds no references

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
    // Raises a number field below `lowest` to it; null for other kinds.
    std::function<void(void*, double lowest)> raiseTo;
};

// The argument kind is the text ArgFrom::Kind gives, and BoundCallsFromJson compares a file's
// argument with it before it keeps the call.
struct OperationDesc {
    std::string name;
    std::string arg;  // "none", "int", "float", "bool", "string", "object"
    // Expects a component of the type the operation was registered for, or one derived from it,
    // since it casts down without a check.
    std::function<void(Component&, const BoundArg&)> invoke;
};

enum class TypeKind { Component, Record, Asset };

// One registered type. Registration sets the name, the kind and the callbacks; fields_ and
// operations_ stay empty until the type is built, so code that reads them directly must call Build
// first, as inherit() does.
struct TypeInfo {
    std::string name;
    TypeKind kind = TypeKind::Component;
    std::function<Component&(GameObject&)> addTo;           // components
    std::function<std::shared_ptr<Asset>()> makeAsset;      // assets
    std::function<std::shared_ptr<void>()> makeBare;        // defaults for --list-components
    std::function<void(TypeInfo&)> build;                   // fills fields and operations
    bool built = false;
    bool building = false;
    std::vector<FieldDesc> fields_;
    std::vector<OperationDesc> operations_;

    const std::vector<FieldDesc>& fields() const;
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

std::string JsonKind(const Json& j);
std::string IndexTag(size_t i);  // "[i]"
// Throws FieldError with the expected form and a short excerpt of the value. As it does not
// return, it can close a function that has to return a value.
[[noreturn]] void TypeMismatch(const char* expected, const Json& got);
Json SaveRecordFields(const TypeInfo& t, const void* p, SaveContext& ctx);
void LoadRecordFields(const TypeInfo& t, void* p, const Json& j, LoadContext& ctx);
GameObject* ResolveRefJson(const Json& j, LoadContext& ctx);
Json BoundCallsToJson(const BoundCalls& c, SaveContext& ctx);
void BoundCallsFromJson(BoundCalls& c, const Json& j, LoadContext& ctx);
Json ColorToJson(const Color& c);
Color ColorFromJson(const Json& j);
std::string NameOfComponentType(const TypeInfo* info, std::string_view fallback);
}  // namespace detail

// How each value kind reads, writes, describes itself and shows its references.
template <class V, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<bool> {
    static Json Describe() { return {{"type", "bool"}}; }
    static Json Save(const bool& v, SaveContext&) { return v; }
    // Whole numbers count as flags too: 0 is false and any other is true. A fraction form such as
    // 1.0 is refused.
    static void Load(bool& v, const Json& j, LoadContext&) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_integer()) v = j.get<long long>() != 0;
        else detail::TypeMismatch("a flag", j);
    }
    static constexpr bool kHasRefs = false;
};

template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static Json Describe() { return {{"type", "int"}}; }
    static Json Save(const I& v, SaveContext&) { return v; }
    static void Load(I& v, const Json& j, LoadContext&) {
        // A whole number the field cannot hold is refused, never wrapped.
        constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
        // Computes max + 1 exactly. For a 32-bit int this is (1073741823 + 1) * 2.0 = 2147483648,
        // so 2147483647 passes the strict comparison and 2147483648 does not. For 64-bit types max
        // itself would be rounded on conversion to double, while max / 2 + 1 is a power of two and
        // converts exactly.
        constexpr double above = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
        double d = j.is_number() ? j.get<double>() : 0;
        // Every number passes this test first, which keeps the casts below in range. 3.0 is taken
        // as 3 and 3.5 fails the trunc test. For a 32-bit int, 3e9 is whole but too large, which
        // picks the first of the two messages.
        if (j.is_number() && !(d >= lo && d < above && d == std::trunc(d))) {
            if (d == std::trunc(d)) detail::TypeMismatch("a whole number that fits the field", j);
            detail::TypeMismatch("a whole number", j);
        }
        // Integers are read as integers and not taken from d, because a double holds whole numbers
        // exactly only up to 2^53.
        if (j.is_number_unsigned()) v = static_cast<I>(j.get<unsigned long long>());
        else if (j.is_number_integer()) v = static_cast<I>(j.get<long long>());
        else if (j.is_number_float()) v = static_cast<I>(d);
        else detail::TypeMismatch("a whole number", j);
    }
    static constexpr bool kHasRefs = false;
};

template <class F>
struct ValueTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static Json Describe() { return {{"type", "float"}}; }
    static Json Save(const F& v, SaveContext&) { return v; }
    static void Load(F& v, const Json& j, LoadContext&) {
        if (j.is_number()) v = j.get<F>();
        else detail::TypeMismatch("a number", j);
    }
    static constexpr bool kHasRefs = false;
};

template <>
struct ValueTraits<std::string> {
    static Json Describe() { return {{"type", "string"}}; }
    static Json Save(const std::string& v, SaveContext&) { return v; }
    static void Load(std::string& v, const Json& j, LoadContext&) {
        if (j.is_string()) v = j.get<std::string>();
        else detail::TypeMismatch("a text", j);
    }
    static constexpr bool kHasRefs = false;
};

template <class E>
struct ValueTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Json Describe() {
        Json vals = Json::array();
        for (auto& [n, v] : EnumInfo<E>::Values()) vals.push_back({{"name", n}, {"value", v}});
        return {{"type", "enum"}, {"enum", EnumInfo<E>::Name()}, {"values", vals}};
    }
    // A value with no name of its own, such as the flags 1 and 2 combined into 3, is written as
    // its number, which One reads back.
    static Json Save(const E& v, SaveContext&) {
        auto raw = static_cast<long long>(v);
        for (auto& [n, x] : EnumInfo<E>::Values())
            if (x == raw) return n;
        return raw;
    }
    // Reads one name or number. A number is taken without checking that it is registered, which
    // combined flags depend on; an unknown name is refused with a list of the known ones.
    static long long One(const Json& j) {
        if (j.is_number_integer()) return j.get<long long>();
        if (j.is_string()) {
            for (auto& [n, x] : EnumInfo<E>::Values())
                if (n == j.get<std::string>()) return x;
            std::string names;
            for (auto& [n, x] : EnumInfo<E>::Values()) names += (names.empty() ? "" : ", ") + n;
            throw FieldError("unknown " + EnumInfo<E>::Name() + " value \"" + j.get<std::string>() +
                             "\" (expected one of: " + names + ")");
        }
        detail::TypeMismatch("an enumeration name or number", j);
    }
    static void Load(E& v, const Json& j, LoadContext&) {
        // With names for 1 and 4, a list of both gives 1 | 4 = 5. An empty list gives 0.
        if (j.is_array()) {  // flags: names or numbers or-ed together
            long long acc = 0;
            for (auto& x : j) acc |= One(x);
            v = static_cast<E>(acc);
        } else {
            v = static_cast<E>(One(j));
        }
    }
    static constexpr bool kHasRefs = false;
};

template <glm::length_t N>
struct VecTraits {
    using V = glm::vec<N, float, glm::defaultp>;
    static Json Describe() { return {{"type", "vec" + std::to_string(N)}}; }
    static Json Save(const V& v, SaveContext&) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static void Load(V& v, const Json& j, LoadContext&) {
        // The list needs exactly N entries; missing ones are not filled in and extra ones are not
        // dropped.
        if (!j.is_array() || j.size() != static_cast<size_t>(N)) detail::TypeMismatch(kExpected, j);
        for (glm::length_t i = 0; i < N; ++i) {
            if (!j[i].is_number()) detail::TypeMismatch(kExpected, j);
            v[i] = j[i].get<float>();
        }
    }
    static inline const char* kExpected = N == 2 ? "a list of 2 numbers" : N == 3 ? "a list of 3 numbers" : "a list of 4 numbers";
    static constexpr bool kHasRefs = false;
};
template <>
struct ValueTraits<Vec2> : VecTraits<2> {};
template <>
struct ValueTraits<Vec3> : VecTraits<3> {};
template <>
struct ValueTraits<Vec4> : VecTraits<4> {};

template <>
struct ValueTraits<Color> {
    static Json Describe() { return {{"type", "color"}}; }
    static Json Save(const Color& v, SaveContext&) { return detail::ColorToJson(v); }
    static void Load(Color& v, const Json& j, LoadContext&) { v = detail::ColorFromJson(j); }
    static constexpr bool kHasRefs = false;
};

template <>
struct ValueTraits<Quat> {
    static Json Describe() { return {{"type", "rotation"}, {"format", "Euler degrees [x, y, z]"}}; }
    static Json Save(const Quat& v, SaveContext&) {
        Vec3 e = EulerAngles(v);
        return Json::array({e.x, e.y, e.z});
    }
    // Reuses the Vec3 rules, so the file has to give exactly three numbers, and turns the angles
    // into a quaternion afterwards.
    static void Load(Quat& v, const Json& j, LoadContext& ctx) {
        Vec3 e;
        ValueTraits<Vec3>::Load(e, j, ctx);
        v = Euler(e);
    }
    static constexpr bool kHasRefs = false;
};

template <class T>
struct ValueTraits<Ref<T>> {
    static Json Describe() {
        std::string to;
        if constexpr (std::is_same_v<T, GameObject>) to = "GameObject";
        else if constexpr (std::is_same_v<T, Transform>) to = "Transform";
        else to = detail::NameOfComponentType(TypeKey<T>::info, TypeNameOf<T>());
        return {{"type", "ref"}, {"to", to}};
    }
    static Json Save(const Ref<T>& v, SaveContext& ctx) {
        // get() is null for a destroyed target too, so such a reference is written as null.
        T* p = v.get();
        if (!p) return nullptr;
        // A component or transform is written as its game object. Which component is meant follows
        // from the field's type when the file is read.
        if constexpr (std::is_same_v<T, GameObject>) return ctx.RefJson(p);
        else return ctx.RefJson(&p->gameObject());
    }
    static void Load(Ref<T>& v, const Json& j, LoadContext& ctx) {
        // Null is a valid value and clears the reference; ResolveRefJson would refuse it, so it is
        // handled before the call.
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        GameObject* go = detail::ResolveRefJson(j, ctx);
        if constexpr (std::is_same_v<T, GameObject>) {
            v = go;
        } else if constexpr (std::is_same_v<T, Transform>) {
            v = &go->transform();
        } else {
            // An object without the needed component is an error at load time, with the field's
            // path in the message, and not an empty reference that fails on first use.
            T* c = go->GetComponent<T>();
            if (!c)
                throw FieldError("object '" + go->Path() + "' has no " +
                                 detail::NameOfComponentType(TypeKey<T>::info, TypeNameOf<T>()) + " component");
            v = c;
        }
    }
    static void Visit(Ref<T>& v, const RefVisitor& f) { f(v); }
    static constexpr bool kHasRefs = true;
};

template <class A>
struct ValueTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    // The target type is given by its C++ name, not by the name the asset type was registered
    // under.
    static Json Describe() { return {{"type", "asset"}, {"to", std::string(TypeNameOf<A>())}}; }
    static Json Save(const std::shared_ptr<A>& v, SaveContext&) {
        if (!v) return nullptr;
        return {{"asset", v->assetName()}};
    }
    static void Load(std::shared_ptr<A>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
            detail::TypeMismatch("{\"asset\": name}", j);
        auto any = ctx.LoadAsset(j["asset"].get<std::string>());
        // The cast gives null both for an asset of another type and for a null result of
        // LoadAsset, so both end in the error below.
        auto typed = std::dynamic_pointer_cast<A>(any);
        if (!typed)
            throw FieldError("asset \"" + j["asset"].get<std::string>() + "\" is not a " +
                             std::string(TypeNameOf<A>()));
        v = typed;
    }
    static constexpr bool kHasRefs = false;
};

template <>
struct ValueTraits<BoundCalls> {
    static Json Describe() { return {{"type", "calls"}, {"format", "[{\"target\": {\"ref\": path}, \"call\": name, \"arg\": value}]"}}; }
    static Json Save(const BoundCalls& v, SaveContext& ctx) { return detail::BoundCallsToJson(v, ctx); }
    static void Load(BoundCalls& v, const Json& j, LoadContext& ctx) { detail::BoundCallsFromJson(v, j, ctx); }
    // Visits the target and, when the argument holds an object, that reference as well, so that
    // both can be remapped in a copy.
    static void Visit(BoundCalls& v, const RefVisitor& f) {
        for (auto& c : v.calls) {
            f(c.target);
            if (auto* r = std::get_if<Ref<GameObject>>(&c.arg)) f(*r);
        }
    }
    static constexpr bool kHasRefs = true;
};

template <class T>
struct ValueTraits<std::vector<T>> {
    static Json Describe() { return {{"type", "list"}, {"of", ValueTraits<T>::Describe()}}; }
    static Json Save(const std::vector<T>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (auto& x : v) a.push_back(ValueTraits<T>::Save(x, ctx));
        return a;
    }
    static void Load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) detail::TypeMismatch("a list", j);
        // Entries are read into a fresh vector. A list in the file thus replaces the old one as a
        // whole, record fields missing from an entry keep the defaults of T, and an error leaves v
        // unchanged.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                // std::vector<bool> packs its entries, and out[i] is a proxy that cannot bind to
                // bool&, so the flag is read into a local first.
                if constexpr (std::is_same_v<T, bool>) {
                    bool b = false;
                    ValueTraits<bool>::Load(b, j[i], ctx);
                    out[i] = b;
                } else {
                    ValueTraits<T>::Load(out[i], j[i], ctx);
                }
            } catch (const FieldError& e) {
                throw e.Prefixed(detail::IndexTag(i));
            }
        }
        v = std::move(out);
    }
    static void Visit(std::vector<T>& v, const RefVisitor& f) {
        if constexpr (ValueTraits<T>::kHasRefs)
            for (auto& x : v) ValueTraits<T>::Visit(x, f);
    }
    // Follows the element type, so a list of lists of references is visited while a list of
    // numbers gets no visitor.
    static constexpr bool kHasRefs = ValueTraits<T>::kHasRefs;
};

// Any other class type is a registered record.
template <class R>
struct ValueTraits<R, std::enable_if_t<std::is_class_v<R> && !detail::IsVector<R>::value && !detail::IsRef<R>::value &&
                                       !detail::IsShared<R>::value && !std::is_same_v<R, std::string> &&
                                       !std::is_same_v<R, BoundCalls> && !std::is_same_v<R, Color> &&
                                       !std::is_same_v<R, Quat> && !std::is_same_v<R, Vec2> &&
                                       !std::is_same_v<R, Vec3> && !std::is_same_v<R, Vec4>>> {
    // Looked up on use and not during registration, so a component may register before the records
    // its fields are made of.
    static const TypeInfo& Info() {
        if (!RecordKey<R>::info) throw FieldError("record type " + std::string(TypeNameOf<R>()) + " is not registered");
        return *RecordKey<R>::info;
    }
    static Json Describe() {
        const TypeInfo& t = Info();
        Json fields = Json::array();
        for (auto& f : t.fields()) fields.push_back({{"name", f.name}, {"type", f.describe()}});
        return {{"type", "record"}, {"record", t.name}, {"fields", fields}};
    }
    static Json Save(const R& v, SaveContext& ctx) { return detail::SaveRecordFields(Info(), &v, ctx); }
    static void Load(R& v, const Json& j, LoadContext& ctx) { detail::LoadRecordFields(Info(), &v, j, ctx); }
    // Fields without references are passed over here; nested records and lists are followed
    // through their own visitors.
    static void Visit(R& v, const RefVisitor& f) {
        for (auto& fd : Info().fields())
            if (fd.visitRefs) fd.visitRefs(&v, f);
    }
    static constexpr bool kHasRefs = true;  // decided per field at run time
};

// Conversion of a bound argument to an operation's parameter type.
template <class A>
struct ArgFrom {
    using D = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
    // Gives the name that a file's argument is checked against. Const, references and one pointer
    // are stripped first, so const std::string& counts as "string" and both Enemy* and Enemy& as
    // "object". Enums count as "int". The flag test comes first because bool is an integral type
    // too.
    static const char* Kind() {
        if constexpr (std::is_same_v<D, bool>) return "bool";
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return "int";
        else if constexpr (std::is_floating_point_v<D>) return "float";
        else if constexpr (std::is_same_v<D, std::string>) return "string";
        else return "object";
    }
    // decltype(auto) lets one function return a value, a pointer or a true reference, as the
    // chosen branch requires. Within a branch the return statements must agree on the type.
    static decltype(auto) Get(const BoundArg& a) {
        if constexpr (std::is_same_v<D, bool>) {
            // The cast yields a plain bool. Returning *b itself would give const bool&, which does
            // not match the bool returned on the next line.
            if (auto* b = std::get_if<bool>(&a)) return static_cast<bool>(*b);
            if (auto* i = std::get_if<int>(&a)) return *i != 0;
            throw std::runtime_error("the bound operation needs a flag argument");
        } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
            if (auto* i = std::get_if<int>(&a)) return static_cast<D>(*i);
            // A float is cut toward zero by way of int: 2.7 becomes 2.
            if (auto* f = std::get_if<float>(&a)) return static_cast<D>(static_cast<int>(*f));
            throw std::runtime_error("the bound operation needs a whole-number argument");
        } else if constexpr (std::is_floating_point_v<D>) {
            if (auto* f = std::get_if<float>(&a)) return static_cast<D>(*f);
            if (auto* i = std::get_if<int>(&a)) return static_cast<D>(*i);
            throw std::runtime_error("the bound operation needs a number argument");
        } else if constexpr (std::is_same_v<D, std::string>) {
            // Returns a copy, which lives until the bound method returns, so a const std::string&
            // parameter may refer to it during the call.
            if (auto* s = std::get_if<std::string>(&a)) return std::string(*s);
            throw std::runtime_error("the bound operation needs a text argument");
        } else {
            // Picks from the bound object what the parameter asks for: the object itself, its
            // transform or a component of type D. No argument, a destroyed object and a missing
            // component all leave p null.
            GameObject* go = nullptr;
            if (auto* r = std::get_if<Ref<GameObject>>(&a)) go = r->get();
            D* p = nullptr;
            if (go) {
                if constexpr (std::is_same_v<D, GameObject>) p = go;
                else if constexpr (std::is_same_v<D, Transform>) p = &go->transform();
                else p = go->GetComponent<D>();
            }
            // A pointer parameter receives null as it is, so the operation has to test for it. A
            // reference cannot be null, so that case throws MissingReferenceError in the last
            // branch.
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

// Builds the table of one type.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // C is deduced as the class that declares the member, which may be a base of T when the member
    // is inherited. The pointer is still converted to T first, and the member pointer then reaches
    // it through that base.
    template <class C, class V>
    TypeBuilder& field(const char* name, V C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "field of another class");
        FieldDesc f;
        f.name = name;
        f.describe = [] { return ValueTraits<V>::Describe(); };
        f.save = [member](const void* p, SaveContext& ctx) {
            return ValueTraits<V>::Save(detail::FromVoid<T>(p)->*member, ctx);
        };
        f.load = [member](void* p, const Json& j, LoadContext& ctx) {
            ValueTraits<V>::Load(detail::FromVoid<T>(p)->*member, j, ctx);
        };
        f.copy = [member](void* dst, const void* src) {
            detail::FromVoid<T>(dst)->*member = detail::FromVoid<T>(src)->*member;
        };
        // Kinds that hold no references get no visitor, so code that walks references can skip
        // them by testing for null.
        if constexpr (ValueTraits<V>::kHasRefs) {
            f.visitRefs = [member](void* p, const RefVisitor& v) {
                ValueTraits<V>::Visit(detail::FromVoid<T>(p)->*member, v);
            };
        }
        // Set for numbers only. min() and max() take its presence as the sign that the field is a
        // number.
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
            f.raiseTo = [member](void* p, double lowest) {
                V& v = detail::FromVoid<T>(p)->*member;
                if (static_cast<double>(v) < lowest) v = static_cast<V>(lowest);
            };
        }
        Replace(std::move(f));
        return *this;
    }

    // A value read and written through functions (a property with a rule,
    // such as a fill amount kept in 0..1).
    template <class V, class Get, class Set>
    TypeBuilder& property(const char* name, Get get, Set set) {
        // No visitRefs is set for a property, so references inside its value are not walked or
        // remapped; field() does that for plain members.
        FieldDesc f;
        f.name = name;
        f.describe = [] { return ValueTraits<V>::Describe(); };
        f.save = [get](const void* p, SaveContext& ctx) {
            V v = get(*detail::FromVoid<T>(p));
            return ValueTraits<V>::Save(v, ctx);
        };
        f.load = [set](void* p, const Json& j, LoadContext& ctx) {
            // Reading starts from a default V and not from the current value, and it reaches the
            // object only through set, so the setter's rule holds for values from files too.
            V v{};
            ValueTraits<V>::Load(v, j, ctx);
            set(*detail::FromVoid<T>(p), v);
        };
        // The getter has to accept a const object, since the source of a copy is const. The setter
        // runs on the target, with whatever else it does there.
        f.copy = [get, set](void* dst, const void* src) { set(*detail::FromVoid<T>(dst), get(*detail::FromVoid<T>(src))); };
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
            f.raiseTo = [get, set](void* p, double lowest) {
                T& obj = *detail::FromVoid<T>(p);
                if (static_cast<double>(get(obj)) < lowest) set(obj, static_cast<V>(lowest));
            };
        }
        Replace(std::move(f));
        return *this;
    }

    // Editor attributes of the field registered last (see FieldDesc):
    //   t.field("MaxHealth", &Enemy::MaxHealth).header("Stats")
    //    .field("burstSize", &Gun::burstSize).min(1).tooltip("Shots per burst")
    //    .field("Dead", &Enemy::Dead).hidden();
    TypeBuilder& header(const char* text) {
        Last("header").header = text;
        return *this;
    }
    TypeBuilder& tooltip(const char* text) {
        Last("tooltip").tooltip = text;
        return *this;
    }
    TypeBuilder& hidden() {
        Last("hidden").hidden = true;
        return *this;
    }
    // Only for number fields: a value read from a file below `lowest` is
    // raised to it, as an editor that accepts no smaller value would.
    TypeBuilder& min(double lowest) {
        FieldDesc& f = Last("min");
        if (!f.raiseTo)
            throw std::logic_error("min() needs a number field, not " + info_.name + "." + f.name);
        f.min = lowest;
        // The earlier load is copied into the new one, which calls it first. A value of the wrong
        // kind is still refused; then, with min(1), a 0 becomes 1 and a 5 stays 5. The default set
        // in code is not raised.
        auto load = f.load;
        auto raise = f.raiseTo;
        f.load = [load, raise, lowest](void* p, const Json& j, LoadContext& ctx) {
            load(p, j, ctx);
            raise(p, lowest);
        };
        return *this;
    }

    // Only for number fields that size memory: a file value above `highest`
    // refuses the file.
    TypeBuilder& max(double highest) {
        FieldDesc& f = Last("max");
        if (!f.raiseTo)
            throw std::logic_error("max() needs a number field, not " + info_.name + "." + f.name);
        f.max = highest;
        auto load = f.load;
        // The limit is tested before the earlier load runs, so a value that is too large does not
        // reach the field. With max(64), 64 is loaded and 65 is refused. Values that are not
        // numbers go on to load, which reports them. min() and max() can be combined, each
        // wrapping what the other left.
        f.load = [load, highest](void* p, const Json& j, LoadContext& ctx) {
            if (j.is_number() && j.get<double>() > highest)
                throw FieldError("at most " + std::to_string(static_cast<long long>(highest)) + " allowed, got " +
                                 j.dump());
            load(p, j, ctx);
        };
        return *this;
    }

    // For methods without a parameter; an argument stored in the call is ignored. C may be a base
    // of T that declares the method.
    template <class C>
    TypeBuilder& operation(const char* name, void (C::*fn)()) {
        info_.operations_.push_back(
            {name, "none", [fn](Component& c, const BoundArg&) { (static_cast<C&>(static_cast<T&>(c)).*fn)(); }});
        return *this;
    }
    // For methods with one parameter. The kind is fixed here from A, while the value is converted
    // by ArgFrom on each call, so an unsuitable argument bound in code throws when the call runs.
    template <class C, class A>
    TypeBuilder& operation(const char* name, void (C::*fn)(A)) {
        info_.operations_.push_back({name, ArgFrom<A>::Kind(), [fn](Component& c, const BoundArg& a) {
                                         (static_cast<C&>(static_cast<T&>(c)).*fn)(ArgFrom<A>::Get(a));
                                     }});
        return *this;
    }

    // Takes the fields and operations of a registered base type.
    TypeBuilder& inherit(const char* baseName);

private:
    // Keeps field names unique. A name registered again, for example after inherit(), overwrites
    // the whole descriptor in its old place, so the order of fields stays and earlier attributes
    // are lost. last_ then marks the field that header(), min() and the other attribute calls
    // change.
    void Replace(FieldDesc f) {
        for (size_t i = 0; i < info_.fields_.size(); ++i)
            if (info_.fields_[i].name == f.name) {
                info_.fields_[i] = std::move(f);
                last_ = i;
                return;
            }
        last_ = info_.fields_.size();
        info_.fields_.push_back(std::move(f));
    }
    FieldDesc& Last(const char* what) {
        // last_ starts as the largest size_t, so an attribute given before the first field is
        // caught by this test.
        if (last_ >= info_.fields_.size())
            throw std::logic_error(std::string(what) + "() of " + info_.name + " comes before any field");
        return info_.fields_[last_];
    }
    TypeInfo& info_;
    size_t last_ = static_cast<size_t>(-1);
};

// Belongs before the type's own fields: inherited ones go through Replace and would overwrite a
// field of the same name registered earlier. They bring their attributes along. Operations are
// appended without such a check, and FindOperation takes the first of equal names.
template <class T>
TypeBuilder<T>& TypeBuilder<T>::inherit(const char* baseName) {
    auto* base = const_cast<TypeInfo*>(TypeRegistry::Get().Find(baseName));
    if (!base) throw std::logic_error(std::string("base type not registered: ") + baseName);
    // The base may be registered but not yet built, in which case its fields_ would still be
    // empty. This nested call is also where Build notices a circle of base types.
    TypeRegistry::Get().Build(*base);
    for (auto& f : base->fields_) Replace(f);
    for (auto& o : base->operations_) info_.operations_.push_back(o);
    return *this;
}

namespace detail {
// A default-made T, pointed at as the field table expects (for defaults).
template <class T>
std::shared_ptr<void> MakeBare() {
    // The returned pointer shares ownership with sp, so the object is destroyed as a T, while the
    // address it holds is the one ToVoid gives and may differ from that of the T.
    auto sp = std::make_shared<T>();
    return std::shared_ptr<void>(sp, ToVoid(sp.get()));
}
// Wraps the typed build function so that TypeInfo can store it without knowing T. The TypeBuilder
// lives only for that one run.
template <class T>
std::function<void(TypeInfo&)> Builder(void (*build)(TypeBuilder<T>&)) {
    return [build](TypeInfo& i) {
        TypeBuilder<T> b(i);
        build(b);
    };
}
}  // namespace detail

// Stores only the name and the callbacks; Build fills the fields later. Registration thus does not
// depend on the order in which source files are initialised, and base types, records and enums may
// register afterwards. The returned true merely gives the macro's static variable an initial
// value.
template <class T>
bool RegisterComponentType(const char* name, void (*build)(TypeBuilder<T>&)) {
    TypeInfo& info = TypeRegistry::Get().Add(name, TypeKind::Component);
    info.addTo = [](GameObject& g) -> Component& { return g.AddComponent<T>(); };
    info.makeBare = &detail::MakeBare<T>;
    info.build = detail::Builder<T>(build);
    // Lets descriptions and error messages find the registered name from T alone.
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
    TypeInfo& info = TypeRegistry::Get().Add(name, TypeKind::Asset);
    const TypeInfo* ip = &info;
    // Captures the address of the registry's entry, which does not move when more types are added.
    info.makeAsset = [ip] { return AssetFactory<T>::Make(ip); };
    info.makeBare = &detail::MakeBare<T>;
    info.build = detail::Builder<T>(build);
    return true;
}

template <class T>
bool RegisterRecordType(const char* name, void (*build)(TypeBuilder<T>&)) {
    TypeInfo& info = TypeRegistry::Get().Add(name, TypeKind::Record);
    info.makeBare = &detail::MakeBare<T>;
    info.build = detail::Builder<T>(build);
    // ValueTraits reaches the record's table through this pointer; until it is set, Info() throws.
    RecordKey<T>::info = &info;
    return true;
}

// Two steps are needed so that an argument such as __COUNTER__ is expanded before ## pastes it.
// Pasting directly would give the name rs_enum___COUNTER__ each time, and a second use in the same
// source file would clash.
#define RS_CONCAT_INNER(a, b) a##b
#define RS_CONCAT(a, b) RS_CONCAT_INNER(a, b)

// Declares the build function, registers the type through a static bool whose initialiser runs at
// start-up, and ends with the head of the function's definition, so the braces written after the
// macro become its body. ID arrives already expanded, which gives the declaration, the address
// taken and the definition the same number.
#define RS_REGISTER_TYPE_(KIND, T, NAME, ID)                                                              \
    static void RS_CONCAT(rs_build_, ID)(::rs::TypeBuilder<T> & t);                                     \
    [[maybe_unused]] static const bool RS_CONCAT(rs_registered_, ID) =                                   \
        ::rs::Register##KIND##Type<T>(NAME, &RS_CONCAT(rs_build_, ID));                                  \
    static void RS_CONCAT(rs_build_, ID)([[maybe_unused]] ::rs::TypeBuilder<T> & t)

#define RS_COMPONENT(T, NAME) RS_REGISTER_TYPE_(Component, T, NAME, __COUNTER__)
#define RS_ASSET(T, NAME) RS_REGISTER_TYPE_(Asset, T, NAME, __COUNTER__)
#define RS_RECORD(T, NAME) RS_REGISTER_TYPE_(Record, T, NAME, __COUNTER__)
// The pairs come in through __VA_ARGS__ because braces do not protect commas from the
// preprocessor: {"Pistol", 0} alone already counts as two macro arguments.
#define RS_ENUM(E, NAME, ...) \
    [[maybe_unused]] static const bool RS_CONCAT(rs_enum_, __COUNTER__) = ::rs::RegisterEnum<E>(NAME, {__VA_ARGS__})

}  // namespace rs
