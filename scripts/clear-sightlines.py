#!/usr/bin/env python3
"""Mends level files so the view from the rail stays clear.

    scripts/clear-sightlines.py [--railshot PATH] LEVEL.json...

The checks are the game's own: `railshot check-sightlines --json` (the same
checks `railshot check-levels` makes, app/sight_lines.h) names each scenery
box that stands too close to the rail, covers an enemy, a prop or a walk
target, or blocks a sight line from the rail to an enemy, with the point it
must move away from. This script moves each such box a quarter metre away
from that point in the ground plane and asks again, until no box is named.
Scenery carries no colliders, so the moves change what the player sees,
never how the level plays. Prints each box it moved; rewrites the files in
place, with each file's own indent.

The railshot command is build/release/app/railshot unless --railshot or the
RAILSHOT environment variable names another.
"""
import argparse
import json
import math
import os
import subprocess
import sys

STEP = 0.25
MAX_ROUNDS = 400
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find(root, path):
    """The object of a level file at PATH ("Scenery/Hut5") below the root."""
    node = root
    for name in path.split("/"):
        node = next((c for c in node.get("children", []) if c.get("name") == name), None)
        if node is None:
            return None
    return node


def problems(railshot, files):
    p = subprocess.run([railshot, "check-sightlines", "--json"] + files, capture_output=True, text=True)
    if p.returncode not in (0, 1):
        sys.exit(f"clear-sightlines: {railshot} check-sightlines failed ({p.returncode}): {p.stderr.strip()}")
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]


def main(argv):
    parser = argparse.ArgumentParser(description="Move scenery out of the view from the rail.")
    parser.add_argument("--railshot", default=os.environ.get("RAILSHOT", os.path.join(ROOT, "build", "release", "app",
                                                                                        "railshot")))
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)

    levels, indents = {}, {}
    for f in args.files:
        with open(f) as fh:
            text = fh.read()
        levels[f] = json.loads(text)
        # Written back with the file's own indent, so a diff shows only the moves.
        second = text.split("\n", 2)[1] if text.count("\n") >= 2 else ""
        indents[f] = (len(second) - len(second.lstrip(" "))) or 1
    moved = {}  # (file, box) -> metres
    for _ in range(MAX_ROUNDS):
        found = problems(args.railshot, args.files)
        if not found:
            break
        for p in found:
            level = levels[p["file"]]
            box = find(level["root"], p["box"])
            if box is None:
                sys.exit(f"clear-sightlines: {p['file']}: no object {p['box']}")
            pos = box.setdefault("position", [0, 0, 0])
            dx, dz = pos[0] - p["from"][0], pos[2] - p["from"][1]
            length = math.hypot(dx, dz) or 1.0
            pos[0] = round(pos[0] + dx / length * STEP, 3)
            pos[2] = round(pos[2] + dz / length * STEP, 3)
            moved[(p["file"], p["box"])] = moved.get((p["file"], p["box"]), 0) + STEP
        for f, level in levels.items():
            with open(f, "w") as fh:
                json.dump(level, fh, indent=indents[f])
                fh.write("\n")
    else:
        left = problems(args.railshot, args.files)
        for p in left:
            print(f"{p['file']}: STUCK: {p['problem']}")
        return 1
    for (f, box), metres in sorted(moved.items()):
        pos = find(levels[f]["root"], box)["position"]
        print(f"{os.path.basename(f)} {box} moved {metres:g} m, now at {pos[0]}, {pos[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
