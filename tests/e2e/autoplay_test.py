#!/usr/bin/env python3
# tests/e2e/autoplay_test.py
# The autoplayer and `railshot check-levels`, headless, each run from a
# fresh data folder. The number of levels is read from the start scene's
# catalogue, so the cases hold for whatever levels it lists.
#
#   autoplay_test.py RAILSHOT CASE
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_levels  # noqa: E402

RAILSHOT = ""
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "content"))
LINE = re.compile(r"^level (\d+): (won|failed), time ([\d.]+) s, kills (\d+), shots (\d+), hits taken (\d+), "
                  r"money (-?\d+) \(([+-]\d+)\)$")


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def start_scene():
    with open(os.path.join(CONTENT, "scenes", "start.json")) as f:
        return json.load(f)


FIXTURES = os.environ.get("RAILSHOT_FIXTURES", os.path.join(os.path.dirname(__file__), "..", "fixtures"))


def fight_scene(tmp, ride_first=True):
    """The start scene with a catalogue of two, the ride-only test level and
    a small fight (tests/fixtures/autoplay/fight_level.json: one stopping
    pack of two pistol enemies, then the win trigger), or of the fight alone."""
    with open(os.path.join(FIXTURES, "autoplay", "fight_level.json")) as f:
        fight = json.load(f)["root"]
    # The levels lie in the scene as inactive prototypes the catalogue copies.
    levels = [("TestWin", test_levels.test_level("TestWin"))] if ride_first else []
    scene = test_levels.start_scene_with(levels + [("Fight", fight)])
    file = os.path.join(tmp, "fight.json" if ride_first else "fight_alone.json")
    with open(file, "w") as f:
        json.dump(scene, f)
    return file


def duck_scene(tmp, open_shield=False):
    """The start scene with one level: the fight's stopping pack alone, its
    two enemies rifles that take a while to kill and fire bursts all along,
    from where the raised shield covers them (or, with `open_shield`, behind
    the fight's shield set low out of the way)."""
    with open(os.path.join(FIXTURES, "autoplay", "fight_level.json")) as f:
        level = json.load(f)["root"]
    path = next(c for c in level["children"] if c["name"] == "Path")["components"][0]
    path["triggers"] = [t for t in path["triggers"]
                        if not any(c["call"] in ("SlowMotionShootingRight", "StopSlowMotionShooting") for c in t["calls"])]
    # The fight's own shield is set low, out of the way; this one stands
    # where the player's template has it.
    player = next(c for c in level["children"] if c["name"] == "Player")["children"][0]
    if not open_shield:
        del player["override"]["FirstPersonCam/Shield"]
    packs = next(c for c in level["children"] if c["name"] == "Packs")
    packs["children"] = [p for p in packs["children"] if p["name"] == "Pack2"]
    for enemy in packs["children"][0]["children"]:
        enemy["template"] = "enemies/EnemyRifle"
        enemy["override"]["."]["Enemy"].update({"MaxHealth": 12, "_shootRate": 1.5})
    file = os.path.join(tmp, "open.json" if open_shield else "duck.json")
    with open(file, "w") as f:
        json.dump(test_levels.start_scene_with([("Duck", level)]), f)
    return file


def catalogue(scene):
    node = next(c for c in scene["root"]["children"] if c["name"] == "LevelManagement")
    return node["components"][0]


def stored(data):
    p = subprocess.run([RAILSHOT, "debug", "show", "--data-dir", data], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, f"debug show: {p.stderr.strip()}")
    return json.loads(p.stdout)


def analytics(data):
    path = os.path.join(data, "analytics.jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [(e["status"], e["name"]) for e in map(json.loads, f)]


def read_trace(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def levels_of(scene_file):
    with open(scene_file) as f:
        return len(catalogue(json.load(f))["Levels"])


def autoplay_through(tmp, scene=None, extra=()):
    """--autoplay from a fresh folder plays every level of the catalogue in
    order and exits 0: one line per attempt, the levels won in order, the
    stored level count, money equal to the rewards the trace shows paid, and
    start and complete (with fail and start again for a lost attempt) in the
    analytics log. `extra` adds arguments (a frame time). Returns the
    attempts as (level, result, money, earned)."""
    n = levels_of(scene) if scene else len(catalogue(start_scene())["Levels"])
    data = os.path.join(tmp, "data")
    trace = os.path.join(tmp, "trace.jsonl")
    scene_args = ["--scene", scene] if scene else []
    p = subprocess.run([RAILSHOT, "--headless", "--autoplay", *scene_args, *extra, "--data-dir", data, "--trace", trace],
                       capture_output=True, text=True, timeout=1200)
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stdout.strip()[-600:]} {p.stderr.strip()[-600:]}")
    lines = [line for line in p.stdout.splitlines() if line.startswith("level ")]
    results = []
    for line in lines:
        m = LINE.match(line)
        check(m, f"line {line!r} does not read as a level result")
        results.append((int(m[1]), m[2], int(m[7]), int(m[8])))
    won = [r for r in results if r[1] == "won"]
    check([r[0] for r in won] == list(range(1, n + 1)), f"levels won {[r[0] for r in won]}, catalogue of {n}")
    check(p.stdout.splitlines()[-1] == f"autoplay: {n} of {n} levels won in {len(results)} attempts",
          f"last line {p.stdout.splitlines()[-1]!r}")

    prefs = stored(data)
    check(prefs.get("CurrentLevelCount") == n, f"CurrentLevelCount {prefs.get('CurrentLevelCount')}, want {n}")
    # Every payment is one write of the stored money; their increments are
    # the rewards, and they add up to what is stored and to the lines' sums.
    money = [e["value"] for e in read_trace(trace) if e["kind"] == "prefs" and e["key"] == "CurrentMoney"]
    paid = [b - a for a, b in zip([0] + money, money) if b != a]
    check(paid and all(x > 0 for x in paid), f"money paid: {money}")
    check(prefs.get("CurrentMoney", 0) == sum(paid), f"CurrentMoney {prefs.get('CurrentMoney')}, paid {paid}")
    check(sum(r[3] for r in results) == sum(paid), f"the lines earned {[r[3] for r in results]}, paid {paid}")
    check(won[-1][2] == sum(paid), f"the last line shows money {won[-1][2]}")

    # start and complete for "1".."N" in order; a failed attempt is a fail
    # and a new start of the same number.
    want = []
    for level in range(1, n + 1):
        tries = [r for r in results if r[0] == level]
        want.append(("start", str(level)))
        for _ in tries[:-1]:
            want += [("fail", str(level)), ("start", str(level))]
        want.append(("complete", str(level)))
    check(analytics(data) == want, f"analytics {analytics(data)}, want {want}")
    return results


def catalogue_run(tmp):
    """The autoplayer through a small catalogue: the ride-only test level and
    a fight."""
    autoplay_through(tmp, fight_scene(tmp))


def start_scene_run(tmp):
    """The autoplayer through the game's own levels, each won at its first
    attempt."""
    results = autoplay_through(tmp)
    check(all(r[1] == "won" for r in results), f"attempts {results}")
    # What it aimed at: barrels among the enemies, and in level 1 the
    # flanker the shield cannot cover before the enemy it can.
    targets = [e for e in read_trace(os.path.join(tmp, "trace.jsonl"))
               if e["kind"] == "autoplay" and e["event"] == "target"]
    check(any("barrel" in e for e in targets), "no barrel set off")
    first = next(e for e in targets if "enemy" in e)
    check(first["enemy"].endswith("Level1(Clone)/Packs/Pack1/Enemy2") and first["exposed"],
          f"level 1's first enemy target {first}")
    print("\n".join(f"level {r[0]}: money {r[2]} (+{r[3]})" for r in results))


def screen_sizes(tmp):
    """The view follows the screen's shape: at level 1's first pack the
    main camera has the field of view the shape gives (75 degrees on a tall
    1080x2340 phone, where the first-person camera would otherwise narrow
    the view and leave level 1's flanker off the screen's edge; 60 at
    540x960 and on a 1920x1080 screen), and at 1080x2340 and 1920x1080 the
    autoplayer wins every level at its first attempt."""
    for size, fov in (("1080x2340", 75), ("540x960", 60), ("1920x1080", 60)):
        run = os.path.join(tmp, "view" + size)
        os.makedirs(run)
        dump = os.path.join(run, "dump.json")
        p = subprocess.run([RAILSHOT, "--headless", "--autoplay", "--size", size, "--fixed-dt", "0.02", "--seconds",
                            "5", "--data-dir", os.path.join(run, "data"), "--dump", dump],
                           capture_output=True, text=True, timeout=300)
        check(p.returncode == 0, f"{size}: exit status {p.returncode}: {p.stderr.strip()[-600:]}")
        with open(dump) as f:
            objects = {o["path"]: o for o in json.load(f)["objects"]}
        camera = next(c["fields"] for c in objects["Start/Main Camera"]["components"] if c["type"] == "Camera")
        check(abs(camera["fieldOfView"] - fov) < 1e-3, f"{size}: field of view {camera['fieldOfView']}, want {fov}")
    for size in ("1080x2340", "1920x1080"):
        run = os.path.join(tmp, size)
        os.makedirs(run)
        results = autoplay_through(run, extra=("--size", size))
        check(all(r[1] == "won" for r in results), f"--size {size}: attempts {results}")


def slow_frames(tmp):
    """At a slow phone's frames of 1/10 and 1/8 s (longer than the 1/15 s of
    game time a frame may advance) the autoplayer still fires at the gun's
    pace and wins every level at its first attempt."""
    for dt in ("0.1", "0.125"):
        run = os.path.join(tmp, "dt" + dt)
        os.makedirs(run)
        results = autoplay_through(run, extra=("--fixed-dt", dt))
        check(all(r[1] == "won" for r in results), f"--fixed-dt {dt}: attempts {results}")
        # Each stopping pack takes more than one shot: a gun that fires once
        # a level (the old fault at long frames) cannot win level 1.
        shots = [e for e in read_trace(os.path.join(run, "trace.jsonl"))
                 if e["kind"] == "autoplay" and e["event"] == "shot"]
        check(len(shots) >= 5 * len(results), f"--fixed-dt {dt}: {len(shots)} shots in {len(results)} levels")


def ducks_under_fire(tmp):
    """Against enemies the shield covers, the autoplayer lifts before their
    shots arrive (the trace's autoplay lines say so), presses again between
    them, and wins without a hit."""
    data = os.path.join(tmp, "data")
    trace_file = os.path.join(tmp, "trace.jsonl")
    p = subprocess.run([RAILSHOT, "--headless", "--autoplay", "--scene", duck_scene(tmp), "--data-dir", data,
                        "--trace", trace_file], capture_output=True, text=True, timeout=600)
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stdout.strip()[-600:]} {p.stderr.strip()[-400:]}")
    lines = [line for line in p.stdout.splitlines() if line.startswith("level ")]
    check(len(lines) == 1 and LINE.match(lines[0]), f"lines {lines}")
    m = LINE.match(lines[0])
    check(m[2] == "won" and m[6] == "0", f"not a clean win: {lines[0]!r}")
    trace = read_trace(trace_file)
    bot = [e for e in trace if e["kind"] == "autoplay"]
    ducks = [e for e in bot if e["event"] == "release" and e["why"] == "incoming"]
    enemy_shots = [e for e in trace if e["kind"] == "spawn" and e["name"] == "ProjectileEnemy(Clone)"]
    check(len(enemy_shots) >= 6, f"the enemies fired {len(enemy_shots)} shots")
    check(len(ducks) >= 2, f"ducked {len(ducks)} times under {len(enemy_shots)} shots")
    check(not [e for e in bot if e["event"] == "hit"], "hit while ducking")
    # Every duck is followed by a press again: it fought on.
    presses = [e["frame"] for e in bot if e["event"] == "press"]
    check(all(any(f > d["frame"] for f in presses) for d in ducks), "stayed down after a duck")


def lost_attempts(tmp):
    """With no cover the autoplayer loses: each attempt's line counts every
    point of health lost, the last (killing) hit too, and after three
    attempts the run ends with a non-zero status and says why."""
    p = subprocess.run([RAILSHOT, "--headless", "--autoplay", "--scene", duck_scene(tmp, open_shield=True),
                        "--data-dir", os.path.join(tmp, "data")], capture_output=True, text=True, timeout=600)
    lines = [line for line in p.stdout.splitlines() if line.startswith("level ")]
    check(p.returncode != 0, f"exit status {p.returncode} after {lines}")
    check(len(lines) == 3 and all(LINE.match(line) for line in lines), f"lines {lines}")
    check(all(LINE.match(line)[2] == "failed" and LINE.match(line)[6] == "5" for line in lines),
          f"a lost attempt takes the player's 5 points of health: {lines}")
    check(p.stdout.splitlines()[-1] == "autoplay: 0 of 1 levels won in 3 attempts; level 1 not won in 3 attempts",
          f"last line {p.stdout.splitlines()[-1]!r}")


def never_fires(tmp):
    """A run of the start scene that presses start and never touches the
    screen again fails level 1 (its flanker shoots past the shield); the fail
    screen shows, and its restart reports the fail and spawns level 1 again."""
    start = {"t": 0.5, "click": "ButtonStart"}
    restart = {"t": 40.0, "click": "ButtonRestart"}  # the player is dead by about 25 s

    def run(name, seconds, events):
        data = os.path.join(tmp, name)
        files = {k: os.path.join(tmp, f"{name}.{k}") for k in ("input", "trace", "dump")}
        with open(files["input"], "w") as f:
            json.dump({"events": events}, f)
        p = subprocess.run([RAILSHOT, "--headless", "--data-dir", data, "--seconds", str(seconds),
                            "--input", files["input"], "--trace", files["trace"], "--dump", files["dump"]],
                           capture_output=True, text=True, timeout=300)
        # A click on a button that is not on screen fails the run.
        check(p.returncode == 0, f"{name}: exit status {p.returncode}: {p.stderr.strip()[-400:]}")
        with open(files["dump"]) as f:
            objects = {o["path"]: o for o in json.load(f)["objects"]}
        return data, read_trace(files["trace"]), objects

    def fields(objects, path, kind):
        return next(c["fields"] for c in objects[path]["components"] if c["type"] == kind)

    data, trace, objects = run("dead", 39.0, [start])
    check(fields(objects, "Start/UI", "UIManager")["curState"] == "Failed", "the fail state")
    check(objects["Start/UI/Failed/ButtonRestart"]["activeInHierarchy"], "the fail screen shows its restart button")
    check(fields(objects, "Start/UI/Failed/Title", "Text")["text"] == "Level 1", "the fail title")
    check(not objects["Start/UI/Progress/CrosshairArea"]["activeInHierarchy"], "the touch area is hidden")
    player = next(p for p in objects if p.endswith("Level1(Clone)/Player/Character"))
    check(fields(objects, player, "Player")["_health"] == 0, "the player died")
    check(not any(e["kind"] == "spawn" and e["name"].startswith("Projectile") and "Pistol" in e["name"]
                  for e in trace), "the player fired")
    check(analytics(data) == [("start", "1")], f"analytics before the restart {analytics(data)}")

    data, trace, objects = run("restarted", 41.0, [start, restart])
    check(analytics(data) == [("start", "1"), ("fail", "1")], f"analytics {analytics(data)}")
    # Real time: the death in slow motion leaves the time scale at 0.5.
    spawns = [e["rt"] for e in trace if e["kind"] == "spawn" and e["name"] == "Level1(Clone)"]
    check(len(spawns) == 2 and spawns[1] >= restart["t"], f"level 1 spawned at {spawns}")
    check(fields(objects, "Start/UI", "UIManager")["curState"] == "MainMenu", "back at the menu")
    check(stored(data).get("CurrentLevelCount", 0) == 0, "a fail completes no level")


# One row of the check-levels table: the level, then each play's summary
# (autoplay, never fires, careless), then the verdict.
ROW = re.compile(r"^(level \d+ \(\S+\))\s+(won [\d.]+ s, hits taken \d+(?: \(retried\))?|lost at [\d.]+ s, \d+ kills|"
                 r"alive after \d+ s|broken)\s{2,}(.+?)\s{2,}(.+?)\s{2,}(ok|FAILED: .*)$")


def table(stdout):
    """The header, the rows as (level, autoplay, never fires, careless, verdict), the last line."""
    lines = stdout.splitlines()
    check(lines and lines[0].split()[:2] == ["level", "autoplay"], f"no table header: {lines[:1]}")
    rows = []
    for line in lines[1:-1]:
        m = ROW.match(line)
        check(m, f"not a table row: {line!r}")
        rows.append(m.groups())
    return rows, lines[-1]


def check_levels(tmp):
    """check-levels plays each level of a catalogue three ways: a ride-only
    level, where a player who never fires wins, fails its row (and the exit
    status); the fight, won by the autoplayer and lost by the idle player,
    passes. Each play runs in a data folder of its own."""
    scene = fight_scene(tmp)
    data = os.path.join(tmp, "data")
    p = subprocess.run([RAILSHOT, "check-levels", "--scene", scene, "--data-dir", data], capture_output=True,
                       text=True, timeout=1800)
    check(p.returncode == 1, f"exit status {p.returncode}: {p.stdout.strip()[-800:]} {p.stderr.strip()[-400:]}")
    rows, last = table(p.stdout)
    check([r[0] for r in rows] == ["level 1 (TestWin)", "level 2 (Fight)"], f"rows {rows}")
    ride, fight = rows
    check(ride[1].startswith("won") and ride[2].startswith("won") and
          ride[4] == f"FAILED: never fires: {ride[2]}", f"the ride-only level's row {ride}")
    check(fight[1].startswith("won") and fight[2].startswith("lost at") and fight[4] == "ok", f"the fight's row {fight}")
    check(last == "check-levels: 2 levels, 1 failed", f"last line {last!r}")
    # The autoplayer's wins were counted in their own folders; the idle
    # player's loss completed nothing; the data folder's own settings stay.
    for i in range(2):
        check(stored(os.path.join(data, "check-levels", f"level{i + 1}")).get("CurrentLevelCount") == i + 1,
              f"level {i + 1}'s run did not count its win")
    check(stored(os.path.join(data, "check-levels", "level2-never-fires")).get("CurrentLevelCount") == 1,
          "the idle player's loss counted a level")
    check(stored(data) == {}, f"the data folder's own settings changed: {stored(data)}")


def start_scene_check(tmp):
    """check-levels plays every level of the start scene's own catalogue:
    the autoplayer wins each at its first attempt, a player who never fires
    loses each, a careless one who never ducks loses every level from 3 on
    (in level 5 the enemies' rockets strike a player who fires into them),
    and the command ends with status 0."""
    n = len(catalogue(start_scene())["Levels"])
    p = subprocess.run([RAILSHOT, "check-levels", "--data-dir", os.path.join(tmp, "data")], capture_output=True,
                       text=True, timeout=3000)
    print(p.stdout)
    rows, last = table(p.stdout)
    check(len(rows) == n, f"{len(rows)} rows for {n} levels")
    for i, (level, careful, idle, careless, verdict) in enumerate(rows):
        check(level == f"level {i + 1} (levels/Level{i + 1})", f"row {i + 1}: {level!r}")
        check(careful.startswith("won") and "retried" not in careful, f"{level}: autoplay {careful!r}")
        check(idle.startswith("lost at"), f"{level}: never fires {idle!r}")
        check(i + 1 < 3 or careless.startswith("lost at"), f"{level}: careless {careless!r}")
        check(verdict == "ok", f"{level}: {verdict!r}")
    check(last == f"check-levels: {n} levels, all passed", f"last line {last!r}")
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()[-400:]}")


def check_levels_failing(tmp):
    """A catalogue entry without a template fails its line and the exit status."""
    scene = start_scene()
    catalogue(scene)["Levels"] = [{}]
    file = os.path.join(tmp, "with_empty_entry.json")
    with open(file, "w") as f:
        json.dump(scene, f)
    p = subprocess.run([RAILSHOT, "check-levels", "--scene", file, "--data-dir", os.path.join(tmp, "data")],
                       capture_output=True, text=True, timeout=600)
    check(p.returncode == 1, f"exit status {p.returncode}: {p.stderr.strip()[-400:]}")
    check(p.stdout.splitlines() == ["level 1 (no template): FAILED: the entry has no LevelPrefab",
                                    "check-levels: 1 level, 1 failed"], f"output {p.stdout!r}")
    p = subprocess.run([RAILSHOT, "check-levels", "--bogus"], capture_output=True, text=True, timeout=60)
    check(p.returncode == 2 and "unexpected argument '--bogus'" in p.stderr, f"bad argument: {p.returncode}")


CASES = {c.__name__: c for c in (catalogue_run, start_scene_run, screen_sizes, slow_frames, ducks_under_fire, lost_attempts, never_fires,
                                  check_levels, start_scene_check, check_levels_failing)}


def main():
    global RAILSHOT
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f"usage: autoplay_test.py RAILSHOT {'|'.join(CASES)}", file=sys.stderr)
        return 2
    RAILSHOT = os.path.abspath(sys.argv[1])
    case = CASES[sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix=f"railshot-{case.__name__}-") as tmp:
        try:
            case(tmp)
        except Failed as e:
            print(f"FAIL {case.__name__}: {e}")
            return 1
    print(f"ok   {case.__name__}")
    return 0


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "--write-fight-scene":
    print(fight_scene(sys.argv[2]), fight_scene(sys.argv[2], ride_first=False))
    sys.exit(0)

if __name__ == "__main__":
    sys.exit(main())
