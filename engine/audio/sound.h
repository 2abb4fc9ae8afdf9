// engine/audio/sound.h
// A sound named by a component's field: the name of content/sounds/<name>.json.
// In scene and template files a sound field is the name as a text (or null
// for none):
//
//   {"type": "AudioSource", "sound": "pistol_shot"}
//
// Reading the field loads and renders the sound at once, so a missing or bad
// sound file refuses the scene that names it, like any other bad file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/reflect.h"

namespace rs {

class Sound {
public:
    Sound() = default;
    explicit Sound(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool empty() const { return name_.empty(); }
    bool operator==(const Sound& o) const { return name_ == o.name_; }

private:
    friend class AudioSystem;
    std::string name_;
    // The loaded sound's id in the audio system whose serial is `owner_`, so
    // playing looks nothing up by name (0: not looked up yet).
    mutable int id_ = -1;
    mutable uint32_t owner_ = 0;
};

namespace detail {
// Loads the sound in the current engine's audio system (throws FieldError or
// LoadError); nothing when there is no engine.
void LoadSoundField(Sound& sound);
}  // namespace detail

// In files: the name as a text, or null for none (audio_system.cpp).
template <>
struct ValueTraits<Sound> : ValueLoad<Sound> {
    static const ValueKind& Kind();
};

}  // namespace rs
