#!/usr/bin/env python3
# tests/e2e/game_flow_test.py
# The game flow of the start scene, headless, each run from a fresh data
# folder, and the designer commands of `railshot debug`.
#
# The runs use the start scene with the two test levels of tests/fixtures/levels
# in its catalogue (test_levels.py), so the timings below do not follow the
# game's own levels. Level 1 is TestWin: a 40-unit path ridden at 20 units per second
# with its win trigger half way, so the trigger fires 1 s of game time after
# the start click. Runs are reproducible (fixed frame time, same script), so
# each step is checked by its own run that stops right there and dumps the
# scene; the trace of the last run shows the steps in order.
#
# The fail is driven by the level itself: a scene made from the start scene
# whose one level is TestWin with its triggers replaced by a
# slow-motion pack, a bound call of the controller's OnGameOver (standing in
# for the player's death), the pack's stop trigger and a win trigger.
#
#   game_flow_test.py RAILSHOT
import json
import os
import subprocess
import sys
import tempfile

import test_levels

RAILSHOT = ""
START_CLICK = 0.5  # seconds
PATH_LENGTH = 40.0  # TestWin, units
RIDE_SPEED = 20.0  # units per second
WIN_WAIT = 4.0  # seconds of game time from the win trigger to the win screen


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


class Run:
    """One headless run: its exit status, trace, dump and data folder."""

    def __init__(self, tmp, name, seconds, events=None, scene=None, stored=None):
        if scene is None:
            scene = test_start_scene(tmp)
        self.data = os.path.join(tmp, name, "data")
        os.makedirs(os.path.join(tmp, name))
        if stored is not None:
            os.makedirs(self.data)
            with open(os.path.join(self.data, "prefs.json"), "w") as f:
                json.dump(stored, f)
        trace_file = os.path.join(tmp, name, "trace.jsonl")
        dump_file = os.path.join(tmp, name, "dump.json")
        args = [RAILSHOT, "--headless", "--data-dir", self.data, "--seconds", str(seconds), "--trace", trace_file,
                "--dump", dump_file]
        args += ["--scene", scene]
        if events:
            script = os.path.join(tmp, name, "input.json")
            with open(script, "w") as f:
                json.dump({"events": events}, f)
            args += ["--input", script]
        p = subprocess.run(args, capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"{name}: exit status {p.returncode}: {p.stderr.strip()}")
        with open(trace_file) as f:
            self.trace = [json.loads(line) for line in f if line.strip()]
        with open(dump_file) as f:
            self.objects = {o["path"]: o for o in json.load(f)["objects"]}
        errors = [e["text"] for e in self.trace if e["kind"] == "log" and e.get("level") == "error"]
        check(not errors, f"{name}: error lines {errors[:3]}")
        self.name = name

    def first(self, kind, **fields):
        return next((e for e in self.trace if e["kind"] == kind and all(e.get(k) == v for k, v in fields.items())),
                    None)

    def obj(self, path):
        check(path in self.objects, f"{self.name}: no object {path}")
        return self.objects[path]

    def fields(self, path, type_name):
        for c in self.obj(path)["components"]:
            if c["type"] == type_name:
                return c["fields"]
        raise Failed(f"{self.name}: {path} has no {type_name}")

    def text(self, path):
        return self.fields(path, "Text")["text"]

    def shown(self, path):
        return self.obj(path)["activeInHierarchy"]

    def state(self):
        return self.fields("Start/UI", "UIManager")["curState"]

    def level(self):
        levels = [p for p in self.objects if p.startswith("Start/LevelManagement/") and p.count("/") == 2]
        check(len(levels) == 1, f"{self.name}: one level under the catalogue, found {levels}")
        return levels[0]


def test_start_scene(tmp):
    """The start scene with the test levels, written once per case as start.json."""
    path = os.path.join(tmp, "scene", "start.json")
    return path if os.path.exists(path) else test_levels.write_start_with_test_levels(os.path.dirname(path))


def analytics_log(data):
    path = os.path.join(data, "analytics.jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [(e["status"], e["name"]) for e in map(json.loads, f)]


def game_flow(tmp):
    # The menu of a first launch.
    menu = Run(tmp, "menu", 0.3)
    check(menu.first("scene", name="start"), "the start scene is loaded first")
    check(menu.first("spawn", name="TestWin(Clone)"), "the first level is spawned")
    check(menu.first("log", text="DataGameMain Initialized"), "the tuning asset is initialised")
    check(menu.first("log", text="OnLoadMainMenu trigerred"), "the hub raises the main-menu event")
    check(menu.text("Start/UI/Menu/Header") == "Level 1", f"menu header: {menu.text('Start/UI/Menu/Header')!r}")
    check(menu.state() == "MainMenu", f"state {menu.state()}")
    check(menu.shown("Start/UI/Menu/ButtonStart") and not menu.shown("Start/UI/Progress/CrosshairArea")
          and not menu.shown("Start/UI/Win/ButtonNext"), "only the menu shows")
    follower = menu.fields("Start/LevelManagement/TestWin(Clone)/Player", "PathFollower")
    check(follower["followSpeed"] == 0 and follower["percent"] == 0, f"the player waits at the start: {follower}")
    check(analytics_log(menu.data) == [], "no analytics event before the start button")
    # Nothing in the game scores: the HUD has no score label; the level label on both end screens.
    check("Start/UI/Progress/Score" not in menu.objects, "no score label on the HUD")
    for screen in ("Win", "Failed"):
        label = menu.fields(f"Start/UI/{screen}", "EndPanelLevelText")
        check(label["levelText"] == {"ref": f"Start/UI/{screen}/LevelLabel"}, f"{screen} level label: {label}")

    # The start click: analytics start "1", the dry run, the ride.
    click = [{"t": START_CLICK, "click": "ButtonStart"}]
    ride = Run(tmp, "ride", 1.0, click)
    start = ride.first("analytics", status="start")
    check(start and start["name"] == "1", f"analytics start 1: {start}")
    check(START_CLICK <= start["t"] < START_CLICK + 0.1, f"start reported at the click: {start}")
    check(analytics_log(ride.data) == [("start", "1")], f"analytics log {analytics_log(ride.data)}")
    check(ride.state() == "Play", f"state {ride.state()}")
    check(ride.shown("Start/UI/Progress/CrosshairArea"), "the play screen shows")
    run = ride.fields("Start/LevelManagement/TestWin(Clone)/GameManager", "GameManager")
    # One slot for its one pack, which no trigger of this path registers.
    check(run["ShootingIndex"] == -1 and run["shootingGoals"] == [{"Enemies": []}],
          f"after the dry run: {run['ShootingIndex']} {run['shootingGoals']}")
    follower = ride.fields("Start/LevelManagement/TestWin(Clone)/Player", "PathFollower")
    check(follower["followSpeed"] == RIDE_SPEED and 0 < follower["percent"] < 0.5, f"the ride goes on: {follower}")
    # When the follower reaches the win trigger at half the path.
    win_trigger = 1.0 + (0.5 - follower["percent"]) * PATH_LENGTH / RIDE_SPEED

    # The win screen opens 4 s of game time after the trigger, not before.
    waiting = Run(tmp, "waiting", round(win_trigger + WIN_WAIT - 0.2, 3), click)
    check(waiting.state() == "Play" and not waiting.shown("Start/UI/Win/ButtonNext"),
          f"no win screen 0.2 s before the wait ends: {waiting.state()}")
    check(not waiting.fields(waiting.level() + "/GameManager", "GameManager")["GameOver"], "GameOver not yet set")
    won = Run(tmp, "won", round(win_trigger + WIN_WAIT + 0.2, 3), click)
    check(won.state() == "Win" and won.shown("Start/UI/Win/ButtonNext"), f"win screen 0.2 s after: {won.state()}")
    check(won.fields(won.level() + "/GameManager", "GameManager")["GameOver"], "GameOver set with the win screen")
    texts = [won.text("Start/UI/Win/" + n) for n in ("Heading", "Title", "Earned", "Money", "Kills")]
    check(texts == ["Level complete", "Level 1", "+0", "0", "0"],
          f"win screen heading, title, earned, money, kills: {texts}")

    # The next button: analytics complete "1", CurrentLevelCount 1, level 2.
    next_click = round(win_trigger + WIN_WAIT + 0.5, 3)
    nxt = Run(tmp, "next", next_click + 0.5, click + [{"t": next_click, "click": "ButtonNext"}])
    complete = nxt.first("analytics", status="complete")
    check(complete and complete["name"] == "1", f"analytics complete 1: {complete}")
    count = nxt.first("prefs", key="CurrentLevelCount")
    check(count and count["value"] == 1, f"CurrentLevelCount stored as 1: {count}")
    spawned = nxt.first("spawn", name="TestPack(Clone)")
    gone = nxt.first("destroy", name="TestWin(Clone)")
    check(spawned and gone, "the next level replaces the first")
    start = nxt.first("analytics", status="start")
    steps = [nxt.first("scene", name="start"), nxt.first("spawn", name="TestWin(Clone)"), start, complete, count,
             spawned, gone]
    check(all(steps), f"every step is in the trace: {steps}")
    times = [e["t"] for e in steps]
    check(times == sorted(times), f"the steps come in order: {times}")
    check(complete["t"] - start["t"] > 1.0 + WIN_WAIT, "the next button comes after the win wait")
    check(analytics_log(nxt.data) == [("start", "1"), ("complete", "1")],
          f"analytics log {analytics_log(nxt.data)}")
    check(nxt.level() == "Start/LevelManagement/TestPack(Clone)", f"level now {nxt.level()}")
    check(nxt.state() == "MainMenu" and nxt.text("Start/UI/Menu/Header") == "Level 2",
          f"back at the menu, header {nxt.text('Start/UI/Menu/Header')!r}")
    follower = nxt.fields("Start/LevelManagement/TestPack(Clone)/Player", "PathFollower")
    check(follower["followSpeed"] == 0, f"the new level waits for the start button: {follower}")
    p = subprocess.run([RAILSHOT, "debug", "show", "--data-dir", nxt.data], capture_output=True, text=True, timeout=60)
    stored = json.loads(p.stdout)
    check(stored.get("CurrentLevelCount") == 1 and stored.get("LastLevelIndex") == 1, f"stored settings {stored}")


def slow_motion_death_scene(tmp):
    """The start scene with one level: TestWin with a death during a slow-motion pack."""
    level = test_levels.test_level("TestWin")
    # References are paths from the level's root; they are rebased when the
    # level goes into the scene as a prototype.
    def run():
        return {"ref": "GameManager"}

    path = next(c for c in level["children"] if c["name"] == "Path")["components"][0]
    path["triggers"] = [
        {"position": 0.2, "calls": [{"target": run(), "call": "SlowMotionShootingRight",
                                     "arg": {"ref": "Packs/Pack1"}}]},
        {"position": 0.4, "calls": [{"target": run(), "call": "OnGameOver"}]},
        {"position": 0.5, "calls": [{"target": run(), "call": "StopSlowMotionShooting"}]},
        {"position": 0.75, "calls": [{"target": run(), "call": "WinAction"}]},
    ]
    scene = test_levels.start_scene_with([("SlowDeath", level)])
    file = os.path.join(tmp, "slow_death.json")
    with open(file, "w") as f:
        json.dump(scene, f)
    return file


def death_in_slow_motion(tmp):
    # 40 units at 20 per second: the pack at 0.4 s of riding (slow motion from
    # there), the death at 0.8 s of path; the stop and win triggers lie beyond.
    scene = slow_motion_death_scene(tmp)
    click = [{"t": START_CLICK, "click": "ButtonStart"}]
    dead = Run(tmp, "dead", 12.0, click, scene=scene)
    level = dead.level()
    check(dead.state() == "Failed" and dead.shown("Start/UI/Failed/ButtonRestart"),
          f"the fail screen shows: {dead.state()}")
    follower = dead.fields(level + "/Player", "PathFollower")
    check(follower["followSpeed"] == 0 and abs(follower["percent"] - 0.4) < 0.02,
          f"the ride stopped where the player died: {follower}")
    check(not dead.fields(level + "/GameManager", "GameManager")["GameOver"], "no win after the fail")
    check(not dead.shown("Start/UI/Win/ButtonNext"), "no win screen after the fail")
    scales = [e["value"] for e in dead.trace if e["kind"] == "timescale"]
    check(scales == [0.5, 1.0], f"slow motion, then normal time at the death: {scales}")
    slow = dead.first("timescale", value=0.5)
    normal = dead.first("timescale", value=1.0)
    # 0.2 of the path at 20 units/s in slow motion is 0.4 s of game time.
    check(abs((normal["t"] - slow["t"]) - 0.4) < 0.05, f"normal time comes back at the death: {slow} {normal}")


def double_tap_next(tmp):
    # The win screen of level 1, then two taps on Next's spot one frame apart
    # (the second meets the closing screen, no longer drawn).
    click = [{"t": START_CLICK, "click": "ButtonStart"}]
    ride = Run(tmp, "ride", 1.0, click)
    follower = ride.fields("Start/LevelManagement/TestWin(Clone)/Player", "PathFollower")
    win_trigger = 1.0 + (0.5 - follower["percent"]) * PATH_LENGTH / RIDE_SPEED
    tap = round(win_trigger + WIN_WAIT + 0.5, 3)
    taps = click + [{"t": tap, "click": "ButtonNext"}, {"t": round(tap + 1 / 60, 4), "pointer": "down"},
                    {"t": round(tap + 2 / 60, 4), "pointer": "up"}]
    nxt = Run(tmp, "double_next", tap + 2.0, taps)
    check(analytics_log(nxt.data) == [("start", "1"), ("complete", "1")],
          f"one complete event: {analytics_log(nxt.data)}")
    counts = [e["value"] for e in nxt.trace if e["kind"] == "prefs" and e.get("key") == "CurrentLevelCount"]
    check(counts == [1], f"CurrentLevelCount stored once, as 1: {counts}")
    check(nxt.level() == "Start/LevelManagement/TestPack(Clone)", f"level 2 is next: {nxt.level()}")
    check(nxt.state() == "MainMenu" and nxt.shown("Start/UI/Menu/ButtonStart"), "the menu shows with its button")
    # And level 2 is the one played: the next start reports "2" on TestPack.
    played = Run(tmp, "double_next_play", tap + 3.0, taps + [{"t": round(tap + 2.0, 3), "click": "ButtonStart"}])
    check(analytics_log(played.data)[-1] == ("start", "2"), f"level 2 started: {analytics_log(played.data)}")
    check(played.state() == "Play" and played.level() == "Start/LevelManagement/TestPack(Clone)",
          f"playing {played.level()} in {played.state()}")


def relaunch_after_all_levels(tmp):
    # Both levels done: a relaunch replays a random level other than the one
    # stored as played last (with two levels, the other one).
    for last, other in ((0, "TestPack"), (1, "TestWin")):
        relaunch = Run(tmp, f"relaunch_{last}", 0.3, stored={"CurrentLevelCount": 2, "LastLevelIndex": last})
        check(relaunch.level() == f"Start/LevelManagement/{other}(Clone)",
              f"last played {last}: relaunch spawned {relaunch.level()}")
        check(relaunch.text("Start/UI/Menu/Header") == "Level 3", f"header {relaunch.text('Start/UI/Menu/Header')!r}")


def stored_values_out_of_range(tmp):
    # A negative count is read as no progress; one too large to count on
    # from is clamped; both warn and still spawn a level.
    for count, level, header in ((-1, "TestWin", "Level 1"), (2147483647, None, "Level 2147483646")):
        run = Run(tmp, f"stored_{count}", 0.3, stored={"CurrentLevelCount": count})
        spawned = run.level()
        check(level is None or spawned == f"Start/LevelManagement/{level}(Clone)", f"count {count}: {spawned}")
        shown = run.text("Start/UI/Menu/Header")
        check(shown == header, f"count {count}: header {shown!r}")
        warnings = [e["text"] for e in run.trace if e["kind"] == "log" and e.get("level") == "warning"
                    and "CurrentLevelCount" in e["text"]]
        check(len(warnings) == 1, f"count {count}: warnings {warnings}")


def level_without_packs(tmp):
    # A controller and an enemy on one object: no pack, no packs' container.
    # Creation fails with error lines through the failure boundary; the run
    # goes on and ends normally.
    scene = os.path.join(os.path.dirname(__file__), "..", "fixtures", "e2e", "run_without_packs.json")
    p = subprocess.run([RAILSHOT, "--headless", "--scene", scene, "--frames", "3", "--data-dir",
                        os.path.join(tmp, "data")], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()[-300:]}")
    check("missing reference: the enemy pack container" in p.stderr, f"error lines: {p.stderr.strip()}")


def debug_commands(tmp):
    data = os.path.join(tmp, "data")

    def debug(*args):
        p = subprocess.run([RAILSHOT, "debug", *args, "--data-dir", data], capture_output=True, text=True,
                           timeout=60)
        return p.returncode, p.stdout, p.stderr

    check(debug("set-level-data", "3")[0] == 0, "set-level-data 3")
    check(json.loads(debug("show")[1]) == {"currentLevel": 3}, "set-level-data stores currentLevel")
    check(debug("reset-level-data")[0] == 0 and json.loads(debug("show")[1]) == {}, "reset-level-data deletes it")
    debug("set-level-data", "5")
    check(debug("reset-all")[0] == 0 and json.loads(debug("show")[1]) == {}, "reset-all deletes it")
    for bad in (["set-level-data"], ["set-level-data", "x"], ["set-level-data", "2", "3"], ["reset-all", "x"]):
        code, _, err = debug(*bad)
        check(code == 2 and err.strip(), f"debug {' '.join(bad)}: status {code}, message {err.strip()!r}")


def main():
    global RAILSHOT
    if len(sys.argv) != 2:
        print("usage: game_flow_test.py RAILSHOT", file=sys.stderr)
        return 2
    RAILSHOT = os.path.abspath(sys.argv[1])
    failed = 0
    cases = (game_flow, death_in_slow_motion, double_tap_next, relaunch_after_all_levels, stored_values_out_of_range,
             level_without_packs, debug_commands)
    for case in cases:
        with tempfile.TemporaryDirectory(prefix=f"railshot-{case.__name__}-") as tmp:
            try:
                case(tmp)
                print(f"ok   {case.__name__}")
            except Failed as e:
                failed += 1
                print(f"FAIL {case.__name__}: {e}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
