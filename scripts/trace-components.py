#!/usr/bin/env python3
"""Which of the game's feedback and cosmetic components act in a play of the
five levels, and where: the autoplay player plays the catalogue through with
--trace; a second autoplay run stops mid-level with --dump (the faces'
blink weights are fields); a third run, in the menu with RAILSHOT_DEBUG_KEYS=1,
presses the debug key W. For each component the script prints the first line
that shows it acting: the level, the frame and the trace line (or the dumped
field). It exits 1 when any component shows nothing.

  scripts/trace-components.py RAILSHOT [--out DIR]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile


def run(railshot, out, name, args, env=None):
    trace = os.path.join(out, name + ".jsonl")
    data = os.path.join(out, name + "-data")
    cmd = [railshot, "--headless", "--data-dir", data, "--trace", trace, *args]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=900, env=env)
    if p.returncode != 0:
        sys.exit(f"trace-components: {' '.join(cmd)} ended with {p.returncode}: {p.stderr.strip()[-400:]}")
    with open(trace) as f:
        return [json.loads(line) for line in f if line.strip()]


def levels(events):
    """Each event with the level being played (from the analytics start)."""
    level = "menu"
    for e in events:
        if e["kind"] == "analytics" and e.get("status") == "start":
            level = "level " + str(e.get("name"))
        yield level, e


def first(events, test):
    for level, e in levels(events):
        if test(e):
            return level, e
    return None


def kind(k, **fields):
    return lambda e: e["kind"] == k and all(e.get(f) == v for f, v in fields.items())


def spawn(name):
    return lambda e: e["kind"] == "spawn" and e.get("name") == name


def log(start):
    return lambda e: e["kind"] == "log" and e.get("text", "").startswith(start)


def smoothed_finish(events):
    """A bar's finish that came frames after the kill that ended its pack:
    the value was brought in step by step (ActuallyAndVisually)."""
    last_death = None
    for level, e in levels(events):
        if e["kind"] == "sound" and e.get("name") == "enemy_death":
            last_death = e["frame"]
        if (e["kind"] == "log" and e.get("text", "").startswith("Finish was triggered in EnemiesLeft")
                and last_death is not None and e["frame"] - last_death >= 2):
            return level, dict(e, after_kill_frames=e["frame"] - last_death)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("railshot")
    ap.add_argument("--out", help="folder to keep the traces in (default: a temporary one, removed)")
    a = ap.parse_args()
    if a.out:
        os.makedirs(a.out, exist_ok=True)
        return report(a.railshot, a.out, kept=True)
    with tempfile.TemporaryDirectory(prefix="trace-components-") as out:
        return report(a.railshot, out, kept=False)


def report(railshot, out, kept):
    a = argparse.Namespace(railshot=railshot)

    play = run(a.railshot, out, "play", ["--autoplay"])
    # Mid-fight in level 1: every face has blinked at least once by 12 s.
    dump = os.path.join(out, "mid.json")
    run(a.railshot, out, "mid", ["--autoplay", "--seconds", "12", "--dump", dump])
    keys_file = os.path.join(out, "keys.json")
    with open(keys_file, "w") as f:
        json.dump({"events": [{"t": 1.0, "key": "W"}]}, f)
    env = dict(os.environ, RAILSHOT_DEBUG_KEYS="1")
    keys = run(a.railshot, out, "keys", ["--input", keys_file, "--seconds", "2"], env)

    found = {
        "SidePistolDelay / SideScarRpgDelay (side guns)": first(play, kind("side_gun")),
        "CameraShake": first(play, kind("shake")),
        "StimulationText (praise)": first(play, kind("praise")),
        "DamageText (damage numbers)": first(play, spawn("DamageNumber(Clone)")),
        "DirectionalIndicator_Slider / _Arc (danger gauge)": first(play, kind("indicator", shown=True)),
        "FatalHit": first(play, kind("fatal_hit")),
        "RipplesDestroyer": first(play, lambda e: e["kind"] == "destroy" and e.get("name") in
                                  ("HitEffect(Clone)", "Explosion(Clone)", "Puff(Clone)", "MuzzleFlash(Clone)")),
        "Helicopter": first(play, kind("helicopter")),
        "AnimationHolder (on the praise caption)": first(play, spawn("Praise(Clone)")),
        "HairController": first(play, spawn("HairWind(Clone)")),
        "line bar InvertedRelativeToActual": first(play, lambda e: e["kind"] == "log" and
                                                   "Visual behaviour == InvertedRelativeToActual" in e.get("text", "")),
        "line bar ActuallyAndVisually": smoothed_finish(play),
        "EventTriggers / debug keys": first(keys, log("OnGetStimulationText triggered")),
    }
    with open(dump) as f:
        scene = json.load(f)
    blinked = []

    def walk(o):
        if isinstance(o, dict):
            if o.get("type") == "BlinkController" and o.get("fields", {}).get("blinkProgress", 0) != 0:
                blinked.append(o["fields"])
            for v in o.values():
                walk(v)
        elif isinstance(o, list):
            for v in o:
                walk(v)

    walk(scene)
    found["BlinkController"] = (("level 1", {"dump at 12 s": blinked[0]["mesh"]["ref"],
                                             "blinkProgress": blinked[0]["blinkProgress"],
                                             "faces blinked": len(blinked)}) if blinked else None)

    missing = 0
    for name, hit in found.items():
        if not hit:
            missing += 1
            print(f"{name}: NOTHING")
            continue
        level, e = hit
        where = f"frame {e['frame']}" if "frame" in e else "dump"
        print(f"{name}: {level}, {where}: {json.dumps(e, separators=(',', ':'))[:300]}")
    print(f"trace-components: {len(found) - missing} of {len(found)} components seen acting" +
          (f" (traces in {out})" if kept else ""))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
