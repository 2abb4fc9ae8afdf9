// engine/audio/audio_hooks.cpp
// The sound module in the railshot command: a windowed run opens the sound
// device before the start scene loads (so its sounds get their buffers at
// load); a headless run opens none, since its frames do not follow the
// clock. Commands:
//   railshot sound on|off [--data-dir DIR]   the stored sound switch
//   railshot sound render NAME FILE.wav      a sound file rendered to listen to
#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/audio/audio_system.h"
#include "engine/core/console.h"
#include "engine/io/app_hooks.h"

namespace rs {
namespace {

[[maybe_unused]] const bool kStartup = AddStartupHook([](Engine& engine, const RunOptions& options) {
    AudioSystem& audio = engine.System<AudioSystem>();
    if (options.headless)
        audio.NoteInFirstFrame("Sound: headless run, no sound device opened");
    else
        audio.OpenDevice();
});

int Switch(CommandContext& c, bool on, const char* name) {
    if (!c.args.empty()) {
        rs::PrintLine(stderr, "railshot: sound %s: unexpected argument '%s'\n", name, c.args[0].c_str());
        return 2;
    }
    Audio::SetEnabled(on);
    rs::PrintLine(stdout, "sound %s\n", name);
    return 0;
}

[[maybe_unused]] const bool kOn = RegisterCommand(
    "sound on", "sound on [--data-dir DIR]   turns sound on (stored as \"SoundOn\" 1)",
    [](CommandContext& c) { return Switch(c, true, "on"); });
[[maybe_unused]] const bool kOff = RegisterCommand(
    "sound off", "sound off [--data-dir DIR]   turns sound off (stored as \"SoundOn\" 0)",
    [](CommandContext& c) { return Switch(c, false, "off"); });

[[maybe_unused]] const bool kRender = RegisterCommand(
    "sound render", "sound render NAME FILE.wav   writes content/sounds/NAME.json as a WAV file",
    [](CommandContext& c) {
        if (c.args.size() != 2) {
            rs::PrintLine(stderr, "railshot: sound render needs a sound name and a .wav file\n");
            return 2;
        }
        Engine engine;
        AudioSystem& audio = engine.System<AudioSystem>();
        int id = -1;
        try {
            id = audio.Load(c.args[0]);
        } catch (const std::exception& e) {
            rs::PrintLine(stderr, "railshot: %s\n", e.what());
            return 2;
        }
        const std::vector<int16_t>& samples = audio.Samples(id);
        const LoadedSound& s = audio.sound(id);
        std::string why;
        if (!WriteWav(c.args[1], samples, kSoundSampleRate, &why)) {
            rs::PrintLine(stderr, "railshot: sound render: cannot write %s (%s)\n", c.args[1].c_str(),
                          why.c_str());
            return 1;
        }
        int peak = 0;
        for (int16_t v : samples) peak = std::max(peak, v < 0 ? -v : static_cast<int>(v));
        rs::PrintLine(stdout, "%s: %.3f s, %zu samples, peak %.3f\n", s.name.c_str(),
                      static_cast<double>(s.seconds), samples.size(), peak / 32767.0);
        return 0;
    });

}  // namespace
}  // namespace rs
