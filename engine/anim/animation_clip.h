// engine/anim/animation_clip.h
// Animation clips as assets (content/resources/<name>.json, "type":
// "AnimationClip"), for editor values that name a clip and use its name, as
// the praise caption does to pick the state to play (a state is named after
// its clip). Controllers list their states' clips by these names.
//
//   { "type": "AnimationClip", "name": "PerfectAnim" }
//
// Without "name" the clip is named after its file: "ui/PerfectAnim" gives
// "PerfectAnim".
#pragma once

#include <string>

#include "engine/core/asset.h"

namespace rs {

class AnimationClip : public Asset {
public:
    // The clip's name as files give it; empty: the file's name.
    std::string clipName;

    // clipName, or the last part of the asset's name.
    std::string name() const;
};

}  // namespace rs
