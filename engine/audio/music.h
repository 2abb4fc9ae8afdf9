// engine/audio/music.h
// Looping beds: music and ambience made from a pattern of notes, each note a
// sound of the synthesiser (engine/audio/synth.h). A track file
// content/music/<name>.json names the tempo, the loop's length and its
// voices; RenderTrack turns it into one loop of mono 16-bit samples, once,
// when the track is first named.
//
//   { "bpm": 96, "bars": 4, "beatsPerBar": 4, "stepsPerBeat": 2, "volume": 0.3,
//     "voices": [
//       { "sound": { "wave": "triangle", "sustain": 0.2, "decay": 0.3, "volume": 0.8 },
//         "notes": "C3 . . . G2 . . . | A2 . . . F2 . . ." },
//       { "sound": { "wave": "noise", "decay": 0.05, "lowPass": 7000, "volume": 0.3 },
//         "notes": "x . x . x . x ." } ] }
//
// `notes` is a list of steps separated by spaces: a note name (C3, F#2, Bb4;
// A4 is 440 Hz), `x` for the voice's own pitch, `.` for a rest; `|` only
// helps the eye. A pattern shorter than the loop repeats to fill it (its
// length must divide the loop's steps). Notes that ring past the loop's end
// wrap round to its start, so the loop joins without a click. The mix is
// scaled so that its peak is `volume` (0..1 of full scale).
//
// Every key but `voices` is optional; an unknown key, a wrong type or a
// value out of its range refuses the file (the message names the file, the
// voice and the key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/synth.h"

namespace rs {

struct TrackVoice {
    SoundParams sound;
    // Per step: the note's frequency in Hz, 0 for a rest.
    std::vector<float> steps;
};

struct TrackParams {
    float bpm = 100;
    int bars = 4;
    int beatsPerBar = 4;
    int stepsPerBeat = 2;
    float volume = 0.3f;
    std::vector<TrackVoice> voices;

    int loopSteps() const { return bars * beatsPerBar * stepsPerBeat; }
    double stepSeconds() const { return 60.0 / bpm / stepsPerBeat; }
    double loopSeconds() const { return loopSteps() * stepSeconds(); }
};

// Reads a track file's JSON. Throws LoadError "<displayName>: <where>: <why>".
TrackParams ParseTrack(const nlohmann::json& file, const std::string& displayName);

// One loop, round(loopSeconds() * rate) samples at kSoundSampleRate.
std::vector<int16_t> RenderTrack(const TrackParams& t);

// The frequency of a note name (C3, F#2, Bb4; A4 = 440 Hz), 0 when the text
// is not a note.
float NoteFrequency(const std::string& name);

}  // namespace rs
