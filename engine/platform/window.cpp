// engine/platform/window.cpp
// SDL2 window + GL context, EGL surfaceless fallback, and the event pump.
// GL entry points come from libOpenGL (GLVND), which dispatches to whichever
// context is current, GLX or EGL alike (engine/render/gl_entry_points.h).
// SDL2, EGL and libOpenGL are opened when the first window or offscreen
// context is asked for, not linked: a headless run loads none of them.
#include "engine/platform/window.h"

#include "engine/platform/pointer_translator.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include "engine/core/shared_library.h"
#include "engine/render/gl_entry_points.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/log.h"

namespace rs {

namespace {

// SDL2's and EGL's entry points, resolved when first needed. In namespace rs
// they hide the C declarations of the same names, so the calls read as usual.
#define RS_SDL_ENTRY_POINTS(X) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetCurrentContext) \
    X(SDL_GL_GetCurrentWindow) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetKeyName) \
    X(SDL_GetMouseState) \
    X(SDL_GetWindowSize) \
    X(SDL_InitSubSystem) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_QuitSubSystem) \
    X(SDL_SetHint) \
    X(SDL_SetWindowSize) \
    X(SDL_VideoInit) \
    X(SDL_VideoQuit) \
    X(SDL_WasInit)
#define RS_EGL_ENTRY_POINTS(X) \
    X(eglBindAPI) \
    X(eglChooseConfig) \
    X(eglCreateContext) \
    X(eglDestroyContext) \
    X(eglGetCurrentContext) \
    X(eglGetCurrentDisplay) \
    X(eglGetProcAddress) \
    X(eglInitialize) \
    X(eglMakeCurrent) \
    X(eglQueryString)
#define RS_DECLARE_ENTRY_POINT(name) decltype(&::name) name = nullptr;
RS_SDL_ENTRY_POINTS(RS_DECLARE_ENTRY_POINT)
RS_EGL_ENTRY_POINTS(RS_DECLARE_ENTRY_POINT)
#undef RS_DECLARE_ENTRY_POINT

// Opens `soname` and resolves `resolve`'s entry points, once; later calls
// give the first outcome. False with `error` set when it failed.
template <class ResolveAll>
bool LoadOnce(std::string& failure, bool& tried, const char* soname, ResolveAll resolve, std::string& error) {
    if (!tried) {
        tried = true;
        SharedLibrary library;
        if (library.Open(soname, failure)) resolve(library, failure);
    }
    if (failure.empty()) return true;
    error = failure;
    return false;
}

bool LoadSdl(std::string& error) {
    static std::string failure;
    static bool tried = false;
    return LoadOnce(failure, tried, "libSDL2-2.0.so.0", [](const SharedLibrary& sdl, std::string& why) {
        bool ok = true;
#define RS_RESOLVE_ENTRY_POINT(name) ok = ok && sdl.Resolve(#name, name, why);
        RS_SDL_ENTRY_POINTS(RS_RESOLVE_ENTRY_POINT)
#undef RS_RESOLVE_ENTRY_POINT
    }, error);
}

bool LoadEgl(std::string& error) {
    static std::string failure;
    static bool tried = false;
    return LoadOnce(failure, tried, "libEGL.so.1", [](const SharedLibrary& egl, std::string& why) {
        bool ok = true;
#define RS_RESOLVE_ENTRY_POINT(name) ok = ok && egl.Resolve(#name, name, why);
        RS_EGL_ENTRY_POINTS(RS_RESOLVE_ENTRY_POINT)
#undef RS_RESOLVE_ENTRY_POINT
    }, error);
}

// SDL video is shared by every window of the process.
int g_sdlVideoUsers = 0;
// How long a window waits for a named display that refuses it.
constexpr auto kDisplayRetry = std::chrono::seconds(8);
// Our EGL surfaceless context while it is current on this thread.
EGLContext g_surfacelessCurrent = EGL_NO_CONTEXT;

// Asks SDL itself, so it also sees video that was started without going through g_sdlVideoUsers.
bool SdlVideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Names the display that could not be reached: DISPLAY=:99 with no server
// behind it leaves SDL on a driver that shows nothing.
std::string NoDisplayMessage(const char* driver) {
    std::string named;
    for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* v = std::getenv(var); v && *v)
            named += (named.empty() ? "" : ", ") + std::string(var) + "=" + CutMiddle(v, 60);
    return "no display" + (named.empty() ? std::string() : " (cannot reach " + named + ")") +
           " (SDL video driver '" + (driver ? driver : "none") + "')";
}

// SDL can start successfully on a driver that shows nothing, so a running video subsystem alone
// does not prove there is a display. A null name counts as no display.
bool IsRealDisplayDriver(const char* driver) {
    if (!driver) return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

// Starts SDL video with the given driver (nullptr: SDL's own choice).
bool AcquireSdlVideo(const char* driver, std::string& error) {
    // Ctrl-C stays a signal the run handles (ending with its status), not a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (g_sdlVideoUsers > 0) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (driver && (!current || std::strcmp(current, driver) != 0)) {
            error = std::string("SDL video already runs on driver ") + (current ? current : "?");
            return false;
        }
        ++g_sdlVideoUsers;
        return true;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are reported as fingers only
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    int rc = driver ? (SDL_InitSubSystem(SDL_INIT_EVENTS) || SDL_VideoInit(driver))
                    : SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (rc != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        if (driver) SDL_QuitSubSystem(SDL_INIT_EVENTS);
        return false;
    }
    ++g_sdlVideoUsers;
    return true;
}

// Gives back one use of SDL video. With two users the first call takes the count from 2 to 1 and
// leaves SDL running; the second reaches 0 and shuts it down. viaVideoInit selects the shutdown
// calls that mirror the way AcquireSdlVideo started it.
void ReleaseSdlVideo(bool viaVideoInit) {
    if (g_sdlVideoUsers == 0) return;
    if (--g_sdlVideoUsers > 0) return;
    if (viaVideoInit) {
        SDL_VideoQuit();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    } else {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // SDL_Quit also closes what video opened on the side (the D-Bus
    // connection on Linux); only when nothing else of SDL is still in use.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// On a Linux desktop a display is named by DISPLAY (X11) or WAYLAND_DISPLAY;
// with neither, SDL would only probe its way to the offscreen driver (and
// Wayland's client library complains on stderr on the way).
bool DisplayNamed() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return (x && *x) || (wayland && *wayland);
#else
    // Other platforms have no such variables, so the decision is left to SDL.
    return true;
#endif
}

// Keeps the Mesa DRI driver (".../dri/*_dri.so") loaded until the process
// exits. GLX unloads it when the last context and display go; the driver's
// own allocations then outlive their only references, which LeakSanitizer
// reports at exit. Pinned, a later window also starts without reloading it.
void PinGlDriver() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Set only once a driver has been pinned, so a call that finds none loaded leaves later calls
    // free to search again.
    static bool pinned = false;
    if (pinned) return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            size_t n = name ? std::strlen(name) : 0;
            // The suffix is 7 characters long; n > 7 keeps name + n - 7 inside the string and asks
            // for something in front of the suffix.
            if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0 && std::strstr(name, "/dri/")) {
                // The handle is kept on purpose: the driver stays for the process.
                if (dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) pinned = true;
            }
            // Zero tells dl_iterate_phdr to go on to the next library.
            return 0;
        },
        nullptr);
#endif
}

// Looks for a whole name in a space-separated list, because a plain substring search would also
// accept a longer name. Searching for EGL_foo in "EGL_foobar EGL_foo" rejects the first hit, which
// is followed by 'b', and accepts the second, which ends the string. A null list, as
// eglQueryString returns on failure, contains nothing.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

struct Window::Impl {
    WindowDesc desc;
    std::string backend;
    std::function<void(const WindowEvent&)> callback;

    // Visible window or SDL offscreen driver.
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext sdlContext = nullptr;
    // True while this window holds one use in g_sdlVideoUsers, which the destructor must give
    // back. It stays false for a surfaceless window.
    bool sdlVideo = false;
    bool sdlViaVideoInit = false;

    // EGL surfaceless.
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;

    // Offscreen framebuffer (offscreen mode only).
    GLuint fbo = 0;
    GLuint colorRb = 0;
    GLuint depthRb = 0;

    // Framebuffer pixels, not window points; on a high-density display the two differ.
    int width = 0;
    int height = 0;
    bool closeRequested = false;
    bool minimized = false;
    bool focused = true;

    PointerTranslator pointers;

    ~Impl() {
        if (fbo || colorRb || depthRb) {
            // GL names belong to a context, so the deletes below must run with this window's
            // context current, whichever was current before.
            MakeCurrent();
            if (fbo) glDeleteFramebuffers(1, &fbo);
            if (colorRb) glDeleteRenderbuffers(1, &colorRb);
            if (depthRb) glDeleteRenderbuffers(1, &depthRb);
        }
        if (eglContext != EGL_NO_CONTEXT) {
            // EGL puts off destroying a context that is still current, so it is unbound first. The
            // global is cleared with it, so that it does not keep a dead handle.
            if (eglGetCurrentContext() == eglContext) {
                eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                g_surfacelessCurrent = EGL_NO_CONTEXT;
            }
            eglDestroyContext(eglDisplay, eglContext);
        }
        // The EGL display stays initialised for the life of the process: the
        // next offscreen window gets the same display back at once.
        if (sdlContext) SDL_GL_DeleteContext(sdlContext);
        if (sdlWindow) SDL_DestroyWindow(sdlWindow);
        // Comes last because the context and window above need SDL video running, and this call
        // may shut it down.
        if (sdlVideo) ReleaseSdlVideo(sdlViaVideoInit);
    }

    // Makes this window the target of the GL calls that follow. Each branch first releases a
    // context of the other kind.
    void MakeCurrent() {
        if (eglContext != EGL_NO_CONTEXT) {
            MakeSurfacelessCurrent();
        } else if (sdlContext) {
            ReleaseEglContext();
            SDL_GL_MakeCurrent(sdlWindow, sdlContext);
        }
        // For a visible window fbo is 0, which is the window's own framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    // A thread may have one context current; GLVND does not switch between
    // an EGL and a GLX context by itself (GLX then fails with BadAccess), so
    // the other kind is released first.
    // Only our own surfaceless context is released this way: SDL's offscreen
    // driver runs on EGL too, and its context is SDL's to switch.
    static void ReleaseEglContext() {
        // The recorded context is compared with what EGL reports, since something else may have
        // become current in the meantime. If so, only the record is dropped.
        if (g_surfacelessCurrent != EGL_NO_CONTEXT && eglGetCurrentContext() == g_surfacelessCurrent)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        g_surfacelessCurrent = EGL_NO_CONTEXT;
    }
    static void ReleaseSdlContext() {
        // The count is tested first, so SDL is not asked for a context while no window uses its
        // video.
        if (g_sdlVideoUsers > 0 && SDL_GL_GetCurrentContext())
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    bool MakeSurfacelessCurrent() {
        ReleaseSdlContext();
        if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext)) return false;
        // Recorded only after success; ReleaseEglContext uses this value to recognise the context
        // as ours.
        g_surfacelessCurrent = eglContext;
        return true;
    }

    // Asks for a 3.3 core context with a double-buffered 8-bit RGB, 24-bit depth format. SDL reads
    // these values when the window and context are created, so this has to run before
    // SDL_CreateWindow; setting them later does not change an existing window.
    static void SetGlAttributes() {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    }

    bool OpenSdl(bool visible, std::string& error) {
        const char* driver = visible ? nullptr : "offscreen";
        if (visible && !DisplayNamed() && g_sdlVideoUsers == 0) {
            error = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
            return false;
        }
        if (!LoadSdl(error)) return false;
        // A display that is named but refuses the connection is asked again
        // for a while: an X server started without -noreset (a plain
        // xvfb-run) resets whenever its last client leaves and refuses
        // connections meanwhile, and SDL then settles on its offscreen
        // driver. Only the first user of SDL video can start it again; a
        // driver chosen by SDL_VIDEODRIVER is taken as it is.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        const bool retry = visible && g_sdlVideoUsers == 0 && !(chosen && *chosen);
        const auto deadline = std::chrono::steady_clock::now() + kDisplayRetry;
        auto pause = std::chrono::milliseconds(10);
        const char* current = nullptr;
        for (;;) {
            const bool up = AcquireSdlVideo(driver, error);
            current = up ? SDL_GetCurrentVideoDriver() : nullptr;
            if (up && (!visible || IsRealDisplayDriver(current))) break;
            if (up) error = NoDisplayMessage(current);
            if (!retry || std::chrono::steady_clock::now() + pause > deadline) {
                if (!up) return false;
                sdlVideo = true;  // released by Close
                sdlViaVideoInit = false;
                return false;
            }
            if (up) ReleaseSdlVideo(false);
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(250));
        }
        sdlVideo = true;
        sdlViaVideoInit = driver != nullptr && g_sdlVideoUsers == 1;
        // SDL's offscreen and Wayland drivers draw through EGL, which SDL
        // opens itself and closes when video stops: held open here too, the
        // EGL driver stays for the process (as the Mesa driver does,
        // PinGlDriver), so its allocations are not lost with it. Without EGL
        // SDL says so when the context is made.
        if (!visible || (current && std::strcmp(current, "wayland") == 0)) {
            std::string noEgl;
            LoadEgl(noEgl);
        }
        SetGlAttributes();
        ReleaseEglContext();
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (visible && desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (!visible) flags |= SDL_WINDOW_HIDDEN;
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = desc.width, h = desc.height;
        if (visible && desc.fitDisplay) FitUsableBounds(x, y, w, h);
        sdlWindow = SDL_CreateWindow(desc.title.c_str(), x, y, w, h, flags);
        if (!sdlWindow) {
            error = std::string("SDL window could not open: ") + SDL_GetError();
            return false;
        }
        sdlContext = SDL_GL_CreateContext(sdlWindow);
        if (!sdlContext) {
            error = std::string("OpenGL 3.3 core context could not be made: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(sdlWindow, sdlContext);
        PinGlDriver();
        if (visible) {
            if (!desc.vsync || SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
            SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
            UpdatePointerSizes();
            backend = current ? current : "sdl";
        } else {
            backend = "sdl-offscreen";
        }
        return true;
    }

    // Shrinks a window of w x h that does not fit the first display's usable
    // area to fit it, shape kept, and centres it there.
    static void FitUsableBounds(int& x, int& y, int& w, int& h) {
        SDL_Rect area{};
        if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return;
        if (w <= area.w && h <= area.h) return;
        const double k = std::min(double(area.w) / w, double(area.h) / h);
        w = std::max(1, int(w * k));
        h = std::max(1, int(h * k));
        x = area.x + (area.w - w) / 2;
        y = area.y + (area.h - h) / 2;
    }

    bool OpenEglSurfaceless(std::string& error) {
        if (!LoadEgl(error)) return false;
        const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!HasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
            error = "EGL has no surfaceless platform";
            return false;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            error = "EGL has no eglGetPlatformDisplayEXT";
            return false;
        }
        eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (eglDisplay == EGL_NO_DISPLAY || !eglInitialize(eglDisplay, &major, &minor)) {
            eglDisplay = EGL_NO_DISPLAY;
            error = "EGL surfaceless display could not start";
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = "EGL has no desktop OpenGL";
            return false;
        }
        const char* exts = eglQueryString(eglDisplay, EGL_EXTENSIONS);
        if (!HasExtension(exts, "EGL_KHR_surfaceless_context")) {
            error = "EGL cannot make a context current without a surface";
            return false;
        }
        EGLConfig config = nullptr;
        if (!HasExtension(exts, "EGL_KHR_no_config_context")) {
            const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(eglDisplay, want, &config, 1, &count) || count < 1) {
                error = "EGL has no OpenGL config";
                return false;
            }
        }
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
        eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, attribs);
        if (eglContext == EGL_NO_CONTEXT) {
            error = "EGL OpenGL 3.3 core context could not be made";
            return false;
        }
        if (!MakeSurfacelessCurrent()) {
            error = "EGL context could not be made current";
            return false;
        }
        PinGlDriver();
        backend = "egl-surfaceless";
        return true;
    }

    // Creates the offscreen framebuffer on the first call and resizes it on later ones. The GL
    // names are kept and only their storage is replaced, so the old contents are lost. This
    // window's context must be current, and the framebuffer is left bound. A size of 0 or less
    // becomes 1.
    bool ResizeFramebuffer(int w, int h, std::string& error) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (!fbo) glGenFramebuffers(1, &fbo);
        if (!colorRb) glGenRenderbuffers(1, &colorRb);
        if (!depthRb) glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "offscreen framebuffer is incomplete";
            return false;
        }
        // The size is stored only once the framebuffer is complete, so a failed resize does not
        // change the reported width and height.
        width = w;
        height = h;
        UpdatePointerSizes();
        return true;
    }

    // Must follow each change of width or height, or pointer positions are scaled with the old
    // size. A 1600 pixel drawable on an 800 point window scales x by 2; offscreen both sizes are
    // equal and the scale is 1.
    void UpdatePointerSizes() {
        int ww = width, wh = height;
        if (sdlWindow && fbo == 0) SDL_GetWindowSize(sdlWindow, &ww, &wh);
        pointers.SetSizes(width, height, ww, wh);
    }

    // SDL numbers the middle button 2 and the right one 3, while ours are right 1 and middle 2, so
    // the value cannot simply be shifted by one. Other buttons give -1, and Translate drops them.
    static int MouseButtonIndex(Uint8 sdlButton) {
        switch (sdlButton) {
            case SDL_BUTTON_LEFT:
                return 0;
            case SDL_BUTTON_RIGHT:
                return 1;
            case SDL_BUTTON_MIDDLE:
                return 2;
            default:
                return -1;
        }
    }

    // State is updated before this is called, so a callback that asks the window for its size or
    // flags sees the new values.
    void Emit(const WindowEvent& e) {
        if (callback) callback(e);
    }

    void Translate(const SDL_Event& ev) {
        WindowEvent e;
        switch (ev.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                closeRequested = true;
                e.type = WindowEventType::CloseRequested;
                Emit(e);
                return;
            case SDL_APP_DIDENTERBACKGROUND:
                if (minimized) return;
                minimized = true;
                e.type = WindowEventType::Minimized;
                Emit(e);
                return;
            case SDL_APP_DIDENTERFOREGROUND:
                if (!minimized) return;
                minimized = false;
                e.type = WindowEventType::Restored;
                Emit(e);
                return;
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(ev.window);
                return;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) return;
                int b = MouseButtonIndex(ev.button.button);
                if (b < 0) return;
                Emit(pointers.MouseButton(ev.button.x, ev.button.y, b, ev.type == SDL_MOUSEBUTTONDOWN,
                                          MouseButtonsHeld(SDL_GetMouseState(nullptr, nullptr))));
                return;
            }
            case SDL_MOUSEWHEEL:
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) return;
                e.type = WindowEventType::Wheel;
                e.wheel = float(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
                Emit(e);
                return;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
                Emit(pointers.MouseMove(ev.motion.x, ev.motion.y, MouseButtonsHeld(ev.motion.state)));
                return;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                FingerPhase phase = ev.type == SDL_FINGERDOWN ? FingerPhase::Down
                                    : ev.type == SDL_FINGERUP ? FingerPhase::Up
                                                              : FingerPhase::Move;
                if (pointers.Finger(int64_t(ev.tfinger.fingerId), ev.tfinger.x, ev.tfinger.y, phase, e))
                    Emit(e);
                return;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const char* name = SDL_GetKeyName(ev.key.keysym.sym);
                if (!name || !*name) return;
                e.type = ev.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
                std::strncpy(e.key, name, sizeof(e.key) - 1);
                e.repeat = ev.key.repeat != 0;
                Emit(e);
                return;
            }
            default:
                return;
        }
    }

    // Moves SDL's bits into our order. SDL has left, middle, right from bit 0 up, ours is left,
    // right, middle: left and right held is 5 in SDL and becomes 3 here.
    static uint32_t MouseButtonsHeld(Uint32 sdlState) {
        uint32_t held = 0;
        if (sdlState & SDL_BUTTON_LMASK) held |= 1u;
        if (sdlState & SDL_BUTTON_RMASK) held |= 2u;
        if (sdlState & SDL_BUTTON_MMASK) held |= 4u;
        return held;
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w) {
        WindowEvent e;
        switch (w.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                if (fbo) return;  // the offscreen framebuffer keeps its own size
                int dw = 0, dh = 0;
                SDL_GL_GetDrawableSize(sdlWindow, &dw, &dh);
                // SetSize stores the new size itself, so an event that merely confirms that size
                // is not reported as a resize.
                if (dw == width && dh == height) return;
                width = dw;
                height = dh;
                UpdatePointerSizes();
                e.type = WindowEventType::Resized;
                e.width = dw;
                e.height = dh;
                Emit(e);
                return;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                // Minimising and hiding count as the same state, so a window that is hidden while
                // minimised reports it once.
                if (minimized) return;
                minimized = true;
                e.type = WindowEventType::Minimized;
                Emit(e);
                return;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                // RESTORED also follows un-maximising: only a minimised window restores.
                if (!minimized) return;
                minimized = false;
                e.type = WindowEventType::Restored;
                Emit(e);
                return;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // focused starts as true, so the first gain after opening is not reported unless a
                // loss came before it.
                if (focused) return;
                focused = true;
                e.type = WindowEventType::FocusGained;
                Emit(e);
                return;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (!focused) return;
                focused = false;
                e.type = WindowEventType::FocusLost;
                Emit(e);
                return;
            default:
                return;
        }
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl type, which the header does not
// have.
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string& error) {
    error.clear();
    // Both kinds draw through libOpenGL.
    if (!LoadGlEntryPoints(error)) return nullptr;
    WindowDesc clamped = desc;
    clamped.width = std::max(desc.width, 1);
    clamped.height = std::max(desc.height, 1);
    auto impl = std::make_unique<Impl>();
    impl->desc = clamped;
    if (!desc.offscreen) {
        if (!impl->OpenSdl(true, error)) return nullptr;
        return std::unique_ptr<Window>(new Window(std::move(impl)));
    }

    // Offscreen: EGL surfaceless needs nothing but Mesa; SDL's offscreen
    // driver is the second choice. Both draw into our own framebuffer.
    std::string eglError = "EGL surfaceless not tried";
    bool open = desc.offscreenVia != OffscreenVia::SdlOffscreen && impl->OpenEglSurfaceless(eglError);
    if (!open && desc.offscreenVia != OffscreenVia::EglSurfaceless) {
        impl = std::make_unique<Impl>();
        impl->desc = clamped;
        std::string sdlError;
        open = impl->OpenSdl(false, sdlError);
        if (!open) eglError += "; " + sdlError;
    }
    if (!open) {
        error = "no offscreen OpenGL: " + eglError;
        return nullptr;
    }
    if (!impl->ResizeFramebuffer(impl->desc.width, impl->desc.height, error)) return nullptr;
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::DisplayAvailable() {
    if (!DisplayNamed()) return false;
    std::string error;
    if (!LoadSdl(error)) {
        // Said once: the answer stays "no" for the process.
        static bool said = false;
        if (!said) Log::Error("Window: " + error);
        said = true;
        return false;
    }
    if (g_sdlVideoUsers > 0 && IsRealDisplayDriver(SDL_GetCurrentVideoDriver())) return true;
    if (SdlVideoUp()) return IsRealDisplayDriver(SDL_GetCurrentVideoDriver());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool real = IsRealDisplayDriver(SDL_GetCurrentVideoDriver());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

void Window::SetEventCallback(std::function<void(const WindowEvent&)> callback) {
    impl_->callback = std::move(callback);
}

void Window::PollEvents() {
    // A surfaceless window never started SDL and has no events to fetch.
    if (!impl_->sdlVideo) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        impl_->Translate(ev);
    }
}

void Window::Present() {
    // Offscreen there is nothing to swap, so glFinish waits instead until the drawing is complete.
    if (impl_->fbo == 0 && impl_->sdlWindow)
        SDL_GL_SwapWindow(impl_->sdlWindow);
    else
        glFinish();
}

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

void Window::SetSize(int width, int height) {
    if (impl_->fbo) {
        std::string error;
        // The storage calls act on whichever context is current, so this window's must be made
        // current first.
        impl_->MakeCurrent();
        impl_->ResizeFramebuffer(width, height, error);
        return;
    }
    SDL_SetWindowSize(impl_->sdlWindow, std::max(width, 1), std::max(height, 1));
    // The request was in window points and may not have been met exactly, so the pixel size is
    // read back rather than taken from the arguments.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(impl_->sdlWindow, &dw, &dh);
    impl_->width = dw;
    impl_->height = dh;
    impl_->UpdatePointerSizes();
}

bool Window::offscreen() const { return impl_->fbo != 0; }
const std::string& Window::backend() const { return impl_->backend; }
bool Window::closeRequested() const { return impl_->closeRequested; }
bool Window::minimized() const { return impl_->minimized; }
bool Window::focused() const { return impl_->focused; }
void Window::MakeCurrent() { impl_->MakeCurrent(); }

}  // namespace rs

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer: SDL's video on X11 opens a D-Bus connection; libdbus keeps
// global buffers that only dbus_shutdown() frees, and SDL leaves that call to
// the application on purpose. They are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
