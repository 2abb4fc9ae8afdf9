// engine/core/reflect.cpp
#include "engine/core/reflect.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/core/engine.h"
#include "engine/core/frame_stamp.h"
#include "engine/core/log.h"
#include "engine/core/reflect_json.h"

namespace rs {

// Keeps the registry of types, describes a type as JSON, runs bound calls, and holds the JSON
// helpers behind the templates in the header. A type's fields and operations are filled on first
// use: fields(), operations() and the searches go through TypeRegistry::Build, which runs the
// stored build callback. On reading, data flows from LoadRecordFields into each field's load
// function and back into these helpers, and a FieldError gains a piece of its path as it leaves a
// list entry or a record key. On writing, a SaveContext decides how a referenced object is named.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, TypeKind kind) {
    // Names are unique across components, records and assets together. The registration macros
    // call this while static variables are initialised, where an escaping exception ends the
    // program.
    for (auto& t : types_)
        if (t->name == name) throw std::logic_error("type registered twice: " + name);
    auto t = std::make_unique<TypeInfo>();
    t->name = std::move(name);
    t->kind = kind;
    // Each TypeInfo has its own allocation, so the pointers kept by TypeKey, RecordKey and the
    // asset factories stay valid when the vector grows.
    types_.push_back(std::move(t));
    return *types_.back();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* TypeRegistry::FindComponent(std::string_view name) const {
    const TypeInfo* t = Find(name);
    // A record or an asset with this name counts as not found.
    return t && t->kind == TypeKind::Component ? t : nullptr;
}

void TypeRegistry::Build(TypeInfo& t) {
    if (t.built) return;
    // inherit() builds the base type from inside the derived type's callback. If A inherits B and
    // B inherits A, Build(A) runs Build(B), which comes back to A while building is still set and
    // stops here instead of recursing without end.
    if (t.building) throw std::logic_error("type " + t.name + " inherits from itself");
    t.building = true;
    if (t.build) t.build(t);
    t.building = false;
    t.built = true;
}

void TypeRegistry::BuildAll() {
    for (auto& t : types_) Build(*t);
}

const std::vector<FieldDesc>& TypeInfo::fields() const {
    // The cast is allowed because the registry owns its TypeInfo objects as non-const. Build
    // callbacks have to use fields_ directly: calling fields() on a type that is still being built
    // leads back into Build and throws.
    if (!built) TypeRegistry::Get().Build(const_cast<TypeInfo&>(*this));
    return fields_;
}

size_t TypeInfo::mostPerFile() const {
    if (!built) TypeRegistry::Get().Build(const_cast<TypeInfo&>(*this));
    return mostPerFile_;
}

const std::vector<OperationDesc>& TypeInfo::operations() const {
    if (!built) TypeRegistry::Get().Build(const_cast<TypeInfo&>(*this));
    return operations_;
}

const FieldDesc* TypeInfo::FindField(std::string_view n) const {
    for (auto& f : fields())
        if (f.name == n) return &f;
    return nullptr;
}

const OperationDesc* TypeInfo::FindOperation(std::string_view n) const {
    for (auto& o : operations())
        if (o.name == n) return &o;
    return nullptr;
}

namespace {
class NullSaveContext : public SaveContext {
public:
    // Defaults are described without a scene, so a reference has nothing to be named by and
    // becomes null.
    Json RefJson(const GameObject*) override { return nullptr; }
};
}  // namespace

Json TypeInfo::Describe() const {
    const char* kinds[] = {"component", "record", "asset"};
    Json j;
    j["name"] = name;
    j["kind"] = kinds[static_cast<int>(kind)];
    std::unique_ptr<void, void (*)(void*)> bare(newBare && freeBare ? newBare() : nullptr,
                                                 freeBare ? freeBare : [](void*) {});
    NullSaveContext ctx;
    Json fs = Json::array();
    for (auto& f : fields()) {
        Json fj{{"name", f.name}, {"type", f.describe()}};
        if (!f.header.empty()) fj["header"] = f.header;
        if (!f.tooltip.empty()) fj["tooltip"] = f.tooltip;
        if (f.hidden) fj["hidden"] = true;
        if (f.min) fj["min"] = *f.min;
        if (f.max) fj["max"] = *f.max;
        if (bare) {
            void* p = bare.get();  // already the pointer the table expects
            try {
                fj["default"] = f.save(p, ctx);
            } catch (const std::exception&) {
                fj["default"] = nullptr;
            }
        }
        fs.push_back(fj);
    }
    j["fields"] = fs;
    Json ops = Json::array();
    for (auto& o : operations()) ops.push_back({{"name", o.name}, {"arg", o.arg}});
    j["operations"] = ops;
    return j;
}

Json PathSaveContext::RefJson(const GameObject* target) {
    if (!target) return nullptr;
    const GameObject& root = target->transform().root().gameObject();
    // A root that carries a template name leads to the template form that ResolveRefJson reads;
    // other objects fall through to a scene path.
    if (!root.templateName().empty()) {
        if (&root == target) return Json{{"template", root.templateName()}};
        // Drops the root's name and one separator character from the front, which leaves a path
        // relative to the root. For a root called Menu, five characters go.
        std::string rel = target->Path().substr(root.name().size() + 1);
        return Json{{"template", root.templateName()}, {"path", rel}};
    }
    return Json{{"ref", target->Path()}};
}

namespace {
// Bound calls running inside one another on this thread, and whether the
// current chain hit the limit (then every call refuses until it unwinds).
thread_local int g_callDepth = 0;
thread_local bool g_callChainStopped = false;
// The frame whose too-deep chain was reported: one line a frame, however
// many chains the frame starts.
thread_local long g_reportedFrame = -1;
// The call running at the deepest level: the one that raised the chain.
thread_local const BoundCall* g_running = nullptr;
}  // namespace

void BoundCalls::Invoke() const {
    if (g_callChainStopped) return;
    if (g_callDepth >= kMaxCallDepth) {
        // A call that raises itself (a path trigger whose call fires the path
        // again): stopped here with one line; the frame goes on.
        g_callChainStopped = true;
        long frame = FrameStamp();
        if (frame == g_reportedFrame) return;
        g_reportedFrame = frame;
        const BoundCall* first = g_running ? g_running : calls.empty() ? nullptr : &calls.front();
        GameObject* go = first ? first->target.get() : nullptr;
        Log::Error("bound call " + (first ? first->call : std::string("(none)")) + " on '" +
                   (go ? go->Path() : std::string("(missing)")) + "' raised itself more than " +
                   std::to_string(kMaxCallDepth) + " levels deep; the rest of this chain is skipped");
        return;
    }
    struct Depth {
        const BoundCall* outer = g_running;
        Depth() { ++g_callDepth; }
        ~Depth() {
            g_running = outer;
            if (--g_callDepth == 0) g_callChainStopped = false;
        }
    } depth;
    for (auto& call : calls) {
        GameObject* go = call.target.get();
        if (!go) ThrowMissingReference("GameObject (target of the bound call " + call.call + ")");
        bool done = false;
        for (auto& c : go->components()) {
            const TypeInfo* t = c->typeInfo();
            if (!t) continue;
            if (const OperationDesc* op = t->FindOperation(call.call)) {
                g_running = &call;
                op->invoke(*c, call.arg);
                done = true;
                break;
            }
        }
        if (!done) throw std::runtime_error("'" + go->Path() + "' has no operation " + call.call);
    }
}

namespace detail {

std::string IndexTag(size_t i) {
    // Built in steps: GCC 12 warns falsely (-Wrestrict) on "[" + to_string + "]".
    std::string s(1, '[');
    s += std::to_string(i);
    s.push_back(']');
    return s;
}

std::string JsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a flag";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

double FileNumber(const Json& j) {
    double d = j.get<double>();
    if (!(std::fabs(d) <= kFileNumberLimit))
        throw FieldError("expected a number from -1000000 to 1000000, got " + j.dump());
    return d;
}

void CheckAtMost(const Json& j, double highest) {
    if (j.is_number() && j.get<double>() > highest)
        throw FieldError("at most " + std::to_string(static_cast<long long>(highest)) + " allowed, got " + j.dump());
}

void TypeMismatch(const char* expected, const Json& got) {
    // A short excerpt: a bad value may be a megabyte of text or a deep nest.
    std::string shown;
    // The cut counts bytes and may split a UTF-8 character; the replace handler then writes a
    // substitute where a default dump would throw. Lists and objects of more than 8 entries are
    // shown only by their count, and other values are cut after 80 bytes.
    if (got.is_string() && got.get_ref<const std::string&>().size() > 60)
        shown = Json(got.get_ref<const std::string&>().substr(0, 60)).dump(-1, ' ', false, Json::error_handler_t::replace) +
                "... (" + std::to_string(got.get_ref<const std::string&>().size()) + " characters)";
    else if (got.is_structured() && got.size() > 8)
        shown = std::string(got.is_array() ? "[...]" : "{...}") + " (" + std::to_string(got.size()) + " entries)";
    else if ((shown = got.dump(-1, ' ', false, Json::error_handler_t::replace)).size() > 80)
        shown = shown.substr(0, 80) + "...";
    throw FieldError(std::string("expected ") + expected + ", got " + JsonKind(got) + " " + shown);
}

Json SaveRecordFields(const TypeInfo& t, const void* p, SaveContext& ctx) {
    Json j = Json::object();
    for (auto& f : t.fields()) j[f.name] = f.save(p, ctx);
    return j;
}

// Keys absent from the file leave their fields at the values they already have, while an unknown
// key is refused. Fields are written into p one at a time, so those read before an error keep
// their new values.
void LoadRecordFields(const TypeInfo& t, void* p, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) TypeMismatch("an object", j);
    for (auto& [key, value] : j.items()) {
        const FieldDesc* f = t.FindField(key);
        if (!f) throw FieldError("unknown field of " + t.name, key);
        try {
            f->load(p, value, ctx);
        } catch (const FieldError& e) {
            throw e.Prefixed(key);
        }
    }
}

// A "ref" wins when both keys are present. The closing TypeMismatch does not return, so null or
// another shape ends in an error; callers that allow null test for it first.
GameObject* ResolveRefJson(const Json& j, LoadContext& ctx) {
    if (j.is_object() && j.contains("ref")) {
        if (!j["ref"].is_string()) TypeMismatch("a path text in \"ref\"", j["ref"]);
        return ctx.ResolveObject(j["ref"].get<std::string>());
    }
    if (j.is_object() && j.contains("template")) {
        if (!j["template"].is_string()) TypeMismatch("a template name in \"template\"", j["template"]);
        GameObject* root = ctx.LoadTemplate(j["template"].get<std::string>());
        if (j.contains("path") && j["path"].is_string()) {
            Transform* t = root->transform().Find(j["path"].get<std::string>());
            if (!t) throw FieldError("template \"" + j["template"].get<std::string>() + "\" has no object " + j["path"].dump());
            return &t->gameObject();
        }
        return root;
    }
    TypeMismatch("{\"ref\": path} or {\"template\": name}", j);
}

Json BoundCallsToJson(const BoundCalls& c, SaveContext& ctx) {
    Json a = Json::array();
    for (auto& call : c.calls) {
        Json j;
        j["target"] = call.target ? ctx.RefJson(call.target.get()) : Json(nullptr);
        j["call"] = call.call;
        std::visit(
            [&](auto&& v) {
                using V = std::decay_t<decltype(v)>;
                // No argument leaves out the "arg" key, which BoundCallsFromJson reads back as no
                // argument.
                if constexpr (std::is_same_v<V, std::monostate>) {
                } else if constexpr (std::is_same_v<V, Ref<GameObject>>) {
                    j["arg"] = v ? ctx.RefJson(v.get()) : Json(nullptr);
                } else {
                    j["arg"] = v;
                }
            },
            call.arg);
        a.push_back(j);
    }
    return a;
}

static const OperationDesc* FindOperationOn(GameObject& go, const std::string& name) {
    for (auto& c : go.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t) continue;
        if (const OperationDesc* op = t->FindOperation(name)) return op;
    }
    return nullptr;
}

void BoundCallsFromJson(BoundCalls& c, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) TypeMismatch("a list of bound calls", j);
    // The list is gathered aside and moved into c after the last entry, so a failure leaves c as
    // it was.
    BoundCalls out;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        std::string at = IndexTag(i);
        try {
            if (!e.is_object()) TypeMismatch("{\"target\": ..., \"call\": name}", e);
            if (!e.contains("target")) throw FieldError("a bound call needs a \"target\"", "target");
            if (!e.contains("call") || !e["call"].is_string())
                throw FieldError("a bound call needs a \"call\" naming an operation", "call");
            for (auto& [k, v] : e.items())
                if (k != "target" && k != "call" && k != "arg") throw FieldError("unknown key of a bound call", k);
            BoundCall call;
            GameObject* target = nullptr;
            try {
                // Unlike a Ref field, the target of a call cannot be null: ResolveRefJson refuses
                // it.
                target = ResolveRefJson(e["target"], ctx);
            } catch (const FieldError& fe) {
                throw fe.Prefixed("target");
            }
            call.target = target;
            call.call = e["call"].get<std::string>();
            const OperationDesc* op = FindOperationOn(*target, call.call);
            if (!op)
                throw FieldError("object '" + target->Path() + "' has no component with the operation " + call.call, "call");
            if (e.contains("arg")) {
                const Json& a = e["arg"];
                const std::string& kind = op->arg;
                // A null argument is kept as no argument, whatever the operation takes. On Invoke,
                // ArgFrom turns that into a null pointer for a pointer parameter and throws for
                // numbers, flags and texts.
                if (a.is_null()) {
                } else if (a.is_object()) {
                    if (kind != "object") throw FieldError("operation " + call.call + " takes " + kind + ", not an object", "arg");
                    try {
                        call.arg = Ref<GameObject>(ResolveRefJson(a, ctx));
                    } catch (const FieldError& fe) {
                        throw fe.Prefixed("arg");
                    }
                } else if (a.is_boolean()) {
                    if (kind != "bool") throw FieldError("operation " + call.call + " takes " + kind + ", not a flag", "arg");
                    call.arg = a.get<bool>();
                } else if (a.is_number_integer()) {
                    // This branch has to come before is_number(), which is true for whole numbers
                    // too. An operation taking a float accepts 3 and stores 3.0f, while one taking
                    // an int refuses 3.5 in the next branch. Enum parameters count as "int", so a
                    // file gives them as numbers, not names.
                    if (kind != "int" && kind != "float")
                        throw FieldError("operation " + call.call + " takes " + kind + ", not a number", "arg");
                    if (kind == "float") call.arg = a.get<float>();
                    else call.arg = static_cast<int>(a.get<long long>());
                } else if (a.is_number()) {
                    if (kind != "float") throw FieldError("operation " + call.call + " takes " + kind + ", not a number", "arg");
                    call.arg = a.get<float>();
                } else if (a.is_string()) {
                    if (kind != "string") throw FieldError("operation " + call.call + " takes " + kind + ", not a text", "arg");
                    call.arg = a.get<std::string>();
                } else {
                    throw FieldError("unsupported argument " + a.dump(), "arg");
                }
            }
            out.calls.push_back(std::move(call));
        } catch (const FieldError& fe) {
            throw fe.Prefixed(at);
        }
    }
    c = std::move(out);
}

Json ColorToJson(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

Color ColorFromJson(const Json& j) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) TypeMismatch("a colour [r, g, b, a] or \"#RRGGBB(AA)\"", j);
            v[i] = static_cast<float>(FileNumber(j[i]));
        }
        return {v[0], v[1], v[2], v[3]};
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            unsigned r = 0, g = 0, b = 0, a = 255;
            bool ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
            if (ok && s.size() == 9) ok = std::sscanf(s.c_str() + 7, "%2x", &a) == 1;
            if (ok) return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        }
        static const std::pair<const char*, Color> kNamed[] = {
            {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}}, {"red", {1, 0, 0, 1}}, {"green", {0, 1, 0, 1}},
            {"blue", {0, 0, 1, 1}}, {"yellow", {1, 0.92f, 0.016f, 1}}, {"clear", {0, 0, 0, 0}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}};
        for (auto& [n, c] : kNamed)
            if (s == n) return c;
    }
    TypeMismatch("a colour [r, g, b, a] or \"#RRGGBB(AA)\"", j);
}

namespace {

const TypeInfo& RecordInfo(const ValueKind& k) {
    if (!*k.recordInfo) throw FieldError("record type " + std::string(k.typeName) + " is not registered");
    return **k.recordInfo;
}

const char* VecExpected(int n) {
    return n == 2 ? "a list of 2 numbers" : n == 3 ? "a list of 3 numbers" : "a list of 4 numbers";
}

void LoadFloats(float* out, int n, const Json& j) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) TypeMismatch(VecExpected(n), j);
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) TypeMismatch(VecExpected(n), j);
        out[i] = static_cast<float>(FileNumber(j[static_cast<size_t>(i)]));
    }
}

Json SaveFloats(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

long long EnumOne(const ValueKind& k, const Json& j) {
    if (j.is_number_integer()) return j.get<long long>();
    if (j.is_string()) {
        for (auto& [n, x] : k.enumValues())
            if (n == j.get<std::string>()) return x;
        std::string names;
        for (auto& [n, x] : k.enumValues()) names += (names.empty() ? "" : ", ") + n;
        throw FieldError("unknown " + k.enumName() + " value \"" + j.get<std::string>() +
                         "\" (expected one of: " + names + ")");
    }
    TypeMismatch("an enumeration name or number", j);
}

std::string RefTargetName(const ValueKind& k) {
    switch (k.refTo) {
        case ValueKind::RefTo::Object: return "GameObject";
        case ValueKind::RefTo::Transform: return "Transform";
        default: return NameOfComponentType(*k.componentInfo, k.typeName);
    }
}

}  // namespace

Json DescribeRecord(const TypeInfo& t) {
    Json fields = Json::array();
    for (auto& f : t.fields()) fields.push_back({{"name", f.name}, {"type", f.describe()}});
    return {{"type", "record"}, {"record", t.name}, {"fields", fields}};
}

Json DescribeValue(const ValueKind& k) {
    using Tag = ValueKind::Tag;
    switch (k.tag) {
        case Tag::Bool: return {{"type", "bool"}};
        case Tag::Int: return {{"type", "int"}};
        case Tag::Float: return {{"type", "float"}};
        case Tag::String: return {{"type", "string"}};
        case Tag::Enum: {
            Json vals = Json::array();
            for (auto& [n, v] : k.enumValues()) vals.push_back({{"name", n}, {"value", v}});
            return {{"type", "enum"}, {"enum", k.enumName()}, {"values", vals}};
        }
        case Tag::Vec2: return {{"type", "vec2"}};
        case Tag::Vec3: return {{"type", "vec3"}};
        case Tag::Vec4: return {{"type", "vec4"}};
        case Tag::Color: return {{"type", "color"}};
        case Tag::Quat: return {{"type", "rotation"}, {"format", "Euler degrees [x, y, z]"}};
        case Tag::Ref: return {{"type", "ref"}, {"to", RefTargetName(k)}};
        case Tag::Asset: return {{"type", "asset"}, {"to", std::string(k.typeName)}};
        case Tag::Calls:
            return {{"type", "calls"}, {"format", "[{\"target\": {\"ref\": path}, \"call\": name, \"arg\": value}]"}};
        case Tag::List: return {{"type", "list"}, {"of", DescribeValue(*k.element)}};
        case Tag::Record: return DescribeRecord(RecordInfo(k));
        case Tag::Custom: return k.describe();
    }
    return nullptr;
}

Json SaveValue(const ValueKind& k, const void* p, SaveContext& ctx) {
    using Tag = ValueKind::Tag;
    switch (k.tag) {
        case Tag::Bool: return *static_cast<const bool*>(p);
        case Tag::Int:
            if (k.isUnsigned) return static_cast<unsigned long long>(k.getInt(p));
            return k.getInt(p);
        case Tag::Float: return k.getFloat(p);
        case Tag::String: return *static_cast<const std::string*>(p);
        case Tag::Enum: {
            long long raw = k.getInt(p);
            for (auto& [n, x] : k.enumValues())
                if (x == raw) return n;
            return raw;
        }
        case Tag::Vec2: return SaveFloats(&static_cast<const Vec2*>(p)->x, 2);
        case Tag::Vec3: return SaveFloats(&static_cast<const Vec3*>(p)->x, 3);
        case Tag::Vec4: return SaveFloats(&static_cast<const Vec4*>(p)->x, 4);
        case Tag::Color: return ColorToJson(*static_cast<const Color*>(p));
        case Tag::Quat: {
            Vec3 e = EulerAngles(*static_cast<const Quat*>(p));
            return Json::array({e.x, e.y, e.z});
        }
        case Tag::Ref: {
            GameObject* go = k.refGet(p);
            if (!go) return nullptr;
            return ctx.RefJson(go);
        }
        case Tag::Asset: {
            const Asset* a = k.assetGet(p);
            if (!a) return nullptr;
            return {{"asset", a->assetName()}};
        }
        case Tag::Calls: return BoundCallsToJson(*static_cast<const BoundCalls*>(p), ctx);
        case Tag::List: {
            Json a = Json::array();
            size_t n = k.listSize(p);
            for (size_t i = 0; i < n; ++i) {
                if (k.flagAt) a.push_back(k.flagAt(p, i));
                else a.push_back(SaveValue(*k.element, k.listAt(const_cast<void*>(p), i), ctx));
            }
            return a;
        }
        case Tag::Record: return SaveRecordFields(RecordInfo(k), p, ctx);
        case Tag::Custom: return k.save(p, ctx);
    }
    return nullptr;
}

void LoadValue(const ValueKind& k, void* p, const Json& j, LoadContext& ctx) {
    using Tag = ValueKind::Tag;
    switch (k.tag) {
        case Tag::Bool: {
            bool& v = *static_cast<bool*>(p);
            if (j.is_boolean()) v = j.get<bool>();
            else if (j.is_number_integer()) v = j.get<long long>() != 0;
            else TypeMismatch("a flag", j);
            return;
        }
        case Tag::Int: {
            if (!j.is_number()) TypeMismatch("a whole number", j);
            // A whole number the field cannot hold is refused, never wrapped.
            double d = j.get<double>();
            if (!(d >= k.intLo && d < k.intAbove && d == std::trunc(d))) {
                if (d == std::trunc(d)) TypeMismatch("a whole number that fits the field", j);
                TypeMismatch("a whole number", j);
            }
            if (j.is_number_unsigned()) k.setInt(p, static_cast<long long>(j.get<unsigned long long>()));
            else if (j.is_number_integer()) k.setInt(p, j.get<long long>());
            else k.setInt(p, static_cast<long long>(d));
            return;
        }
        case Tag::Float:
            if (j.is_number()) k.setFloat(p, FileNumber(j));
            else TypeMismatch("a number", j);
            return;
        case Tag::String:
            if (j.is_string()) *static_cast<std::string*>(p) = j.get<std::string>();
            else TypeMismatch("a text", j);
            return;
        case Tag::Enum:
            if (j.is_array()) {  // flags: names or numbers or-ed together
                long long acc = 0;
                for (auto& x : j) acc |= EnumOne(k, x);
                k.setInt(p, acc);
            } else {
                k.setInt(p, EnumOne(k, j));
            }
            return;
        case Tag::Vec2: LoadFloats(&static_cast<Vec2*>(p)->x, 2, j); return;
        case Tag::Vec3: LoadFloats(&static_cast<Vec3*>(p)->x, 3, j); return;
        case Tag::Vec4: LoadFloats(&static_cast<Vec4*>(p)->x, 4, j); return;
        case Tag::Color: *static_cast<Color*>(p) = ColorFromJson(j); return;
        case Tag::Quat: {
            Vec3 e;
            LoadFloats(&e.x, 3, j);
            *static_cast<Quat*>(p) = Euler(e);
            return;
        }
        case Tag::Ref: {
            if (j.is_null()) {
                k.refSet(p, nullptr);
                return;
            }
            GameObject* go = ResolveRefJson(j, ctx);
            if (!k.refSet(p, go))
                throw FieldError("object '" + go->Path() + "' has no " + RefTargetName(k) + " component");
            return;
        }
        case Tag::Asset: {
            if (j.is_null()) {
                k.assetSet(p, nullptr);
                return;
            }
            if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
                TypeMismatch("{\"asset\": name}", j);
            auto any = ctx.LoadAsset(j["asset"].get<std::string>());
            // A missing asset reads as another type's, as before: not this type.
            if (!any || !k.assetSet(p, any))
                throw FieldError("asset \"" + j["asset"].get<std::string>() + "\" is not a " + std::string(k.typeName));
            return;
        }
        case Tag::Calls: BoundCallsFromJson(*static_cast<BoundCalls*>(p), j, ctx); return;
        case Tag::List: {
            if (!j.is_array()) TypeMismatch("a list", j);
            std::unique_ptr<void, void (*)(void*)> out(k.listNew(j.size()), k.listFree);
            for (size_t i = 0; i < j.size(); ++i) {
                try {
                    if (k.setFlagAt) {
                        bool b = false;
                        LoadValue(*k.element, &b, j[i], ctx);
                        k.setFlagAt(out.get(), i, b);
                    } else {
                        LoadValue(*k.element, k.listAt(out.get(), i), j[i], ctx);
                    }
                } catch (const FieldError& e) {
                    throw e.Prefixed(IndexTag(i));
                }
            }
            k.listMove(p, out.get());
            return;
        }
        case Tag::Record: LoadRecordFields(RecordInfo(k), p, j, ctx); return;
        case Tag::Custom: k.load(p, j, ctx); return;
    }
}

namespace {

bool HoldsRefs(const ValueKind& k) {
    using Tag = ValueKind::Tag;
    switch (k.tag) {
        case Tag::Ref:
        case Tag::Calls:
        case Tag::Record: return true;  // a record's fields decide at run time
        case Tag::List: return HoldsRefs(*k.element);
        case Tag::Custom: return k.visit != nullptr;
        default: return false;
    }
}

void VisitValue(const ValueKind& k, void* p, const RefVisitor& f) {
    using Tag = ValueKind::Tag;
    switch (k.tag) {
        case Tag::Ref: f(k.refBase(p)); return;
        case Tag::Calls:
            for (auto& c : static_cast<BoundCalls*>(p)->calls) {
                f(c.target);
                if (auto* r = std::get_if<Ref<GameObject>>(&c.arg)) f(*r);
            }
            return;
        case Tag::List: {
            if (!k.listAt || !HoldsRefs(*k.element)) return;
            size_t n = k.listSize(p);
            for (size_t i = 0; i < n; ++i) VisitValue(*k.element, k.listAt(p, i), f);
            return;
        }
        case Tag::Record:
            for (auto& fd : RecordInfo(k).fields()) fd.visitRefs(p, f);
            return;
        case Tag::Custom:
            if (k.visit) k.visit(p, f);
            return;
        default: return;
    }
}

// Raises a number below `lowest` to it; true when it was raised.
bool RaiseValue(const ValueKind& k, void* p, double lowest) {
    if (k.tag == ValueKind::Tag::Int) {
        long long v = k.getInt(p);
        double d = k.isUnsigned ? static_cast<double>(static_cast<unsigned long long>(v)) : static_cast<double>(v);
        if (!(d < lowest)) return false;
        k.setInt(p, static_cast<long long>(lowest));
        return true;
    }
    if (k.tag == ValueKind::Tag::Float) {
        if (!(k.getFloat(p) < lowest)) return false;
        k.setFloat(p, lowest);
        return true;
    }
    return false;
}

// A property's value, made for one read or write: on the stack for the
// values fields hold (numbers, vectors, texts, lists), so copying an object
// with properties allocates no more than its values themselves need.
class PropertyValue {
public:
    explicit PropertyValue(const FieldDesc& f)
        : f_(f), value_(f.valueSize <= sizeof(local_) ? static_cast<void*>(local_) : ::operator new(f.valueSize)) {
        try {
            f.makeValue(value_);
        } catch (...) {
            if (value_ != local_) ::operator delete(value_);
            throw;
        }
    }
    ~PropertyValue() {
        f_.endValue(value_);
        if (value_ != local_) ::operator delete(value_);
    }
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    void* get() const { return value_; }

private:
    const FieldDesc& f_;
    alignas(std::max_align_t) unsigned char local_[64];
    void* value_;
};
}  // namespace

// A component type without a registration has a null info, and its C++ name is used instead.
std::string NameOfComponentType(const TypeInfo* info, std::string_view fallback) {
    return info ? info->name : std::string(fallback);
}

bool ArgFlag(const BoundArg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    if (auto* i = std::get_if<int>(&a)) return *i != 0;
    throw std::runtime_error("the bound operation needs a flag argument");
}

int ArgWhole(const BoundArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
    throw std::runtime_error("the bound operation needs a whole-number argument");
}

double ArgNumber(const BoundArg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return *i;
    throw std::runtime_error("the bound operation needs a number argument");
}

std::string ArgText(const BoundArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    throw std::runtime_error("the bound operation needs a text argument");
}

GameObject* ArgObject(const BoundArg& a) {
    if (auto* r = std::get_if<Ref<GameObject>>(&a)) return r->get();
    return nullptr;
}

TypeInfo& AddType(const char* name, TypeKind kind, void* (*newBare)(), void (*freeBare)(void*),
                  void (*build)(TypeInfo&), void (*buildFields)()) {
    TypeInfo& info = TypeRegistry::Get().Add(name, kind);
    info.newBare = newBare;
    info.freeBare = freeBare;
    info.build = build;
    info.buildFields = buildFields;
    return info;
}

void TableBuilder::AddMember(const char* name, const ValueKind& kind, void* (*at)(const FieldDesc&, void*),
                             const void* member, size_t memberSize, void (*assign)(void*, const void*)) {
    FieldDesc f;
    f.name = name;
    f.kind = &kind;
    f.memberAt = at;
    std::memcpy(f.member, member, memberSize);
    f.assign = assign;
    Replace(std::move(f));
}

void TableBuilder::AddProperty(const char* name, const ValueKind& kind, const void* access,
                               void (*freeAccess)(const void*), size_t valueSize, void (*makeValue)(void*),
                               void (*endValue)(void*),
                               void (*get)(const void*, const void*, void*),
                               void (*set)(const void*, void*, const void*)) {
    FieldDesc f;
    f.access = std::shared_ptr<const void>(access, freeAccess);
    f.name = name;
    f.kind = &kind;
    f.valueSize = valueSize;
    f.makeValue = makeValue;
    f.endValue = endValue;
    f.get = get;
    f.set = set;
    Replace(std::move(f));
}

void TableBuilder::AddOperation(const char* name, const char* arg,
                                void (*call)(const OperationDesc&, Component&, const BoundArg&), const void* fn,
                                size_t fnSize) {
    OperationDesc op;
    op.name = name;
    op.arg = arg;
    op.call = call;
    std::memcpy(op.fn, fn, fnSize);
    info_.operations_.push_back(std::move(op));
}

void TableBuilder::SetHeader(const char* text) { Last("header").header = text; }

void TableBuilder::SetTooltip(const char* text) { Last("tooltip").tooltip = text; }

void TableBuilder::SetHidden() { Last("hidden").hidden = true; }

void TableBuilder::SetMin(double lowest) {
    FieldDesc& f = Last("min");
    if (!f.isNumber()) throw std::logic_error("min() needs a number field, not " + info_.name + "." + f.name);
    f.min = lowest;
}

void TableBuilder::SetMax(double highest) {
    FieldDesc& f = Last("max");
    if (!f.isNumber()) throw std::logic_error("max() needs a number field, not " + info_.name + "." + f.name);
    f.max = highest;
}

void TableBuilder::Inherit(const char* baseName) {
    auto* base = const_cast<TypeInfo*>(TypeRegistry::Get().Find(baseName));
    if (!base) throw std::logic_error(std::string("base type not registered: ") + baseName);
    TypeRegistry::Get().Build(*base);
    for (auto& f : base->fields_) Replace(f);
    for (auto& o : base->operations_) info_.operations_.push_back(o);
}

void TableBuilder::Replace(FieldDesc f) {
    for (size_t i = 0; i < info_.fields_.size(); ++i)
        if (info_.fields_[i].name == f.name) {
            info_.fields_[i] = std::move(f);
            last_ = i;
            return;
        }
    last_ = info_.fields_.size();
    info_.fields_.push_back(std::move(f));
}

FieldDesc& TableBuilder::Last(const char* what) {
    if (last_ >= info_.fields_.size())
        throw std::logic_error(std::string(what) + "() of " + info_.name + " comes before any field");
    return info_.fields_[last_];
}

}  // namespace detail

Json FieldDesc::describe() const { return detail::DescribeValue(*kind); }

Json FieldDesc::save(const void* object, SaveContext& ctx) const {
    if (memberAt) return detail::SaveValue(*kind, memberAt(*this, const_cast<void*>(object)), ctx);
    detail::PropertyValue v(*this);
    get(access.get(), object, v.get());
    return detail::SaveValue(*kind, v.get(), ctx);
}

void FieldDesc::load(void* object, const Json& j, LoadContext& ctx) const {
    if (max) detail::CheckAtMost(j, *max);
    if (memberAt) {
        void* value = memberAt(*this, object);
        detail::LoadValue(*kind, value, j, ctx);
        if (min) detail::RaiseValue(*kind, value, *min);
        return;
    }
    {
        detail::PropertyValue v(*this);
        detail::LoadValue(*kind, v.get(), j, ctx);
        set(access.get(), object, v.get());
    }
    if (min) {
        // Read back through the property, whose rule may have changed it.
        detail::PropertyValue v(*this);
        get(access.get(), object, v.get());
        if (detail::RaiseValue(*kind, v.get(), *min)) set(access.get(), object, v.get());
    }
}

void FieldDesc::copy(void* dst, const void* src) const {
    if (memberAt) {
        assign(memberAt(*this, dst), memberAt(*this, const_cast<void*>(src)));
        return;
    }
    detail::PropertyValue v(*this);
    get(access.get(), src, v.get());
    set(access.get(), dst, v.get());
}

bool FieldDesc::holdsRefs() const { return memberAt && detail::HoldsRefs(*kind); }

void FieldDesc::visitRefs(void* object, const RefVisitor& f) const {
    if (holdsRefs()) detail::VisitValue(*kind, memberAt(*this, object), f);
}

bool FieldDesc::isNumber() const { return kind->tag == ValueKind::Tag::Int || kind->tag == ValueKind::Tag::Float; }

// The kinds most fields use, made once here instead of in every source that
// registers a field of them.
namespace {
ValueKind PlainKind(ValueKind::Tag tag) {
    ValueKind k;
    k.tag = tag;
    return k;
}
}  // namespace

#define RS_PLAIN_KIND(TYPE, TAG)                                                                                  \
    const ValueKind& ValueTraits<TYPE>::Kind() {                                                                  \
        static const ValueKind k = PlainKind(ValueKind::Tag::TAG);                                                \
        return k;                                                                                                 \
    }
RS_PLAIN_KIND(bool, Bool)
RS_PLAIN_KIND(std::string, String)
RS_PLAIN_KIND(Vec2, Vec2)
RS_PLAIN_KIND(Vec3, Vec3)
RS_PLAIN_KIND(Vec4, Vec4)
RS_PLAIN_KIND(Color, Color)
RS_PLAIN_KIND(Quat, Quat)
RS_PLAIN_KIND(BoundCalls, Calls)
#undef RS_PLAIN_KIND

const ValueKind& ValueTraits<int>::Kind() {
    static const ValueKind k = detail::WholeKind<int>();
    return k;
}

const ValueKind& ValueTraits<float>::Kind() {
    static const ValueKind k = detail::RealKind<float>();
    return k;
}

const ValueKind& ValueTraits<Ref<GameObject>>::Kind() {
    static const ValueKind k = [] {
        ValueKind v;
        v.tag = ValueKind::Tag::Ref;
        v.typeName = TypeNameOf<GameObject>();
        v.refTo = ValueKind::RefTo::Object;
        v.componentInfo = &TypeKey<GameObject>::info;
        v.refGet = [](const void* p) -> GameObject* { return static_cast<const Ref<GameObject>*>(p)->get(); };
        v.refSet = [](void* p, GameObject* go) {
            Ref<GameObject>& r = *static_cast<Ref<GameObject>*>(p);
            if (go) r = go;
            else r = nullptr;
            return true;
        };
        v.refBase = [](void* p) -> RefBase& { return *static_cast<Ref<GameObject>*>(p); };
        return v;
    }();
    return k;
}

const ValueKind& ValueTraits<Ref<Transform>>::Kind() {
    static const ValueKind k = [] {
        ValueKind v;
        v.tag = ValueKind::Tag::Ref;
        v.typeName = TypeNameOf<Transform>();
        v.refTo = ValueKind::RefTo::Transform;
        v.componentInfo = &TypeKey<Transform>::info;
        v.refGet = [](const void* p) -> GameObject* {
            Transform* t = static_cast<const Ref<Transform>*>(p)->get();
            return t ? &t->gameObject() : nullptr;
        };
        v.refSet = [](void* p, GameObject* go) {
            Ref<Transform>& r = *static_cast<Ref<Transform>*>(p);
            if (go) r = &go->transform();
            else r = nullptr;
            return true;
        };
        v.refBase = [](void* p) -> RefBase& { return *static_cast<Ref<Transform>*>(p); };
        return v;
    }();
    return k;
}

}  // namespace rs
