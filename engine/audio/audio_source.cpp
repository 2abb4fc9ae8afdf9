// engine/audio/audio_source.cpp
#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/core/transform.h"

namespace rs {

// Plays one sound for its object, at once or after a delay. OnEnable and the bound operation both
// go through Play, which either calls PlayNow directly or starts the PlayLater coroutine that ends
// in it; PlayNow then picks the world or interface call by space.
RS_ENUM(AudioSpace, "AudioSpace", {"World", 0}, {"Interface", 1});

RS_COMPONENT(AudioSource, "AudioSource") {
    t.field("sound", &AudioSource::sound)
        .tooltip("A sound file's name in content/sounds")
        .field("space", &AudioSource::space)
        .tooltip("World: heard from the main camera, pitch follows the time scale; Interface: heard as is")
        .field("volume", &AudioSource::volume)
        .min(0)
        .field("pitch", &AudioSource::pitch)
        .min(0.01)
        .field("playOnEnable", &AudioSource::playOnEnable)
        .field("delay", &AudioSource::delay)
        .min(0)
        .tooltip("Seconds before playing: game time for world sounds, real time for interface sounds")
        .operation("Play", &AudioSource::Play);
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::Play() {
    if (delay > 0)
        StartCoroutine(PlayLater());
    else
        PlayNow();
}

void AudioSource::PlayNow() {
    if (space == AudioSpace::World)
        Audio::Play(sound, transform().position(), volume, pitch);
    else
        Audio::PlayUI(sound, volume, pitch);
}

Routine AudioSource::PlayLater() {
    if (space == AudioSpace::World)
        co_await WaitForSeconds{delay};
    else
        co_await WaitForSecondsRealtime{delay};
    // Sound, position, volume and pitch are read after the wait, so a moving object is heard from
    // where it is now, not from where Play was called.
    PlayNow();
}

}  // namespace rs
