#!/usr/bin/env python3
# tests/e2e/widgets/widgets_demo_test.py
# The demonstration scenes of the progress bars and the object pooler, run
# headless by the railshot command with a scripted key sequence: the log
# lines each scene should write (from the trace), what the scene holds at
# the end (from the dump), and the buttons that lead from one scene to the
# next.
#
#   widgets_demo_test.py RAILSHOT CASE
import json
import os
import subprocess
import sys
import tempfile

RAILSHOT = ""

GREEN = "<color=green> Finish on green progressBar! </color>"
RED = "<color=red> Finish on red progressBar! </color>"
YELLOW = "<color=yellow> Finish in GO progress bar! </color>"


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def play(tmp, scene, seconds, events):
    """Runs the scene headless with the events; returns (log lines, dump objects by path, trace)."""
    script, trace, dump = f"{tmp}/input.json", f"{tmp}/trace.jsonl", f"{tmp}/dump.json"
    with open(script, "w") as f:
        json.dump({"events": events}, f)
    p = subprocess.run([RAILSHOT, "--headless", "--scene", scene, "--seconds", str(seconds), "--seed", "3",
                        "--input", script, "--trace", trace, "--dump", dump, "--data-dir", f"{tmp}/data"],
                       capture_output=True, text=True, timeout=120)
    check(p.returncode == 0, f"{scene}: exit {p.returncode}: {p.stderr}")
    with open(trace) as f:
        lines = [json.loads(l) for l in f]
    logs = [l for l in lines if l["kind"] == "log"]
    errors = [l["text"] for l in logs if l["level"] not in ("info", "debug")]
    check(not errors, f"{scene}: warnings or errors: {errors}")
    with open(dump) as f:
        objects = json.load(f)["objects"]
    return logs, objects, lines


def by_path(objects):
    return {o["path"]: o for o in objects}


def texts(logs):
    return [l["text"] for l in logs]


def field(obj, type_name, name):
    for c in obj["components"]:
        if c["type"] == type_name:
            return c["fields"][name] if "fields" in c else c[name]
    raise Failed(f"{obj['path']} has no {type_name}")


def hold(key, t0, t1):
    return [{"t": t0, "key": key, "action": "down"}, {"t": t1, "key": key, "action": "up"}]


def progress_bars(tmp):
    """E fills both bars (the green one finishes), Q empties them (the red one finishes), Z drains the health bar."""
    logs, objects, _ = play(tmp, "progress_bars_demo", 4.5,
                            hold("E", 0.3, 0.5) + hold("Q", 0.8, 1.0) + hold("Z", 1.2, 3.6))
    t = texts(logs)
    check(t.count(GREEN) == 1, f"green finish once: {t}")
    check(t.count(RED) == 1, f"red finish once: {t}")
    check(t.count(YELLOW) == 1, f"health bar finish once: {t}")
    check(t.index(GREEN) < t.index(RED) < t.index(YELLOW), f"finish order: {t}")
    check("Finish was triggered in FirstExampleProgressBar with CurrentProgress() == 1" in t, "green finish line")
    check("Finish was triggered in SecondExampleProgressBar with CurrentProgress() == 0" in t, "red finish line")
    check("Finish was triggered in HealthBar with CurrentProgress() == 0" in t, "health finish line")
    green_at = next(l for l in logs if l["text"] == GREEN)["t"]
    check(0.3 <= green_at < 0.4, f"the green bar finishes in the frame E arrives: {green_at}")
    objects = by_path(objects)
    check(objects["ProgressBarsDemo/UI/PlayModeText"]["active"], "the play-mode help is shown")
    check(not objects["ProgressBarsDemo/UI/EditorText"]["active"], "the editor help is hidden")


def stage_bar(tmp):
    """A at 0 sends -1 and clamps; ten D presses finish the bar, the driver wins and restarts 0.5 s later."""
    events = [{"t": 0.2, "key": "A"}] + [{"t": 0.4 + 0.1 * i, "key": "D"} for i in range(10)]
    logs, objects, _ = play(tmp, "stage_bar_demo", 2.5, events)
    t = texts(logs)
    check(t.count("Finish was triggered in ExampleStageBar with CurrentProgress() >= 1") == 1, f"finish line: {t}")
    check(t.count("<color=green> Win! </color>") == 1, f"win line: {t}")
    check(t.count("Random reinitialization stagebar") == 1, f"restart line: {t}")
    win = next(l for l in logs if l["text"] == "<color=green> Win! </color>")
    again = next(l for l in logs if l["text"] == "Random reinitialization stagebar")
    check(abs(again["t"] - win["t"] - 0.5) < 0.02, f"restart 0.5 s of game time after the win: {win} {again}")
    starts = [x for x in t if x.startswith("Initialized ExampleStageBar with Values")]
    check(len(starts) == 2 and "MaxValue = 10," in starts[0], f"two starts, the first with 10 stages: {starts}")
    stages = int(starts[1].split("MaxValue = ")[1].split(",")[0])
    check(2 <= stages <= 9, f"restart with 2 to 9 stages: {stages}")
    # The old points are destroyed with the restart; only the new ones remain.
    points = [o["path"] for o in objects if o["path"].startswith("StageBarDemo/UI/StageBar/Points/")]
    check(len(points) == stages, f"{stages} points after the restart: {points}")


def pooler(tmp):
    """The spawner takes from pools 1, 2, 3 and the group cubes; copies sit in the <tag>Pool containers."""
    logs, objects, lines = play(tmp, "pooler_demo", 2.6, [])  # before the first return at 3.5 s
    t = [x for x in texts(logs) if x.startswith("Spawned")]
    check(t == ["Spawned concrete object 1!", "Spawned concrete object 2!", "Spawned concrete object 3!",
                "Spawned three random objects from group cubes!"], f"spawn lines: {t}")
    paths = [o["path"] for o in objects]
    copies = [p for p in paths if p.count("/") == 3 and p.startswith("PoolerDemo/ObjectPooler/")]
    check(len(copies) == 6, f"six copies: {copies}")
    for tag in "123":
        check(f"PoolerDemo/ObjectPooler/{tag}Pool" in paths, f"container {tag}Pool")
    check(all(p.split("/")[3] == "Cube" + p.split("/")[2][0] for p in copies), f"copies named after templates: {copies}")
    spawn_times = [round(l["t"], 2) for l in lines if l["kind"] == "spawn"]
    check(spawn_times == [0.52, 1.02, 1.52, 2.52, 2.52, 2.52], f"spawned at 0.5, 1, 1.5 and 2.5 s: {spawn_times}")


def next_example(tmp):
    """Each scene's NextExample button loads the next one, and the last leads back to the first."""
    for scene, following in (("progress_bars_demo", "stage_bar_demo"), ("stage_bar_demo", "pooler_demo"),
                             ("pooler_demo", "progress_bars_demo")):
        _, _, lines = play(tmp, scene, 1.0, [{"t": 0.3, "click": "NextExample"}])
        scenes = [l["name"] for l in lines if l["kind"] == "scene"]
        check(scenes == [scene, following], f"{scene}: scenes {scenes}")


CASES = {f.__name__: f for f in (progress_bars, stage_bar, pooler, next_example)}


def main():
    global RAILSHOT
    RAILSHOT = sys.argv[1]
    names = list(CASES) if sys.argv[2] == "all" else [sys.argv[2]]
    for name in names:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                CASES[name](tmp)
            except Failed as e:
                print(f"{name}: FAILED: {e}")
                return 1
        print(f"{name}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
