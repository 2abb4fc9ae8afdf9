// engine/audio/synth.h
// Sounds made from parameters: a sound file content/sounds/<name>.json names
// a wave shape, an attack/sustain/decay envelope, a pitch with a slide, a
// noise mix, a low-pass filter and a repeat; RenderSound turns it into mono
// 16-bit samples once, at load. Designers tune a sound by editing its file.
//
//   { "wave": "square", "duty": 0.3, "volume": 0.7,
//     "attack": 0.002, "sustain": 0.02, "decay": 0.12,
//     "pitch": 900, "pitchSlide": -3, "noise": 0.4,
//     "lowPass": 5000, "lowPassSlide": -2,
//     "repeat": 1, "repeatGap": 0, "repeatPitch": 0, "limit": 4, "seed": 1 }
//
// Every key is optional; an unknown key, a wrong type or a value out of its
// range refuses the file (the message names the file and the key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rs {

enum class SoundWave { Sine, Square, Saw, Triangle, Noise };

struct SoundParams {
    SoundWave wave = SoundWave::Sine;
    float duty = 0.5f;          // square wave: fraction of the period that is high
    float volume = 0.5f;        // peak amplitude, 0..1 of full scale
    float attack = 0;           // seconds rising from silence to the peak
    float sustain = 0.1f;       // seconds held at the peak
    float decay = 0.1f;         // seconds falling back to silence
    float pitch = 440;          // Hz at the start
    float pitchSlide = 0;       // octaves per second (negative falls)
    float noise = 0;            // 0..1: white noise mixed into the wave
    float lowPass = 0;          // cutoff Hz of a two-pole low-pass; 0: no filter
    float lowPassSlide = 0;     // octaves per second the cutoff moves
    int repeat = 1;             // times the envelope plays
    float repeatGap = 0;        // seconds of silence between repeats
    float repeatPitch = 0;      // semitones added to the pitch at each repeat
    int limit = 0;              // voices this sound may hold at once; 0: only the pool's limit
    uint32_t seed = 1;          // noise generator seed (the same file, the same samples)

    // Seconds of one repeat (attack + sustain + decay) and of the whole sound.
    float repeatSeconds() const { return attack + sustain + decay; }
    float seconds() const { return repeat * repeatSeconds() + (repeat - 1) * repeatGap; }
};

constexpr int kSoundSampleRate = 44100;

// Reads a sound file's JSON. Throws LoadError "<displayName>: <key>: <why>".
SoundParams ParseSound(const nlohmann::json& file, const std::string& displayName);

// Mono samples at kSoundSampleRate, round(seconds() * rate) of them.
std::vector<int16_t> RenderSound(const SoundParams& p);

// A 16-bit mono WAV file of the samples; false when it cannot be written.
// Written whole or not at all (see WriteWholeFile); `error` says why not.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate,
              std::string* error = nullptr);

}  // namespace rs
