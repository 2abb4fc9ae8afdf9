# tests/e2e/view_test.py
# The level viewer (railshot view N|FILE):
#   from_above  level 1 and level 2 drawn headless from above: the rail in
#               yellow, the stops' red squares, level 2's slow-motion blue
#               diamonds; the same level given as a file draws the same picture;
#               the player's stored settings are left alone
#   bad_asks    a level the catalogue does not have, a name that is no level,
#               a bad option: each refused with one line naming it
#   example     the example level of docs/LEVELS.md passes check-levels alone
#               (--level) and is drawn from above from its file; a --level
#               that is no template is refused
import os
import subprocess
import sys

import e2e_case
from e2e_case import Skipped, check
from screenshot_test import read_png

RAILSHOT = ""
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "content"))


def run(args):
    return subprocess.run([RAILSHOT, *args], capture_output=True, text=True, timeout=300)


def count(rows, near, tolerance=40):
    return sum(1 for row in rows for px in row if all(abs(a - b) <= tolerance for a, b in zip(px, near)))


def picture(tmp, what, name):
    png = os.path.join(tmp, name)
    p = run(["view", what, "--headless", "--screenshot", png, "--data-dir", os.path.join(tmp, "data")])
    if p.returncode != 0 and "no offscreen OpenGL" in p.stderr:
        raise Skipped(p.stderr.strip().splitlines()[-1])
    check(p.returncode == 0, f"view {what}: exit {p.returncode}: {p.stderr.strip()}")
    return read_png(png)


def from_above(tmp):
    yellow, red, blue = (255, 217, 26), (242, 38, 26), (64, 140, 255)
    _, _, one = picture(tmp, "1", "one.png")
    check(count(one, yellow) > 800, f"level 1: {count(one, yellow)} rail pixels")
    check(count(one, red, 20) > 100, f"level 1: {count(one, red, 20)} pixels of stop squares")
    _, _, two = picture(tmp, "2", "two.png")
    # Level 1's harbour has blue containers; the desert town has nothing that blue but the marks.
    check(count(two, blue, 20) > 40, f"level 2: {count(two, blue, 20)} pixels of slow-motion marks")
    check(two != one, "level 2 looks like level 1")
    _, _, file = picture(tmp, os.path.join(CONTENT, "templates", "levels", "Level1.json"), "file.png")
    check(count(file, yellow) > 800 and count(file, red, 20) > 100, "level 1's file: no rail or stops drawn")
    check(not os.path.exists(os.path.join(tmp, "data", "prefs.json")), "the view wrote the player's settings")


def bad_asks(tmp):
    data = os.path.join(tmp, "data")
    cases = [
        (["view", "9", "--headless", "--frames", "2"], 1, "error: view: no level 9 (the catalogue has 5)"),
        (["view", "nine"], 2, "railshot: view: 'nine' is neither a level number nor a level file"),
        (["view"], 2, "railshot: view needs a level number or a level file"),
        (["view", "1", "--headless", "--bogus"], 2, "railshot: view: unknown option '--bogus'"),
        (["view", os.path.join(CONTENT, "scenes.json"), "--headless", "--frames", "2"], 1, "error: view: "),
    ]
    for args, status, line in cases:
        p = run(args + ["--data-dir", data])
        check(p.returncode == status and line in p.stderr, f"{args[1:]}: exit {p.returncode}: {p.stderr.strip()}")


def example(tmp):
    data = os.path.join(tmp, "data")
    p = run(["check-levels", "--level", "levels/Example", "--data-dir", data])
    check(p.returncode == 0 and "check-levels: 1 level, all passed" in p.stdout, f"exit {p.returncode}: {p.stdout}")
    check("level 1 (levels/Example)" in p.stdout, p.stdout)
    _, _, rows = picture(tmp, os.path.join(CONTENT, "templates", "levels", "Example.json"), "example.png")
    check(count(rows, (255, 217, 26)) > 300 and count(rows, (242, 38, 26), 20) > 100, "no rail or stop drawn")
    for level, line in (("../levels/Level1", "--level \"../levels/Level1\": "),
                        ("levels/Nope", "--level: no template \"levels/Nope\" (content/templates/levels/Nope.json not found)")):
        p = run(["check-levels", "--level", level, "--data-dir", data])
        check(p.returncode == 2 and line in p.stderr, f"{level}: exit {p.returncode}: {p.stderr.strip()}")


CASES = {f.__name__: f for f in (from_above, bad_asks, example)}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
