#!/usr/bin/env python3
# tests/e2e/libraries_test.py
# The window (SDL2), drawing (EGL, libOpenGL) and sound (OpenAL Soft)
# libraries are opened only by a run that needs them, and a missing one
# fails that one operation with one line naming it:
#   headless          a headless run of the start scene loads none of them
#   screenshot        a headless --screenshot loads libOpenGL (and EGL or
#                     SDL for its offscreen context), never OpenAL
#   missing_gl        without libOpenGL, or without libEGL (SDL's offscreen
#   missing_egl       driver needs it too), a headless --screenshot fails
#                     with one line naming it and writes no picture
#   missing_sdl       without SDL2 a windowed run fails with one line naming
#                     it (a display is needed)
#   missing_openal    without OpenAL a windowed run says so in one error line
#                     and plays on silent (a display is needed)
# Libraries are hidden by preloading hide_libraries.c (RAILSHOT_HIDE_SHIM).
# Which libraries a run loads comes from the dynamic loader's own report
# (LD_DEBUG=files).
#
#   libraries_test.py RAILSHOT CASE      exit 0 passed, 1 failed, 77 skipped
import os
import re
import subprocess
import sys

import e2e_case
from e2e_case import Skipped, check

RAILSHOT = ""
SDL, EGL, GL, AL = "libSDL2-2.0.so.0", "libEGL.so.1", "libOpenGL.so.0", "libopenal.so.1"


def run(tmp, args, hide=(), loads=False, extra_env=None):
    """(exit code, stderr lines, names of the libraries loaded)."""
    env = dict(os.environ)
    env.update(extra_env or {})
    if loads:
        env["LD_DEBUG"] = "files"
    if hide:
        env["LD_PRELOAD"] = os.environ["RAILSHOT_HIDE_SHIM"]
        env["RAILSHOT_HIDE_LIBRARIES"] = ":".join(hide)
        # The sanitizer build: the preloaded file comes before its runtime.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    p = subprocess.run([RAILSHOT, "--data-dir", f"{tmp}/data", *args], env=env, capture_output=True,
                       text=True, timeout=120)
    lines = [l for l in p.stderr.splitlines() if not re.match(r"\s*\d+:", l)]
    loaded = set(re.findall(r"file=(\S+?)\s+\[\d+\];\s+(?:needed|dynamically loaded)", p.stderr))
    loaded = {os.path.basename(f) for f in loaded}
    return p.returncode, lines, loaded


def headless(tmp):
    code, lines, loaded = run(tmp, ["--headless", "--frames", "2"], loads=True)
    check(code == 0, f"exit {code}: {lines}")
    check(loaded, "the loader reported no libraries (LD_DEBUG=files)")
    for lib in (SDL, EGL, GL, AL):
        check(lib not in loaded, f"a headless run loaded {lib}")


def screenshot(tmp):
    shot = f"{tmp}/s.png"
    code, lines, loaded = run(tmp, ["--headless", "--frames", "2", "--screenshot", shot], loads=True)
    if code != 0 and any("no offscreen OpenGL" in l for l in lines):
        raise Skipped(f"no offscreen OpenGL here: {lines}")
    check(code == 0 and os.path.exists(shot), f"exit {code}, picture {os.path.exists(shot)}: {lines}")
    check(GL in loaded, f"{GL} not loaded for the picture: {sorted(loaded)}")
    check(EGL in loaded or SDL in loaded, f"neither {EGL} nor {SDL} loaded: {sorted(loaded)}")
    check(AL not in loaded, f"a picture loaded {AL}")


def failure_lines(lines, lib):
    return [l for l in lines if f"cannot load {lib} (" in l]


def no_picture_without(tmp, lib):
    shot = f"{tmp}/s.png"
    code, lines, _ = run(tmp, ["--headless", "--frames", "2", "--screenshot", shot], hide=[lib])
    check(code == 1, f"exit {code}: {lines}")
    check(not os.path.exists(shot), f"a picture was written without {lib}")
    said = failure_lines(lines, lib)
    check(len(said) == 1 and "--screenshot" in said[0], f"not one line naming {lib}: {lines}")


def missing_gl(tmp):
    no_picture_without(tmp, GL)


def missing_egl(tmp):
    no_picture_without(tmp, EGL)


def need_display():
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        raise Skipped("no display (a windowed run needs one)")


def missing_sdl(tmp):
    need_display()
    shot = f"{tmp}/s.png"
    code, lines, _ = run(tmp, ["--frames", "2", "--screenshot", shot], hide=[SDL])
    check(code == 1, f"exit {code}: {lines}")
    check(not os.path.exists(shot), "a picture was written without a window")
    said = failure_lines(lines, SDL)
    check(len(said) == 1 and "the window cannot open" in said[0], f"not one line naming {SDL}: {lines}")


def missing_openal(tmp):
    need_display()
    shot = f"{tmp}/s.png"
    trace = f"{tmp}/t.jsonl"
    code, lines, _ = run(tmp, ["--frames", "30", "--screenshot", shot, "--trace", trace], hide=[AL])
    if code != 0 and any("window cannot open" in l for l in lines):
        raise Skipped(f"no window could be opened: {lines}")
    check(code == 0 and os.path.exists(shot), f"exit {code}, the run did not play on silent: {lines}")
    said = failure_lines(lines, AL)
    check(len(said) == 1 and said[0].startswith("error: Sound: ") and said[0].endswith("; the game plays silent"),
          f"not one line naming {AL}: {lines}")
    with open(trace) as f:
        errors = [l for l in f if '"error"' in l and AL in l]
    check(len(errors) == 1, f"the trace has not one error line naming {AL}: {errors}")


CASES = {f.__name__: f for f in (headless, screenshot, missing_gl, missing_egl, missing_sdl, missing_openal)}

if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
