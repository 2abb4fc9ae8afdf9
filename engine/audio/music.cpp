// engine/audio/music.cpp
#include "engine/audio/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "engine/io/content.h"

namespace rs {
namespace {

using Json = nlohmann::json;

const char* const kTrackKeys[] = {"bpm", "bars", "beatsPerBar", "stepsPerBeat", "volume", "voices"};
const char* const kVoiceKeys[] = {"sound", "notes"};

// A loop longer than this is a mistake in the file (and a large buffer).
constexpr double kMaxLoopSeconds = 60;
constexpr int kMaxVoices = 16;

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

template <size_t N>
void CheckKeys(const Json& j, const char* const (&keys)[N], const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; })) {
            std::string list;
            for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
            throw LoadError(where + ": " + key + ": unknown field (fields: " + list + ")");
        }
    }
}

double NumberField(const Json& j, const char* key, double lo, double hi, double fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_number()) throw LoadError(where + ": " + key + ": expected a number");
    double d = v.get<double>();
    if (!(d >= lo && d <= hi))
        throw LoadError(where + ": " + key + ": must be from " + Number(lo) + " to " + Number(hi) + ", got " +
                        Number(d));
    return d;
}

int WholeField(const Json& j, const char* key, int lo, int hi, int fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_number_integer()) throw LoadError(where + ": " + key + ": expected a whole number");
    long long n = v.get<long long>();
    if (n < lo || n > hi)
        throw LoadError(where + ": " + key + ": must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", got " + std::to_string(n));
    return static_cast<int>(n);
}

}  // namespace

float NoteFrequency(const std::string& name) {
    if (name.size() < 2 || name.size() > 3) return 0;
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return 0;
    int semi = kSemis[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semi;
        ++i;
    } else if (name[i] == 'b') {
        --semi;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '1' || name[i] > '8') return 0;
    const int octave = name[i] - '0';
    const int fromA4 = (octave - 4) * 12 + semi - 9;
    return static_cast<float>(440.0 * std::exp2(fromA4 / 12.0));
}

TrackParams ParseTrack(const Json& j, const std::string& file) {
    if (!j.is_object()) throw LoadError(file + ": expected an object of track settings");
    CheckKeys(j, kTrackKeys, file);
    TrackParams t;
    t.bpm = static_cast<float>(NumberField(j, "bpm", 30, 300, t.bpm, file));
    t.bars = WholeField(j, "bars", 1, 64, t.bars, file);
    t.beatsPerBar = WholeField(j, "beatsPerBar", 1, 16, t.beatsPerBar, file);
    t.stepsPerBeat = WholeField(j, "stepsPerBeat", 1, 8, t.stepsPerBeat, file);
    t.volume = static_cast<float>(NumberField(j, "volume", 0, 1, t.volume, file));
    if (t.loopSeconds() > kMaxLoopSeconds)
        throw LoadError(file + ": bars: the loop would last " + Number(t.loopSeconds()) + " s (at most " +
                        Number(kMaxLoopSeconds) + " s)");
    if (!j.contains("voices") || !j["voices"].is_array() || j["voices"].empty())
        throw LoadError(file + ": voices: expected a list of at least one voice");
    const Json& voices = j["voices"];
    if (voices.size() > kMaxVoices)
        throw LoadError(file + ": voices: at most " + std::to_string(kMaxVoices) + " voices, got " +
                        std::to_string(voices.size()));
    for (size_t v = 0; v < voices.size(); ++v) {
        const std::string where = file + ": voices[" + std::to_string(v) + "]";
        const Json& vj = voices[v];
        if (!vj.is_object()) throw LoadError(where + ": expected an object with sound and notes");
        CheckKeys(vj, kVoiceKeys, where);
        if (!vj.contains("sound")) throw LoadError(where + ": sound: missing");
        if (!vj.contains("notes") || !vj["notes"].is_string())
            throw LoadError(where + ": notes: expected a text of steps");
        TrackVoice voice;
        voice.sound = ParseSound(vj["sound"], where + ".sound");
        std::istringstream in(vj["notes"].get<std::string>());
        std::string step;
        while (in >> step) {
            if (step == "|") continue;
            if (step == ".") {
                voice.steps.push_back(0);
            } else if (step == "x") {
                voice.steps.push_back(voice.sound.pitch);
            } else {
                float f = NoteFrequency(step);
                if (f <= 0)
                    throw LoadError(where + ": notes: \"" + step.substr(0, 12) +
                                    "\" is not a step (a note from C1 to B8 such as C3, F#2 or Bb4, x or .)");
                voice.steps.push_back(f);
            }
            if (voice.steps.size() > static_cast<size_t>(t.loopSteps()))
                throw LoadError(where + ": notes: more steps than the loop's " + std::to_string(t.loopSteps()));
        }
        if (voice.steps.empty()) throw LoadError(where + ": notes: no steps");
        if (t.loopSteps() % static_cast<int>(voice.steps.size()) != 0)
            throw LoadError(where + ": notes: " + std::to_string(voice.steps.size()) +
                            " steps do not divide the loop's " + std::to_string(t.loopSteps()));
        t.voices.push_back(std::move(voice));
    }
    return t;
}

std::vector<int16_t> RenderTrack(const TrackParams& t) {
    const double rate = kSoundSampleRate;
    const auto total = static_cast<size_t>(std::lround(t.loopSeconds() * rate));
    std::vector<float> mix(total, 0.0f);
    for (const TrackVoice& voice : t.voices) {
        std::map<float, std::vector<int16_t>> rendered;  // one rendering per pitch the voice plays
        const int n = static_cast<int>(voice.steps.size());
        for (int step = 0; step < t.loopSteps(); ++step) {
            const float f = voice.steps[static_cast<size_t>(step % n)];
            if (f <= 0) continue;
            auto it = rendered.find(f);
            if (it == rendered.end()) {
                SoundParams p = voice.sound;
                p.pitch = std::clamp(f, 20.0f, 20000.0f);
                it = rendered.emplace(f, RenderSound(p)).first;
            }
            const auto start = static_cast<size_t>(std::lround(step * t.stepSeconds() * rate)) % total;
            const std::vector<int16_t>& s = it->second;
            for (size_t i = 0; i < s.size(); ++i) mix[(start + i) % total] += s[i] / 32767.0f;
        }
    }
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::abs(v));
    const float gain = peak > 0 ? t.volume / peak : 0;
    std::vector<int16_t> out(total);
    for (size_t i = 0; i < total; ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * gain, -1.0f, 1.0f) * 32767));
    return out;
}

}  // namespace rs
