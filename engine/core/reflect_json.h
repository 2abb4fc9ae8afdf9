// engine/core/reflect_json.h
// The JSON side of the field table, for the code that reads and writes
// files (the scene loader and dumper, asset loading, kinds with a file form
// of their own): values of any registered kind to and from JSON, and the
// helpers the kinds share. Component code includes reflect.h only.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"

namespace rs {

namespace detail {
// How a file value is named in messages ("a flag", "a list", ...).
std::string JsonKind(const Json& j);
// Throws a FieldError "expected <expected>, got <kind> <value>".
[[noreturn]] void TypeMismatch(const char* expected, const Json& got);
Json DescribeValue(const ValueKind& kind);
Json SaveValue(const ValueKind& kind, const void* value, SaveContext& ctx);
Json SaveRecordFields(const TypeInfo& t, const void* p, SaveContext& ctx);
void LoadRecordFields(const TypeInfo& t, void* p, const Json& j, LoadContext& ctx);
// {"type": "record", "record": name, "fields": [...]}
Json DescribeRecord(const TypeInfo& t);
GameObject* ResolveRefJson(const Json& j, LoadContext& ctx);
Json BoundCallsToJson(const BoundCalls& c, SaveContext& ctx);
void BoundCallsFromJson(BoundCalls& c, const Json& j, LoadContext& ctx);
Json ColorToJson(const Color& c);
Color ColorFromJson(const Json& j);
}  // namespace detail

// One value of a registered kind as a file holds it, and its description.
template <class V>
Json SaveValue(const V& v, SaveContext& ctx) {
    return detail::SaveValue(ValueTraits<V>::Kind(), &v, ctx);
}
template <class V>
Json DescribeValue() {
    return detail::DescribeValue(ValueTraits<V>::Kind());
}

}  // namespace rs
