# tests/e2e/record_test.py
# Record and replay: a session written by --record plays again with --input
# to the same game.
#   autoplay_levels  the autoplayer plays the five levels headless with
#                    --record; the replay, on a fresh data folder and with
#                    no autoplayer, gives the same analytics lines, the same
#                    spawns in the same frames, the same stored settings and
#                    the same trace but for the autoplayer's own lines
#   mouse_window     under X, a real mouse (xdotool) presses Start, drags the
#                    crosshair and holds it in a window recorded with
#                    --record (measured frame times, a seed from the clock);
#                    the headless replay gives the same trace
#   header_options   a recording's header fills in what the command line left
#                    out (seed, frame time, frame count, size); what the
#                    command line gives wins; stored settings of the
#                    recording are put in an empty data folder and a warning
#                    names the keys of one that differs
#   bad_record       --record to a folder or a missing folder is refused before
#                    the run, naming the file
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import e2e_case
from e2e_case import Skipped, check

RAILSHOT = ""
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "content"))


def run(args, **kw):
    return subprocess.run([RAILSHOT, *args], capture_output=True, text=True, timeout=600, **kw)


def trace(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def of_kind(events, kind):
    return [e for e in events if e["kind"] == kind]


def prefs(data):
    with open(os.path.join(data, "prefs.json")) as f:
        return json.load(f)


def same_game(recorded, replayed, what):
    """The replay's trace against the recorded session's, the autoplayer's own
    lines left out (a replay has no autoplayer)."""
    def game(path):
        # The sound device's own line tells a window from a headless run.
        return [e for e in trace(path) if e["kind"] != "autoplay" and
                not (e["kind"] == "log" and e["text"].startswith("Sound: "))]
    a, b = game(recorded), game(replayed)
    for kind in ("analytics", "spawn", "prefs", "scene"):
        ka, kb = of_kind(a, kind), of_kind(b, kind)
        check(ka == kb, f"{what}: {kind} lines differ ({len(ka)} recorded, {len(kb)} replayed; first "
                        f"difference {next(((x, y) for x, y in zip(ka, kb) if x != y), None)})")
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    check(a == b, f"{what}: the traces differ at line {at}: {a[at:at + 1]} recorded, {b[at:at + 1]} replayed")
    return a


def autoplay_levels(tmp):
    rec, t1, t2 = (os.path.join(tmp, n) for n in ("rec.json", "t1.jsonl", "t2.jsonl"))
    d1, d2 = os.path.join(tmp, "d1"), os.path.join(tmp, "d2")
    p = run(["--headless", "--autoplay", "--record", rec, "--data-dir", d1, "--trace", t1])
    check(p.returncode == 0, f"recorded run: exit {p.returncode}: {p.stderr.strip()}")
    check("autoplay: 5 of 5 levels won" in p.stdout, f"the autoplayer did not win the five levels: {p.stdout}")
    with open(rec) as f:
        script = json.load(f)
    check(script["seed"] == 0 and script["prefs"] == {} and script["size"] == [540, 960],
          f"header {dict((k, v) for k, v in script.items() if k != 'events')}")
    check(abs(script["fixedDt"] - 1 / 60) < 1e-7 and "frameTimes" not in script,
          "a headless run's frames are fixed: one frame time, no list")
    kinds = {e["pointer"] for e in script["events"] if "pointer" in e}
    check(kinds == {"down", "move", "up"}, f"pointer events recorded: {kinds}")
    p = run(["--headless", "--input", rec, "--data-dir", d2, "--trace", t2])
    check(p.returncode == 0, f"replay: exit {p.returncode}: {p.stderr.strip()}")
    events = same_game(t1, t2, "five levels")
    check(len(of_kind(events, "analytics")) >= 10, "the five levels' analytics lines are there")
    check(events[-1]["frame"] == script["frames"], f"the replay ran {events[-1]['frame']} frames, "
                                                   f"the session {script['frames']}")
    check(prefs(d1) == prefs(d2) and prefs(d2)["CurrentMoney"] > 0, f"stored {prefs(d1)} and {prefs(d2)}")


def layout(tmp):
    """Where the start button and the crosshair area are, from a headless dump."""
    dump = os.path.join(tmp, "layout.json")
    p = run(["--headless", "--frames", "1", "--data-dir", os.path.join(tmp, "layout-data"), "--dump", dump])
    check(p.returncode == 0, f"layout run: {p.stderr.strip()}")
    with open(dump) as f:
        objects = {o["path"]: o for o in json.load(f)["objects"]}
    return (objects["Start/UI/Menu/ButtonStart"]["position"], objects["Start/UI/Progress/CrosshairArea"]["position"])


def players_shot(e):
    """A bullet of the player's gun spawned (the enemies' are ProjectileEnemy...)."""
    return e["kind"] == "spawn" and e["name"].startswith("Projectile") and not e["name"].startswith("ProjectileEnemy")


def mouse_window(tmp):
    if not os.environ.get("DISPLAY"):
        raise Skipped("no X display (run under xvfb-run)")
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise Skipped("xdotool is not installed (scripts/install-deps.sh installs it)")

    def x(*args):
        return subprocess.run([xdotool, *args], capture_output=True, text=True, timeout=20)

    button, area = layout(tmp)
    height = 960
    rec, t1, t2 = (os.path.join(tmp, n) for n in ("rec.json", "t1.jsonl", "t2.jsonl"))
    # Ended by SIGINT once the mouse is done; --seconds only bounds a run the
    # test lost hold of.
    game = subprocess.Popen([RAILSHOT, "--seconds", "600", "--record", rec, "--data-dir", os.path.join(tmp, "d1"),
                             "--trace", t1], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    live = e2e_case.live_trace(t1, game)

    def wait(what, start=0):
        return e2e_case.wait_for_line(live, what, start, process=game)

    try:
        found = x("search", "--sync", "--onlyvisible", "--name", "^railshot$")
        ids = found.stdout.split()
        check(found.returncode == 0 and ids, f"no railshot window: {found.stderr.strip()}")
        win = ids[0]
        # Each step waits for the game to show it took the last: the menu
        # takes clicks from its first frame on, the level starts with the
        # press, the held drag is let go once the gun has fired, and the
        # shield comes up with the release.
        wait(lambda e: e["frame"] >= 1)
        # Window points are pixels from the top-left; the game's from the bottom-left.
        x("mousemove", "--window", win, str(round(button[0])), str(round(height - 1 - button[1])), "click", "1")
        at, _ = wait(lambda e: e["kind"] == "analytics" and e.get("status") == "start")
        down = (round(area[0]), round(height - 1 - area[1]))
        x("mousemove", "--window", win, str(down[0]), str(down[1]), "mousedown", "1")
        for i in range(1, 11):  # drag 100 pixels right and 50 up, then hold: the gun fires
            time.sleep(0.05)
            x("mousemove", "--window", win, str(down[0] + 10 * i), str(down[1] - 5 * i))
        at, _ = wait(players_shot, at + 1)
        x("mouseup", "1")
        wait(lambda e: e["kind"] == "sound" and e["name"] == "shield_up", at + 1)  # the release, taken
        game.send_signal(signal.SIGINT)
        _, err = game.communicate(timeout=e2e_case.LIMIT)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    check(game.returncode == -signal.SIGINT, f"exit status {game.returncode}: {err.strip()}")
    with open(rec) as f:
        script = json.load(f)
    check("fixedDt" not in script and len(script["frameTimes"]) == script["frames"],
          "a window's measured frame times are recorded, one a frame")
    check(isinstance(script["seed"], int), "the clock's seed is recorded")
    downs = [e for e in script["events"] if e.get("pointer") == "down"]
    check(len(downs) == 2, f"two presses recorded (Start, the drag): {downs}")

    p = run(["--headless", "--input", rec, "--data-dir", os.path.join(tmp, "d2"), "--trace", t2])
    check(p.returncode == 0, f"replay: exit {p.returncode}: {p.stderr.strip()}")
    events = same_game(t1, t2, "a window by hand")
    started = [e for e in of_kind(events, "analytics") if e.get("status") == "start"]
    check(len(started) == 1, f"the start button was pressed once: {started}")
    check(any(players_shot(e) for e in events), "the held drag fired the gun")
    check(prefs(os.path.join(tmp, "d1")) == prefs(os.path.join(tmp, "d2")), "stored settings differ")


def header_options(tmp):
    script = {"seed": 7, "fixedDt": 0.05, "frames": 12, "size": [300, 400], "scene": "demo",
              "prefs": {"CurrentMoney": 42}, "events": []}
    path = os.path.join(tmp, "s.json")
    with open(path, "w") as f:
        json.dump(script, f)
    cases = [
        # (extra arguments, what the run took: seed, frame time, frames, size)
        ([], (7, 0.05, 12, [300, 400])),
        (["--seed", "3", "--frames", "3", "--fixed-dt", "0.1", "--size", "200x100"], (3, 0.1, 3, [200, 100])),
    ]
    for i, (extra, want) in enumerate(cases):
        # The run records itself again: its header says what it ran with.
        data, t, again = os.path.join(tmp, f"d{i}"), os.path.join(tmp, f"t{i}.jsonl"), os.path.join(tmp, f"r{i}.json")
        p = run(["--headless", "--input", path, "--data-dir", data, "--trace", t, "--record", again, *extra])
        check(p.returncode == 0, f"{extra}: exit {p.returncode}: {p.stderr.strip()}")
        with open(again) as f:
            took = json.load(f)
        got = (took["seed"], round(took["fixedDt"], 6), took["frames"], took["size"])
        check(got == want, f"{extra}: ran with {got}, expected {want}")
        check(took["prefs"] == {"CurrentMoney": 42} and took["scene"] == "demo", f"{extra}: header {took}")
        check(prefs(data)["CurrentMoney"] == 42, f"{extra}: stored {prefs(data)}")
        scenes = of_kind(trace(t), "scene")
        check(scenes and scenes[0]["name"] == "demo", f"{extra}: scene lines {scenes}")
    # A data folder with other stored settings is kept, with a warning naming the key.
    data = os.path.join(tmp, "d0")
    with open(os.path.join(data, "prefs.json"), "w") as f:
        json.dump({"CurrentMoney": 5}, f)
    p = run(["--headless", "--input", path, "--data-dir", data])
    check(p.returncode == 0 and prefs(data)["CurrentMoney"] == 5, f"stored {prefs(data)}")
    check("differ from the recording's (CurrentMoney)" in p.stderr, f"no warning: {p.stderr.strip()}")


def bad_record(tmp):
    for target, why in ((tmp, "it is a folder"), (os.path.join(tmp, "no", "r.json"), "no folder")):
        p = run(["--headless", "--frames", "1", "--record", target, "--data-dir", os.path.join(tmp, "d")])
        check(p.returncode == 2 and f"--record {target}: cannot write the file ({why}" in p.stderr,
              f"{target}: exit {p.returncode}: {p.stderr.strip()}")


CASES = {f.__name__: f for f in (autoplay_levels, mouse_window, header_options, bad_record)}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
