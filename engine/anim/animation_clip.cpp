// engine/anim/animation_clip.cpp
#include "engine/anim/animation_clip.h"

#include "engine/core/reflect.h"

namespace rs {

// Registers the clip asset's one stored field and works out its name, falling back to the asset's
// last path part when empty.
RS_ASSET(AnimationClip, "AnimationClip") { t.field("name", &AnimationClip::clipName); }

std::string AnimationClip::name() const {
    if (!clipName.empty()) return clipName;
    const std::string& full = assetName();
    size_t slash = full.find_last_of('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace rs
