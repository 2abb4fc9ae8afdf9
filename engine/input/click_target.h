// engine/input/click_target.h
// How a "click": "ButtonStart" of an input script finds where to press: the
// screen controls install a resolver that gives the centre of the named
// object's screen rectangle (pixels, origin bottom-left), or nothing when no
// such control is on screen. Without a resolver every click fails.
//
//   rs::SetClickTargetResolver([](const std::string& name) -> std::optional<rs::Vec2> { ... });
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/math/math.h"

namespace rs {

using ClickTargetResolver = std::function<std::optional<Vec2>(const std::string& name)>;

// Replaces the resolver (empty to remove). Returns true, for use in a static
// initialiser.
bool SetClickTargetResolver(ClickTargetResolver resolver);
bool HasClickTargetResolver();
std::optional<Vec2> ResolveClickTarget(const std::string& name);

}  // namespace rs
