// engine/audio/private/openal_backend.h
// The OpenAL output: the default device, one context, a source per voice and
// one per looping bed.
// The same code serves OpenAL Soft on the desktop and emscripten's OpenAL in
// the browser. Only this pair includes OpenAL headers.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace rs {

// Null when no device or context can be had; `error` is then set only when
// OpenAL itself cannot be loaded (one line naming the library).
std::unique_ptr<AudioBackend> OpenOpenAl(int voices, int beds, std::string& error);

}  // namespace rs
