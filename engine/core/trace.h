// engine/core/trace.h
// The run's trace: one JSON object per event (spawn, destroy, prefs,
// analytics, timescale, scene, log). The railshot command installs a sink
// that adds the frame and the times and writes a line per event; without a
// sink, emitting costs one test.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rs::Trace {
using Sink = std::function<void(std::string_view kind, nlohmann::json fields)>;
void SetSink(Sink sink);  // empty to remove
bool Enabled();
void Emit(std::string_view kind, nlohmann::json fields);
}  // namespace rs::Trace
