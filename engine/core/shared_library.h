// engine/core/shared_library.h
// A system library opened when a run first needs it, not linked into the
// executable: the window (SDL2), OpenGL and EGL, and the sound output
// (OpenAL) are loaded this way, so a headless run never loads them, nor the
// fifty-odd libraries they bring (X11, Wayland, PulseAudio, ALSA, codecs).
//
// A library once opened stays for the life of the process (never closed:
// entry points resolved from it stay valid, and leak checkers can still name
// its frames at exit). Desktop only; the browser build links everything.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace rs {

class SharedLibrary {
public:
    // Opens `soname` ("libSDL2-2.0.so.0"). False, with `error` one line
    // naming the library and why ("cannot load libX.so.1 (...: cannot open
    // shared object file: No such file or directory)"), when it cannot.
    bool Open(const char* soname, std::string& error) {
        soname_ = soname;
        handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle_) return true;
        const char* why = dlerror();
        error = std::string("cannot load ") + soname + " (" + (why ? why : "not found") + ")";
        return false;
    }

    bool open() const { return handle_ != nullptr; }

    // Points `fn` at the library's entry point `name`. False, `fn` null and
    // `error` set ("libX.so.1 has no Y") when the library lacks it.
    template <class F>
    bool Resolve(const char* name, F& fn, std::string& error) const {
        fn = nullptr;
        void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
        if (!symbol) {
            error = std::string(soname_ ? soname_ : "the library") + " has no " + name;
            return false;
        }
        static_assert(sizeof(F) == sizeof(void*), "an entry point is a plain function pointer");
        std::memcpy(&fn, &symbol, sizeof symbol);
        return true;
    }

private:
    const char* soname_ = nullptr;
    void* handle_ = nullptr;
};

}  // namespace rs
