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

template <>
struct ValueTraits<Sound> {
    static Json Describe() { return {{"type", "sound"}, {"format", "a name in content/sounds, or null"}}; }
    static Json Save(const Sound& v, SaveContext&) { return v.empty() ? Json(nullptr) : Json(v.name()); }
    static void Load(Sound& v, const Json& j, LoadContext&) {
        if (j.is_null()) {
            v = Sound();
            return;
        }
        if (!j.is_string()) detail::TypeMismatch("a sound name", j);
        v = Sound(j.get<std::string>());
        if (!v.empty()) detail::LoadSoundField(v);
    }
    static constexpr bool kHasRefs = false;
};

}  // namespace rs
