#!/usr/bin/env python3
"""tests/fuzz/play_seeds.py CONTENT_DIR OUT_DIR: the seeds of the playing
fuzz target. Each shipped level, template, resource and sound file and the
start scene, wrapped as {"file": path, "content": json}, and stored settings
as {"file": "prefs.json", ...}: a fresh game, one far into the levels, and
one with money and counters at their ends."""
import json
import os
import sys

root, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def put(name, wrapped):
    with open(os.path.join(out, name), "w") as f:
        json.dump(wrapped, f)


for sub in ("templates", "resources", "sounds", "scenes"):
    for folder, _, files in sorted(os.walk(os.path.join(root, sub))):
        for f in sorted(files):
            rel = os.path.relpath(os.path.join(folder, f), root)
            if not f.endswith(".json") or (sub == "scenes" and f != "start.json"):
                continue
            with open(os.path.join(root, rel)) as fh:
                put(rel.replace("/", "_"), {"file": rel, "content": json.load(fh)})

put("prefs_fresh.json", {"file": "prefs.json", "content": {}})
put("prefs_level4.json", {"file": "prefs.json",
                          "content": {"CurrentLevelCount": 3, "LastLevelIndex": 3, "CurrentMoney": 250, "SoundOn": 0}})
put("prefs_ends.json", {"file": "prefs.json",
                        "content": {"CurrentLevelCount": 2147483647, "LastLevelIndex": 4,
                                    "CurrentMoney": 2147483647, "SoundOn": 1}})
