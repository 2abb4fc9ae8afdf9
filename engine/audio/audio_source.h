// engine/audio/audio_source.h
// A named sound on an object, for templates: a world sound plays at the
// object's position, an interface sound as is. It plays when the bound
// operation "Play" is called (a button's click, a path trigger), from code
// through Play(), and with playOnEnable every time the component is enabled
// (a pooled effect taken out again). A delay waits game seconds for world
// sounds and real seconds for interface sounds.
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/component.h"

namespace rs {

enum class AudioSpace { World = 0, Interface = 1 };

class AudioSource : public Component {
public:
    Sound sound;
    AudioSpace space = AudioSpace::World;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed multiplier
    bool playOnEnable = false;
    float delay = 0;   // seconds before the sound plays

    void OnEnable() override;
    // Plays after `delay`; at once when the delay is 0.
    void Play();
    // Plays now, whatever the delay.
    void PlayNow();

private:
    Routine PlayLater();
};

}  // namespace rs
