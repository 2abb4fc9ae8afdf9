// engine/core/json_fwd.h
// The JSON value type by name only: enough to declare functions that take
// or return one. Code that builds, reads or copies JSON values includes
// <nlohmann/json.hpp> (or engine/core/reflect_json.h) itself.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace rs {
using Json = nlohmann::json;
}  // namespace rs
