// engine/input/click_target.cpp
#include "engine/input/click_target.h"

namespace rs {
namespace {
// Keeps one process-wide resolver, built on first use so that static initialisers can install it
// in whatever order they run; looking up a name without one gives nothing.
ClickTargetResolver& TheResolver() {
    static ClickTargetResolver resolver;
    return resolver;
}
}  // namespace

bool SetClickTargetResolver(ClickTargetResolver resolver) {
    TheResolver() = std::move(resolver);
    return true;
}
bool HasClickTargetResolver() { return static_cast<bool>(TheResolver()); }
std::optional<Vec2> ResolveClickTarget(const std::string& name) {
    if (!TheResolver()) return std::nullopt;
    return TheResolver()(name);
}

}  // namespace rs
