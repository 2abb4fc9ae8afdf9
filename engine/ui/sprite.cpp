// engine/ui/sprite.cpp
#include "engine/ui/sprite.h"

#include "engine/core/reflect.h"

namespace rs {

// Registers the sprite's fields under the key names that asset files use, each tied straight to a
// public member.
RS_ASSET(Sprite, "Sprite") {
    t.field("file", &Sprite::file)
        .field("procedural", &Sprite::procedural)
        .field("color", &Sprite::color)
        .field("width", &Sprite::width)
        .field("height", &Sprite::height)
        .field("uv", &Sprite::uv);
}

}  // namespace rs
