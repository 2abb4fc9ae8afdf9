// engine/audio/audio.h
// Playing sounds, as components call it when they own an event:
//
//   Audio::Play(shotSound, muzzle.position());   // a world sound, heard from the main camera
//   Audio::PlayUI(tapSound);                     // an interface sound, heard as is
//
// A Sound field (engine/audio/sound.h) is loaded with its scene; a name given
// as text is loaded on its first play (prefer fields: loading renders the
// sound). Sounds play in real time. World sounds drop in pitch by the time
// scale (half speed at 0.5, held while it is 0); interface sounds do not.
// Every play is traced as kind "sound" with "name" and "position" (world) or
// "ui": true, whether or not anything is heard: headless runs open no sound
// device, and the sound switch may be off.
//
// The sound switch is the stored setting "SoundOn" (1 on, the default; 0
// off); while off nothing is heard.
#pragma once

#include <string_view>

#include "engine/audio/sound.h"
#include "engine/math/math.h"

namespace rs::Audio {

inline constexpr const char* kSettingKey = "SoundOn";

// volume 0..1 scales the sound; pitch multiplies its playback speed.
void Play(const Sound& sound, const Vec3& position, float volume = 1, float pitch = 1);
void Play(std::string_view name, const Vec3& position, float volume = 1, float pitch = 1);
void PlayUI(const Sound& sound, float volume = 1, float pitch = 1);
void PlayUI(std::string_view name, float volume = 1, float pitch = 1);

// The looping beds: a track of content/music (engine/audio/music.h) as the
// music or the ambience, replacing the one playing; an empty name stops the
// bed, the same name changes nothing. A missing or bad track is one error
// line and leaves the bed silent.
void PlayMusic(std::string_view track);
void PlayAmbience(std::string_view track);

// Resolves a sound field now (a component's Awake), so that its plays look
// nothing up and load nothing: a field left at its default name is loaded
// here. A missing or bad sound is one error line; the field then plays
// nothing.
void Prepare(const Sound& sound);

// Stops every sound started while the game ran, the ones a pause holds (a
// pause screen that leaves the fight: their tails are not heard after it);
// sounds started during the pause and the beds go on.
void StopGameSounds();

// The sound switch (stored, kept across runs).
bool enabled();
void SetEnabled(bool on);

}  // namespace rs::Audio
