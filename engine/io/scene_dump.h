// engine/io/scene_dump.h
// The scene as JSON, for --dump and tests: every object (depth first from
// the roots) with its path, name, active flags, tag, layer, world position
// and rotation (Euler degrees), local scale, and every component with its
// type, enabled flag and the current value of each registered field
// (references as {"ref": path}, templates as {"template": name}, assets as
// {"asset": name}). And the table of registered types for
// --list-components.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"

namespace rs {

nlohmann::json DumpObject(const GameObject& g);
// {"format": "railshot-dump/1", "scene": name, "frame", "time", "objects": [...]}
nlohmann::json DumpScene(const Scene& scene);
// {"format": "railshot-components/1", "components": [...], "records": [...],
//  "assets": [...]}, each sorted by name, as TypeInfo::Describe() gives them.
nlohmann::json DescribeRegisteredTypes();

}  // namespace rs
