#!/usr/bin/env python3
# tests/e2e/sightlines_test.py
# The sight-line check on level files and its mender:
#   check   `railshot check-sightlines` names the four boxes of
#           tests/fixtures/levels_bad/sight_lines.json that block the view
#           (exit 1), as text and as JSON with the point each must leave;
#           a clear level passes (exit 0); a file that does not load, 2
#   mend    scripts/clear-sightlines.py moves those four boxes, and only
#           them, until the check passes; the rest of the file is as it was
#
#   sightlines_test.py RAILSHOT check|mend      exit 0 passed, 1 failed
import copy
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_case  # noqa: E402
from e2e_case import check  # noqa: E402

RAILSHOT = ""
FIXTURES = os.environ.get("RAILSHOT_FIXTURES", os.path.join(HERE, "..", "fixtures"))
BAD = os.path.join(FIXTURES, "levels_bad", "sight_lines.json")
GOOD = os.path.join(FIXTURES, "levels_bad", "good.json")
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "clear-sightlines.py")
NAMED = ["Scenery/Wall", "Scenery/Hut", "Scenery/Rock", "Scenery/Fence"]


def sightlines(*args):
    p = subprocess.run([RAILSHOT, "check-sightlines"] + list(args), capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def check_case(tmp):
    code, out, _ = sightlines(BAD)
    check(code == 1, f"exit {code} for a blocked view")
    check(out.strip().endswith("check-sightlines: 1 file(s), 4 problem(s)"), f"summary: {out}")
    code, out, _ = sightlines("--json", BAD)
    found = [json.loads(line) for line in out.splitlines()]
    check([f["box"] for f in found] == NAMED, f"boxes named: {found}")
    check(all(len(f["from"]) == 2 and f["file"] == BAD for f in found), f"findings: {found}")
    code, out, _ = sightlines(GOOD)
    check(code == 0 and "0 problem(s)" in out, f"a clear level: exit {code}: {out}")
    code, _, err = sightlines(os.path.join(tmp, "missing.json"))
    check(code == 2 and "missing.json" in err, f"a missing file: exit {code}: {err}")


def objects(level):
    scenery = next(c for c in level["root"]["children"] if c["name"] == "Scenery")
    return {c["name"]: c for c in scenery["children"]}


def mend(tmp):
    level = os.path.join(tmp, "level.json")
    shutil.copy(BAD, level)
    with open(BAD) as f:
        before = json.load(f)
    p = subprocess.run([sys.executable, SCRIPT, "--railshot", RAILSHOT, level], capture_output=True, text=True,
                       timeout=300)
    check(p.returncode == 0, f"the mender failed ({p.returncode}): {p.stdout} {p.stderr}")
    check(sorted(line.split()[1] for line in p.stdout.splitlines()) == sorted(NAMED), f"moved: {p.stdout}")
    code, out, _ = sightlines(level)
    check(code == 0, f"still blocked after mending: {out}")
    with open(level) as f:
        after = json.load(f)
    was, now = objects(before), objects(after)
    for name in was:
        moved = was[name]["position"] != now[name]["position"]
        check(moved == ("Scenery/" + name in NAMED), f"{name}: {was[name]['position']} -> {now[name]['position']}")
        check(was[name]["position"][1] == now[name]["position"][1], f"{name} changed height")
    # Everything but the scenery's positions is as it was.
    strip = copy.deepcopy(after)
    for name, o in objects(strip).items():
        o["position"] = was[name]["position"]
    check(strip == before, "the mender changed more than scenery positions")


CASES = {"check": check_case, "mend": mend}

if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
