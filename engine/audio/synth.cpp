// engine/audio/synth.cpp
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/text_format.h"
#include "engine/io/content.h"

namespace rs {
namespace {

using Json = nlohmann::json;

// ParseSound checks each key of the file against this list before it reads any value, so a setting
// that is missing here is refused even if a read for it exists below.
const char* const kKeys[] = {"wave",  "duty",         "volume", "attack",    "sustain",     "decay",
                             "pitch", "pitchSlide",   "noise",  "lowPass",   "lowPassSlide", "repeat",
                             "repeatGap", "repeatPitch", "limit", "seed"};

std::string KeyList() {
    std::string s;
    for (const char* k : kKeys) s += (s.empty() ? "" : ", ") + std::string(k);
    return s;
}

// The shortest exact text: a value just outside a range never reads as its end.
std::string Number(double v) { return ToText(v); }

class Reader {
public:
    Reader(const Json& j, const std::string& file) : j_(j), file_(file) {}

    [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
        throw LoadError(file_ + ": " + (key.empty() ? std::string("\"\"") : ValueExcerpt(key)) + ": " + why);
    }

    void Float(const char* key, float& out, double lo, double hi, const char* unit) const {
        if (!j_.contains(key)) return;
        const Json& v = j_[key];
        if (!v.is_number()) Fail(key, "expected a number, got " + Kind(v));
        double d = v.get<double>();
        // Written as a negated "in range" test so that NaN, which fails both comparisons, is
        // refused too.
        if (!(d >= lo && d <= hi))
            Fail(key, "must be from " + Number(lo) + " to " + Number(hi) + unit + ", got " + Number(d));
        out = static_cast<float>(d);
    }

    void Int(const char* key, long long& out, long long lo, long long hi) const {
        if (!j_.contains(key)) return;
        const Json& v = j_[key];
        // Accepts 4 and also 4.0, but not 4.5. The 1e15 bound keeps the later cast to long long
        // within range.
        bool whole = v.is_number_integer() ||
                     (v.is_number_float() && v.get<double>() == std::floor(v.get<double>()) &&
                      std::abs(v.get<double>()) < 1e15);
        if (!whole) Fail(key, "expected a whole number, got " + (v.is_number() ? Number(v.get<double>()) : Kind(v)));
        long long n = v.is_number_integer() ? v.get<long long>() : static_cast<long long>(v.get<double>());
        if (n < lo || n > hi)
            Fail(key, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + std::to_string(n));
        out = n;
    }

    static std::string Kind(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null: return "null";
            case Json::value_t::boolean: return "a flag";
            case Json::value_t::string: return "a text";
            case Json::value_t::array: return "a list";
            case Json::value_t::object: return "an object";
            default: return "a number";
        }
    }

private:
    const Json& j_;
    const std::string& file_;
};

// A small, fast generator: the noise of a sound is the same on every run.
struct XorShift {
    // Must not be 0: the shifts and xors would leave it at 0, and Next would return -1 forever.
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;  // -1..1
    }
};

// One sample of the wave. The phase is the position within a cycle, from 0 up to but not including
// 1: a triangle gives -1 at 0, 0 at 0.25, 1 at 0.5 and 0 at 0.75. Noise ignores the phase, so
// pitch has no effect on it.
float Wave(SoundWave w, double phase, float duty, XorShift& rng) {
    switch (w) {
        case SoundWave::Sine: return static_cast<float>(std::sin(2 * std::numbers::pi * phase));
        case SoundWave::Square: return phase < duty ? 1.0f : -1.0f;
        case SoundWave::Saw: return static_cast<float>(2 * phase - 1);
        case SoundWave::Triangle: return static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
        case SoundWave::Noise: return rng.Next();
    }
    return 0;
}

}  // namespace

SoundParams ParseSound(const Json& j, const std::string& file) {
    Reader r(j, file);
    if (!j.is_object()) throw LoadError(file + ": expected an object of sound settings, got " + Reader::Kind(j));
    for (auto& [key, value] : j.items()) {
        const std::string& name = key;  // clang 14 cannot capture a structured binding
        bool known = std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return name == k; });
        if (!known) r.Fail(key, "unknown field (fields of a sound: " + KeyList() + ")");
    }
    SoundParams p;
    if (j.contains("wave")) {
        const Json& w = j["wave"];
        static const std::pair<const char*, SoundWave> kWaves[] = {{"sine", SoundWave::Sine},
                                                                   {"square", SoundWave::Square},
                                                                   {"saw", SoundWave::Saw},
                                                                   {"triangle", SoundWave::Triangle},
                                                                   {"noise", SoundWave::Noise}};
        if (!w.is_string()) r.Fail("wave", "expected a wave name, got " + Reader::Kind(w));
        bool found = false;
        for (auto& [n, v] : kWaves)
            if (w.get<std::string>() == n) {
                p.wave = v;
                found = true;
            }
        if (!found)
            r.Fail("wave", "unknown wave \"" + ValueExcerpt(w.get<std::string>()) +
                               "\" (expected one of: sine, square, saw, triangle, noise)");
    }
    r.Float("duty", p.duty, 0.01, 0.99, "");
    r.Float("volume", p.volume, 0, 1, "");
    r.Float("attack", p.attack, 0, 10, " seconds");
    r.Float("sustain", p.sustain, 0, 10, " seconds");
    r.Float("decay", p.decay, 0, 10, " seconds");
    r.Float("pitch", p.pitch, 20, 20000, " Hz");
    r.Float("pitchSlide", p.pitchSlide, -20, 20, " octaves per second");
    r.Float("noise", p.noise, 0, 1, "");
    r.Float("lowPass", p.lowPass, 0, 22050, " Hz");
    if (p.lowPass > 0 && p.lowPass < 20) r.Fail("lowPass", "must be 0 (no filter) or from 20 Hz, got " + Number(p.lowPass));
    r.Float("lowPassSlide", p.lowPassSlide, -20, 20, " octaves per second");
    long long n = p.repeat;
    r.Int("repeat", n, 1, 32);
    p.repeat = static_cast<int>(n);
    r.Float("repeatGap", p.repeatGap, 0, 10, " seconds");
    r.Float("repeatPitch", p.repeatPitch, -48, 48, " semitones");
    n = p.limit;
    r.Int("limit", n, 0, 64);
    p.limit = static_cast<int>(n);
    n = p.seed;
    r.Int("seed", n, 0, 4294967295LL);
    p.seed = static_cast<uint32_t>(n);
    if (p.repeatSeconds() <= 0) r.Fail("decay", "attack + sustain + decay must be more than 0 seconds");
    if (p.seconds() > 30) r.Fail("repeat", "the sound would last " + Number(p.seconds()) + " s (at most 30 s)");
    return p;
}

// Writes each repeat into a zeroed buffer, so the gaps are silent without further work. Phase and
// filter restart at every repeat, while the noise generator runs on, so repeats differ in their
// noise but the whole sound is reproducible.
std::vector<int16_t> RenderSound(const SoundParams& p) {
    const double rate = kSoundSampleRate;
    const auto total = static_cast<size_t>(std::lround(p.seconds() * rate));
    std::vector<int16_t> out(total, 0);
    XorShift rng{p.seed ? p.seed : 0x9e3779b9u};
    const double seg = p.repeatSeconds();
    for (int r = 0; r < p.repeat; ++r) {
        // With a 0.2 s repeat and a 0.1 s gap, r = 2 starts at 0.6 s, which is sample 26460.
        const double start = r * (seg + p.repeatGap);
        const auto first = static_cast<size_t>(std::lround(start * rate));
        const auto count = static_cast<size_t>(std::lround(seg * rate));
        // Twelve semitones double the pitch: 440 Hz with repeatPitch 12 plays at 440, 880, then
        // 1760 Hz.
        const double f0 = p.pitch * std::exp2(r * p.repeatPitch / 12.0);
        double phase = 0;
        float filtered = 0, filtered2 = 0;
        // Start, count and total are rounded separately, so the last repeat could run past the end
        // of the buffer without the second test.
        for (size_t i = 0; i < count && first + i < total; ++i) {
            const double t = static_cast<double>(i) / rate;
            double env;
            // An attack of 0 never enters this branch, so it cannot divide by zero. With attack
            // 0.01, sustain 0.02 and decay 0.1, t = 0.08 is halfway down the decay and gives 0.5.
            if (t < p.attack) env = t / p.attack;
            else if (t < p.attack + p.sustain) env = 1;
            else env = p.decay > 0 ? std::max(0.0, 1 - (t - p.attack - p.sustain) / p.decay) : 0;
            // 900 Hz sliding by -3 octaves per second reaches 112.5 Hz after one second. The upper
            // limit stays below half the sample rate.
            const double f = std::clamp(f0 * std::exp2(p.pitchSlide * t), 10.0, 20000.0);
            float s = Wave(p.wave, phase, p.duty, rng);
            // Phase is accumulated step by step, so a sliding pitch bends the wave without jumps;
            // dropping the whole part keeps it in the range Wave expects.
            phase += f / rate;
            phase -= std::floor(phase);
            if (p.noise > 0 && p.wave != SoundWave::Noise) s = (1 - p.noise) * s + p.noise * rng.Next();
            if (p.lowPass > 0) {
                const double cut = std::clamp(p.lowPass * std::exp2(p.lowPassSlide * t), 10.0, rate / 2);
                // Share of the remaining difference the filter closes per sample: about 0.13 for a
                // 1000 Hz cutoff. It is recomputed each time because the cutoff can slide.
                const auto alpha = static_cast<float>(1 - std::exp(-2 * std::numbers::pi * cut / rate));
                // Two one-pole stages (12 dB per octave): one alone leaves
                // filtered noise hissing instead of rumbling.
                filtered += alpha * (s - filtered);
                filtered2 += alpha * (filtered - filtered2);
                s = filtered2;
            }
            const double v = std::clamp(s * env * p.volume, -1.0, 1.0);
            // Scaling by 32767 keeps a full positive peak inside 16 bits.
            out[first + i] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, std::string* error) {
    std::string out;
    out.reserve(44 + samples.size() * 2);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    std::string why = WriteWholeFile(path, out);
    if (error) *error = why;
    return why.empty();
}

}  // namespace rs
