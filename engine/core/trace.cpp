// engine/core/trace.cpp
#include "engine/core/trace.h"

namespace rs::Trace {
namespace {
// Passes events to one replaceable sink, kept in a function-local static so that it is constructed
// before its first use.
Sink& TheSink() {
    static Sink sink;
    return sink;
}
}  // namespace
void SetSink(Sink sink) { TheSink() = std::move(sink); }
bool Enabled() { return static_cast<bool>(TheSink()); }
void Emit(std::string_view kind, nlohmann::json fields) {
    if (TheSink()) TheSink()(kind, std::move(fields));
}
}  // namespace rs::Trace
