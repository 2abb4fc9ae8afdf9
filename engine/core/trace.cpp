// engine/core/trace.cpp
#include "engine/core/trace.h"

#include <string>

#include <nlohmann/json.hpp>

namespace rs::Trace {
namespace {
Sink& TheSink() {
    static Sink sink;
    return sink;
}

nlohmann::json Value(const Field& f) {
    switch (f.kind) {
        case Field::Kind::Text: return std::string(f.text);
        case Field::Kind::Flag: return f.flag;
        case Field::Kind::Signed: return f.whole;
        case Field::Kind::Unsigned: return f.count;
        case Field::Kind::Real: return f.real;
    }
    return nullptr;
}
}  // namespace
void SetSink(Sink sink) { TheSink() = std::move(sink); }
bool Enabled() { return static_cast<bool>(TheSink()); }
void Emit(std::string_view kind, nlohmann::json fields) {
    if (TheSink()) TheSink()(kind, std::move(fields));
}
void Emit(std::string_view kind, std::initializer_list<Field> fields) {
    if (!TheSink()) return;
    nlohmann::json object;
    for (const Field& f : fields) object.emplace(std::string(f.key), Value(f));
    TheSink()(kind, std::move(object));
}
}  // namespace rs::Trace
