# tests/e2e/watch_test.py
# Live reload (railshot --watch) on a copy of the content folder:
#   reload   in a window, moving the first pack's enemy in the level file
#            restarts the level with the enemy moved; a broken edit (bad
#            syntax) is reported, a mended file loads again, and a field of
#            the wrong kind is reported naming the file, object and field, on
#            the console and in a red box at the top of the screen, the game
#            going on with the last good content (the enemy where the mend put
#            it, one start scene)
#   headless a headless run with --watch says it does not watch, and plays
# Waits poll the trace with a generous limit; nothing depends on how long a
# frame or a sleep takes. The screenshot is the last frame drawn before the
# run ends: the wrong kind is written twice, and the second report (a later
# frame's end) shows that frames with the box were drawn after the first.
import json
import os
import shutil
import signal
import subprocess
import sys

import e2e_case
from e2e_case import Skipped, check
from screenshot_test import read_png

RAILSHOT = ""
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "content"))
LEVEL = os.path.join("templates", "levels", "Level1.json")
ENEMY = "Start/LevelManagement/Level1(Clone)/Packs/Pack1/Enemy1"
LIMIT = e2e_case.LIMIT  # seconds: far past what a loaded machine needs


def wait_for(path, what, start, game):
    """The first trace line from index `start` on that what() accepts, and its index."""
    return e2e_case.wait_for_line(path, what, start, process=game, limit=LIMIT)


def text(e, prefix, level=None):
    return e["kind"] == "log" and e["text"].startswith(prefix) and (level is None or e["level"] == level)


def move_enemy(level_file, position):
    with open(level_file) as f:
        level, _ = json.JSONDecoder().raw_decode(f.read())  # a brace too many after it is dropped

    def find(o, names):
        if not names:
            return o
        return find(next(c for c in o.get("children", []) if c.get("name") == names[0]), names[1:])

    find(level["root"], ["Packs", "Pack1", "Enemy1"])["position"] = position
    # Written whole under a hidden name, which the watch takes for an
    # editor's own file, then moved in: the watch sees one change, however
    # long the writing takes.
    folder, name = os.path.split(level_file)
    hidden = os.path.join(folder, f".{name}.new")
    with open(hidden, "w") as f:
        json.dump(level, f, indent=1)
    os.replace(hidden, level_file)


def reload(tmp):
    if not os.environ.get("DISPLAY"):
        raise Skipped("no X display (run under xvfb-run)")
    content = os.path.join(tmp, "content")
    shutil.copytree(CONTENT, content)
    level_file = os.path.join(content, LEVEL)
    trace, dump, shot = (os.path.join(tmp, n) for n in ("t.jsonl", "d.json", "s.png"))
    env = dict(os.environ, RAILSHOT_CONTENT_DIR=content)
    game = subprocess.Popen([RAILSHOT, "--watch", "--data-dir", os.path.join(tmp, "data"), "--trace", trace,
                             "--dump", dump, "--screenshot", shot], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    live = f"{trace}.tmp-{game.pid}"  # where the trace grows until the run ends
    try:
        first, _ = wait_for(live, lambda e: e["kind"] == "spawn" and e["name"] == "Level1(Clone)", 0, game)

        move_enemy(level_file, [-3.0, 0.0, 0.0])
        at, loaded = wait_for(live, lambda e: text(e, "watch: "), first + 1, game)
        check(loaded["text"] == "watch: loaded again (templates/levels/Level1.json)", f"{loaded}")
        respawn, _ = wait_for(live, lambda e: e["kind"] == "spawn" and e["name"] == "Level1(Clone)", first + 1, game)
        check(respawn < at, "the level is made again by the reload")

        with open(level_file, "a") as f:
            f.write("}")  # one brace too many
        at, broken = wait_for(live, lambda e: text(e, "watch: "), at + 1, game)
        check(broken["level"] == "error" and "content/templates/levels/Level1.json: line" in broken["text"] and
              "the game keeps the last good content" in broken["text"], f"{broken}")

        move_enemy(level_file, [1.5, 0.0, -2.0])  # mended, the enemy moved again
        at, loaded = wait_for(live, lambda e: text(e, "watch: "), at + 1, game)
        check(loaded["text"] == "watch: loaded again (templates/levels/Level1.json)", f"after the mend: {loaded}")

        move_enemy(level_file, "left")  # a field of the wrong kind
        at, broken = wait_for(live, lambda e: text(e, "watch: "), at + 1, game)
        check(broken["level"] == "error" and "content/templates/levels/Level1.json" in broken["text"] and
              "Packs/Pack1/Enemy1" in broken["text"] and "position" in broken["text"], f"{broken}")
        # The same file written again, reported again at a later frame's end:
        # the frames between drew the box, and so does the last one drawn.
        move_enemy(level_file, "left")
        _, again = wait_for(live, lambda e: text(e, "watch: "), at + 1, game)
        check(again["text"] == broken["text"] and again["frame"] > broken["frame"], f"{again} after {broken}")
        check(game.poll() is None, "the game stopped at a broken file")
        game.send_signal(signal.SIGINT)
        _, err = game.communicate(timeout=LIMIT)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    check(game.returncode == -signal.SIGINT, f"exit status {game.returncode}: {err.strip()}")
    check(os.path.exists(trace) and not os.path.exists(live), "the trace is whole at its path")
    check("railshot: " not in err.replace("error: watch:", ""), f"console: {err.strip()}")
    check("error: watch: content/templates/levels/Level1.json: line" in err, f"console: {err.strip()}")

    with open(dump) as f:
        listed = json.load(f)["objects"]
    roots = [o["path"] for o in listed if "/" not in o["path"]]
    check(roots == ["Start"], f"scene roots after the reloads: {roots} (the old scene must go)")
    objects = {o["path"]: o for o in listed}
    x, _, z = objects[ENEMY]["position"]  # the pack stands at z 31.102
    check(abs(x - 1.5) < 0.01 and abs(z - 29.102) < 0.01, f"enemy at {objects[ENEMY]['position']}")
    width, height, rows = read_png(shot)
    red = [rows[20][x] for x in range(20, width - 20, 25)]
    check(all(r > 80 and g < 40 and b < 40 for r, g, b in red), f"no red box at the top: {red[:4]}")
    check(not os.path.exists(os.path.join(tmp, "data", "watch-content")), "the content copies are left behind")


def headless(tmp):
    p = subprocess.run([RAILSHOT, "--headless", "--watch", "--frames", "5", "--data-dir", os.path.join(tmp, "d")],
                       capture_output=True, text=True, timeout=LIMIT)
    check(p.returncode == 0, f"exit {p.returncode}: {p.stderr.strip()}")
    check("railshot: --watch: headless runs never watch; going on without it" in p.stderr, p.stderr.strip())
    check(not os.path.exists(os.path.join(tmp, "d", "watch-content")), "a headless run copied the content")


CASES = {f.__name__: f for f in (reload, headless)}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
