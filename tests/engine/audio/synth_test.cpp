// tests/engine/audio/synth_test.cpp
// The sound synthesiser: a rendered sound's length and peak follow its
// envelope, a silent file renders silence, repeats start where they should,
// and bad files are refused naming the file and the key. Each table row is
// one case: add a row, not a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/synth.h"
#include "engine/io/content.h"

using namespace rs;
using Json = nlohmann::json;

namespace {

// Looks at samples from 'from' up to but not including 'to', cut to the vector's size; an empty
// range gives 0. Samples are widened to int before abs, so -32768 has a valid magnitude.
float Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(static_cast<int>(s[i])));
    return static_cast<float>(p) / 32767.0f;
}

// Rounds instead of truncating, because a product such as 0.29 * 100 comes out just below 29 in
// floating point and would lose a sample.
size_t At(double seconds) { return static_cast<size_t>(std::lround(seconds * kSoundSampleRate)); }

struct EnvelopeCase {
    const char* json;
    double seconds;  // whole length
    float peak;      // loudest sample, of full scale
    float tolerance;
};

}  // namespace

TEST(Synth, LengthAndPeakFollowTheEnvelope) {
    // The length is attack + sustain + decay, as in 0.01 + 0.05 + 0.04 = 0.1. Gaps fall only
    // between repeats: 3 * 0.1 + 2 * 0.05 = 0.4. The triangle case has no sustain, so its level is
    // full only for an instant; the nearest crest is at most 0.0025 s away, where the level is
    // still 0.99, hence the wider tolerance.
    const EnvelopeCase cases[] = {
        {R"({"wave": "square", "volume": 0.8, "attack": 0.01, "sustain": 0.05, "decay": 0.04})", 0.1, 0.8f, 0.001f},
        {R"({"wave": "sine", "volume": 0.5, "attack": 0, "sustain": 0.2, "decay": 0.3, "pitch": 220})", 0.5, 0.5f, 0.002f},
        {R"({"wave": "triangle", "volume": 1, "attack": 0.25, "sustain": 0, "decay": 0.25, "pitch": 100})", 0.5, 1.0f, 0.02f},
        {R"({"wave": "saw", "volume": 0.3, "sustain": 0.1, "decay": 0, "pitch": 50})", 0.1, 0.3f, 0.01f},
        // Repeats: three envelopes with 0.05 s between them.
        {R"({"wave": "square", "volume": 0.4, "sustain": 0.05, "decay": 0.05, "repeat": 3, "repeatGap": 0.05})", 0.4, 0.4f, 0.001f},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.json);
        SoundParams p = ParseSound(Json::parse(c.json), "t.json");
        std::vector<int16_t> s = RenderSound(p);
        EXPECT_EQ(s.size(), At(c.seconds));
        EXPECT_NEAR(Peak(s), c.peak, c.tolerance);
        // It starts from silence (or the wave's first value when there is no
        // attack) and ends in silence.
        if (p.attack > 0) {
            EXPECT_LT(Peak(s, 0, 2), 0.01f);
        }
        if (p.decay > 0) {
            // The subtraction is unsigned, so the sound must have at least two samples.
            EXPECT_LT(Peak(s, s.size() - 2), 0.01f);
        }
    }
}

TEST(Synth, AttackRisesSustainHoldsDecayFalls) {
    SoundParams p = ParseSound(
        Json::parse(R"({"wave": "square", "volume": 1, "attack": 0.1, "sustain": 0.1, "decay": 0.1})"), "t.json");
    std::vector<int16_t> s = RenderSound(p);
    // A square wave is always at full swing, so each sample is the envelope.
    EXPECT_NEAR(Peak(s, At(0.049), At(0.051)), 0.5f, 0.01f);  // halfway up
    // The window stays clear of the corners at 0.1 s and 0.2 s, where the level starts to change.
    EXPECT_NEAR(Peak(s, At(0.12), At(0.18)), 1.0f, 0.001f);   // held
    // The decay runs from 0.2 s to 0.3 s, so its middle is 0.25 s. The level moves 0.01 per
    // millisecond, so the narrow window keeps its largest sample close to 0.5.
    EXPECT_NEAR(Peak(s, At(0.249), At(0.251)), 0.5f, 0.01f);  // halfway down
    // 0.005 s of the 0.1 s decay is left here, a level of 0.05, just under the limit.
    EXPECT_LT(Peak(s, At(0.295)), 0.06f);
}

TEST(Synth, RepeatsStartAfterTheirGapAtTheirPitch) {
    // The sound plays from 0 to 0.1 s, is silent until 0.2 s and plays again until 0.3 s. A
    // repeatPitch of 12 doubles the second play to 882 Hz.
    SoundParams p = ParseSound(Json::parse(R"({"wave": "square", "volume": 0.5, "sustain": 0.1, "decay": 0,
        "pitch": 441, "repeat": 2, "repeatGap": 0.1, "repeatPitch": 12})"),
                               "t.json");
    std::vector<int16_t> s = RenderSound(p);
    EXPECT_GT(Peak(s, 0, At(0.1)), 0.49f);
    // Skips the sample on the boundary, which rounding could give to either side; the rest must be
    // exactly zero, not merely quiet.
    EXPECT_EQ(Peak(s, At(0.1) + 1, At(0.2)), 0.0f);  // the gap is silent
    EXPECT_GT(Peak(s, At(0.2), At(0.3)), 0.49f);
    // Sign changes per 0.1 s: 441 Hz gives 88, an octave up 176.
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        // Counts a change whenever neighbours differ in sign, with zero taken as positive. A wave
        // changes sign twice a cycle, so 441 Hz gives 441 * 0.1 * 2 = 88.2.
        for (size_t i = from + 1; i < to; ++i) n += (s[i] >= 0) != (s[i - 1] >= 0);
        return n;
    };
    // The tolerance of 2 allows for a change falling on either edge of the window.
    EXPECT_NEAR(crossings(0, At(0.1)), 88, 2);
    EXPECT_NEAR(crossings(At(0.2), At(0.3)), 176, 2);
}

TEST(Synth, SilentFileRendersSilence) {
    SoundParams p = ParseSound(Json::parse(R"({"wave": "noise", "volume": 0, "sustain": 0.3, "noise": 1})"), "t.json");
    std::vector<int16_t> s = RenderSound(p);
    // The 0.3 s sustain plus the default decay of 0.1 s. This has to stop the test on failure,
    // because all_of is true for an empty vector and would hide a sound with no samples.
    ASSERT_EQ(s.size(), At(0.4));
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
}

TEST(Synth, NoiseIsTheSameEveryTimeAndFilteredNoiseIsSmoother) {
    const char* raw = R"({"wave": "noise", "volume": 1, "sustain": 0.2, "decay": 0})";
    const char* dull = R"({"wave": "noise", "volume": 1, "sustain": 0.2, "decay": 0, "lowPass": 300})";
    std::vector<int16_t> a = RenderSound(ParseSound(Json::parse(raw), "t.json"));
    // Compares every sample, so the noise must restart from the same state on each render and not
    // continue from the one before.
    EXPECT_EQ(a, RenderSound(ParseSound(Json::parse(raw), "t.json")));
    std::vector<int16_t> b = RenderSound(ParseSound(Json::parse(dull), "t.json"));
    // The mean step between neighbouring samples: a low-pass filter removes fast changes, so its
    // output moves less from one sample to the next. The samples are promoted to int before
    // subtracting, so the difference cannot overflow 16 bits.
    auto roughness = [](const std::vector<int16_t>& s) {
        double d = 0;
        for (size_t i = 1; i < s.size(); ++i) d += std::abs(s[i] - s[i - 1]);
        return d / static_cast<double>(s.size());
    };
    EXPECT_LT(roughness(b), roughness(a) / 10);
}

TEST(Synth, HugeNamesAndKeysAreShownShort) {
    const std::string inputs[] = {"{\"wave\": \"" + std::string(100000, 'q') + "\"}",
                                  "{\"" + std::string(100000, 'k') + "\": 1}"};
    for (const std::string& json : inputs) {
        try {
            ParseSound(Json::parse(json), "content/sounds/x.json");
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            std::string m = e.what();
            EXPECT_LT(m.size(), 400u) << m.substr(0, 200);
            EXPECT_NE(m.find("(100000 characters)"), std::string::npos) << m.substr(0, 200);
        }
    }
}

TEST(Synth, BadFilesAreRefusedNamingTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([1, 2])", "content/sounds/x.json: expected an object"},
        {R"({"wave": "sqare"})", "content/sounds/x.json: wave: unknown wave \"sqare\""},
        {R"({"wave": 3})", "content/sounds/x.json: wave: expected a wave name, got a number"},
        {R"({"decay": -1})", "content/sounds/x.json: decay: must be from 0 to 10 seconds, got -1"},
        {R"({"pitch": "high"})", "content/sounds/x.json: pitch: expected a number, got a text"},
        {R"({"volume": 2})", "content/sounds/x.json: volume: must be from 0 to 1, got 2"},
        {R"({"repeat": 1.5})", "content/sounds/x.json: repeat: expected a whole number, got 1.5"},
        {R"({"lenght": 1})", "content/sounds/x.json: lenght: unknown field (fields of a sound: wave,"},
        {R"({"lowPass": 5})", "content/sounds/x.json: lowPass: must be 0 (no filter) or from 20 Hz"},
        {R"({"attack": 0, "sustain": 0, "decay": 0})", "content/sounds/x.json: decay: attack + sustain + decay"},
        {R"({"sustain": 10, "repeat": 32})", "content/sounds/x.json: repeat: the sound would last"},
        // Just outside a range reads as outside, never rounded onto its end.
        {R"({"repeatPitch": -48.0000001})",
         "content/sounds/x.json: repeatPitch: must be from -48 to 48 semitones, got -48.0000001"},
        {R"({"volume": 1.0000001})", "content/sounds/x.json: volume: must be from 0 to 1, got 1.0000001"},
        {R"({"": 1})", "content/sounds/x.json: \"\": unknown field"},
    };
    for (auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        try {
            ParseSound(Json::parse(json), "content/sounds/x.json");
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
