// engine/io/object_builder.h
// Internal to engine/io: building and copying detached object trees for the
// loader, and reading object flags the dump shows. GameObject names
// ObjectBuilder as a friend for this.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace rs {

struct ObjectBuilder {
    // A detached copy of `original` under `parent` (or as a detached root),
    // keeping its name. References that point into the original point into
    // the copy; others are kept. Nothing wakes and nothing is traced: this is
    // how a file places a template instance.
    static GameObject& CloneDetached(Scene& scene, const GameObject& original, Transform* parent);
    // Marked with Scene::DontDestroyOnLoad (on the root of its tree).
    static bool KeptAcrossLoads(const GameObject& g);
};

}  // namespace rs
