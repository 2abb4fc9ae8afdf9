#!/usr/bin/env python3
# scripts/size-shots.py
# Window and browser pictures of level 1 (and level 2's slow motion) at
# several screen sizes, for the README's "At other sizes":
#
#   scripts/size-shots.py RAILSHOT [OUT_DIR] [--sizes 540x960,1080x2340,1920x1080] [--width W]
#                         [--full DIR] [--moments menu,win,...] [--no-window]
#                         [--browser build/web [--browser-sizes 540x960@1,393x851@2.75,1920x1080@1]]
#
# For each size WxH it writes OUT_DIR/size-WxH-<moment>.png (OUT_DIR
# defaults to docs/screens):
#   menu      the main menu;
#   hint      level 1's first pack before the first touch, the hint whole;
#   fight     level 1 under fire at 3 health of 5 (a player who never fires);
#   pause     the pause screen over level 1's first pack (Escape);
#   slow      level 2's slow-motion pack, its vignette and caption in;
#   win       level 1's win screen (the autoplay player);
#   fail      level 1's fail screen (a player who never fires).
# Every run has frames of exactly 1/60 s (--fixed-dt), so a run goes the
# same way headless and in a window: the frame of each moment is read from
# a headless run's trace, then a window run under its own Xvfb screen of
# the size stops at that frame and writes its last frame; its own trace
# must show it stopped in the moment, or it is run again (a window's fight
# may go a hair differently from the headless one's). Pictures are
# scaled down to W pixels wide for portrait sizes (default 240) and twice
# that for landscape ones (ImageMagick's convert, as a 256-colour PNG);
# --full DIR keeps the pictures at full size too.
# --browser SITE_DIR also takes the page's pictures of the same moments in
# headless Chromium (web/test/size_shots.js: CSS sizes at a device pixel
# ratio, 393x851 at 2.75 being 1080x2340 device pixels) as
# OUT_DIR/web-size-WxH-<moment>.png.
# Needs xvfb-run and convert (and node for the browser); a moment that
# never comes is reported and the script exits 1.
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

DT = "0.016666666666666666"
# Frames from a moment's trace line to its picture: the hint and the bar
# read, the pause panel and end screens moved in, the slow-motion vignette
# faded in; the win screen is taken before the autoplay player taps Next
# (half a second after it shows).
LATER = {"hint": 30, "fight": 30, "pause": 30, "slow": 40, "win": 24, "fail": 45}
# A player who presses Start and never touches the screen again; with
# `escape`, the Escape key pressed at the first pack.
IDLE = {"events": [{"t": 0.6, "click": "ButtonStart"}]}
ESCAPE_AT = 5.0
MOMENTS = ("menu", "fight", "hint", "slow", "pause", "win", "fail")


def trace(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def run(cmd, what):
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
    if p.returncode != 0:
        raise RuntimeError(f"{what}: exit status {p.returncode}: {(p.stdout + p.stderr).strip()[-800:]}")


# Where each moment comes from: the run ("idle" or "autoplay"), the trace
# line it follows (the n-th that matches), and the line that would end it
# before its picture (the next hit, Next tapped, time back to full speed).
def _hint(e):
    return e["kind"] == "log" and e["text"].startswith("Initialized EnemiesLeft")


def _hit(e):
    return e["kind"] == "shake" and e.get("object") == "CameraFollow"


ANCHORS = {
    "hint": ("idle", 0, _hint, lambda e: e["kind"] == "prefs" and e["key"] == "FirstPackHint"),
    # The view shakes on each hit; the second leaves 3 health of 5.
    "fight": ("idle", 1, _hit, _hit),
    "fail": ("idle", 0, lambda e: e["kind"] == "sound" and e["name"] == "fail_sting", lambda e: False),
    "win": ("autoplay", 0, lambda e: e["kind"] == "sound" and e["name"] == "win_sting",
            lambda e: e["kind"] == "analytics"),
    "slow": ("autoplay", 0, lambda e: e["kind"] == "timescale" and e["value"] < 1,
             lambda e: e["kind"] == "timescale"),
}


def anchor_frame(lines, moment):
    """The frame of the moment's line in a trace, or None."""
    _, n, match, _ = ANCHORS[moment]
    hits = [e["frame"] for e in lines if match(e)]
    return hits[n] if len(hits) > n else None


def holds(lines, moment, last):
    """Whether a run that stopped at frame `last` stopped in the moment: its
    line came about LATER frames before, and nothing ended it since. A
    window run's frames have the headless run's length, but its fight may
    go a hair differently (a shot from a point a little apart)."""
    if moment == "menu":
        return not any(e["kind"] == "analytics" for e in lines if e["frame"] < last)
    if moment == "pause":
        at = anchor_frame(lines, "hint")
        return at is not None and at < round(ESCAPE_AT * 60)
    at = anchor_frame(lines, moment)
    if at is None or not last - LATER.get(moment, 0) - 5 <= at < last:
        return False
    _, _, match, ends = ANCHORS[moment]
    return not any(ends(e) and not (match(e) and e["frame"] == at) for e in lines if at <= e["frame"] < last)


def headless_traces(railshot, size, tmp, scripts):
    """The idle and autoplay runs' traces, headless."""
    out = {}
    for name, args, seconds in (("idle", ["--input", scripts["idle"]], "45"), ("autoplay", ["--autoplay"], "60")):
        t = os.path.join(tmp, f"{size}-{name}.jsonl")
        run([railshot, "--headless", "--size", size, "--fixed-dt", DT, *args, "--seconds", seconds, "--data-dir",
             tempfile.mkdtemp(prefix="data-", dir=tmp), "--trace", t], f"the headless {name} run")
        out[name] = trace(t)
    return out


def window_shot(railshot, size, frames, args, png, tmp):
    """A window run to `frames` under an Xvfb screen of the size; its trace."""
    w, h = size.split("x")
    t = os.path.join(tmp, "window.jsonl")
    run(["xvfb-run", "-a", "-s", f"-screen 0 {w}x{h}x24 -noreset", railshot, "--size", size, "--fixed-dt", DT,
         "--frames", str(frames), "--data-dir", tempfile.mkdtemp(prefix="data-", dir=tmp), "--screenshot", png,
         "--trace", t, *args], f"the window run for {png}")
    return trace(t)


def shrink(raw, out, width, o):
    """The picture scaled to `width` as a 256-colour PNG; the full size kept
    in --full's folder."""
    subprocess.run(["convert", raw, "-resize", f"{width}x", "-strip", "-colors", "256", out], check=True)
    if o.full:
        shutil.copy(raw, os.path.join(o.full, os.path.basename(out)))


def window_pictures(o, railshot, tmp, missing):
    idle = os.path.join(tmp, "idle.json")
    with open(idle, "w") as f:
        json.dump(IDLE, f)
    escape = os.path.join(tmp, "escape.json")
    with open(escape, "w") as f:
        json.dump({"events": IDLE["events"] + [{"t": ESCAPE_AT, "key": "Escape"}]}, f)
    for size in o.sizes.split(","):
        w, h = (int(v) for v in size.split("x"))
        print(f"{size}:", flush=True)
        traces = headless_traces(railshot, size, tmp, {"idle": idle})
        frames = {"menu": 30}
        for moment, (source, _, _, _) in ANCHORS.items():
            at = anchor_frame(traces[source], moment)
            if at is not None:
                frames[moment] = at + LATER[moment]
        # Escape pauses the idle run at its first pack.
        if "hint" in frames:
            frames["pause"] = round(ESCAPE_AT * 60) + LATER["pause"]
        how = {"menu": [], "hint": ["--input", idle], "fight": ["--input", idle], "fail": ["--input", idle],
               "pause": ["--input", escape], "win": ["--autoplay"], "slow": ["--autoplay"]}
        for moment in o.moments.split(","):
            if moment not in frames:
                print(f"  no {moment}: the moment did not come")
                missing.append(f"{size} {moment}")
                continue
            raw = os.path.join(tmp, f"{size}-{moment}.png")
            # The window run must have stopped in the moment; one that did
            # not is run again to the frame its own trace gives.
            frame = frames[moment]
            for _ in range(3):
                lines = window_shot(railshot, size, frame, how[moment], raw, tmp)
                if holds(lines, moment, frame):
                    break
                at = None if moment == "menu" else anchor_frame(lines, "hint" if moment == "pause" else moment)
                print(f"  {moment}: the window run to frame {frame} missed it (its line at frame {at})", flush=True)
                if at is not None and moment != "pause":
                    frame = at + LATER[moment]
            else:
                missing.append(f"{size} {moment}")
                continue
            out = os.path.join(o.out, f"size-{size}-{moment}.png")
            shrink(raw, out, o.width if h >= w else 2 * o.width, o)
            print(f"  {os.path.relpath(out)} (frame {frame})", flush=True)


def browser_pictures(o, tmp, missing):
    """The page's pictures (web/test/size_shots.js in headless Chromium),
    scaled as the window's."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    raw = os.path.join(tmp, "browser")
    env = dict(os.environ, NODE_PATH=os.path.join(root, "web", "test", "node_modules"))
    p = subprocess.run(["node", os.path.join(root, "web", "test", "size_shots.js"), os.path.abspath(o.browser), raw,
                        *o.browser_sizes.split(",")], env=env, timeout=7200)
    if p.returncode != 0:
        missing.append("browser pictures")
    for name in sorted(os.listdir(raw)) if os.path.isdir(raw) else []:
        w, h = (int(v) for v in name.split("-")[2].split("x"))
        out = os.path.join(o.out, name)
        shrink(os.path.join(raw, name), out, o.width if h >= w else 2 * o.width, o)
        print(f"  {os.path.relpath(out)}", flush=True)


def main():
    ap = argparse.ArgumentParser(description="Window and browser pictures of level 1 at several screen sizes.")
    ap.add_argument("railshot")
    ap.add_argument("out", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "docs", "screens"))
    ap.add_argument("--sizes", default="540x960,1080x2340,1920x1080")
    ap.add_argument("--width", type=int, default=240)
    ap.add_argument("--full", help="also keep the full-size pictures in this folder")
    ap.add_argument("--moments", default=",".join(MOMENTS), help="only these moments")
    ap.add_argument("--no-window", action="store_true", help="no window pictures")
    ap.add_argument("--browser", metavar="SITE_DIR", help="also the page's pictures, from this build (build/web)")
    ap.add_argument("--browser-sizes", default="540x960@1,393x851@2.75,1920x1080@1")
    o = ap.parse_args()
    railshot = os.path.abspath(o.railshot)
    for tool in ("xvfb-run", "convert") + (("node",) if o.browser else ()):
        if not shutil.which(tool):
            print(f"size-shots: no {tool} on PATH", file=sys.stderr)
            return 1
    os.makedirs(o.out, exist_ok=True)
    if o.full:
        os.makedirs(o.full, exist_ok=True)
    missing = []
    with tempfile.TemporaryDirectory(prefix="railshot-size-shots-") as tmp:
        if not o.no_window:
            window_pictures(o, railshot, tmp, missing)
        if o.browser:
            browser_pictures(o, tmp, missing)
    if missing:
        print("size-shots: no picture of " + ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
