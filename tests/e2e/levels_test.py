#!/usr/bin/env python3
# tests/e2e/levels_test.py
# The five levels of the start scene's catalogue, headless, each run from a
# fresh data folder holding the count of levels played before it.
#
# Every run is --strict: an error line ends it with status 1.
#
#   fight   the start button, then a touch held on the crosshair area once
#           the first pack has started (a touch from before would drag the
#           crosshair by the whole way from its last press): the
#           level spawns with its sky, runs with no error line, registers one
#           slot per pack with that pack's enemies, stops at its first pack,
#           the enemies there fire and the player's gun fires back (and kills
#           where an enemy stands at the pack's centre).
#   ride    the level with its pack triggers taken out, in a scene of its
#           own: the ride reaches the win trigger, the helicopter comes and
#           the win screen shows.
#
#   levels_test.py RAILSHOT fight|ride
import json
import math
import os
import subprocess
import sys
import tempfile

import test_levels

RAILSHOT = ""
START_CLICK = 0.5  # seconds
HOLD_AFTER = 0.5  # the touch goes down this long after the first pack starts, and stays
TOUCH = (270, 380)  # screen pixels, from the bottom left: inside the area, off every button
AIM_DOWN = 80  # pixels the touch then drags down: the crosshair from above the head to the chest
WIN_WAIT = 4.0  # from the win trigger to the win screen
LEVELS = 5
ENEMY_SHOTS = {"ProjectileEnemy(Clone)", "ProjectileEnemyRocket(Clone)"}
PLAYER_SHOTS = {"Pistol": "ProjectilePistol(Clone)", "Scar": "ProjectileScar(Clone)", "RPG": "ProjectileRocket(Clone)"}


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def level_file(n):
    with open(os.path.join(test_levels.CONTENT, "templates", "levels", f"Level{n}.json")) as f:
        return json.load(f)["root"]


def child(obj, name):
    return next(c for c in obj.get("children", []) if c["name"] == name)


def component(obj, type_name):
    return next(c for c in obj.get("components", []) if c["type"] == type_name)


def path_length(points):
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def run(tmp, name, seconds, events, scene="start", stored=None):
    folder = os.path.join(tmp, name)
    data = os.path.join(folder, "data")
    os.makedirs(data)
    if stored is not None:
        with open(os.path.join(data, "prefs.json"), "w") as f:
            json.dump(stored, f)
    script, trace_file, dump_file = (os.path.join(folder, n) for n in ("input.json", "trace.jsonl", "dump.json"))
    with open(script, "w") as f:
        json.dump({"events": events}, f)
    p = subprocess.run([RAILSHOT, "--headless", "--strict", "--scene", scene, "--data-dir", data, "--seconds", str(seconds),
                        "--input", script, "--trace", trace_file, "--dump", dump_file],
                       capture_output=True, text=True, timeout=300)
    check(p.returncode == 0, f"{name}: exit status {p.returncode}: {p.stderr.strip()[-400:]}")
    with open(trace_file) as f:
        trace = [json.loads(line) for line in f if line.strip()]
    with open(dump_file) as f:
        objects = {o["path"]: o for o in json.load(f)["objects"]}
    errors = [e["text"] for e in trace if e["kind"] == "log" and e.get("level") == "error"]
    check(not errors, f"{name}: error lines {errors[:3]}")
    return trace, objects


def fields(objects, path, type_name):
    check(path in objects, f"no object {path}")
    return next(c["fields"] for c in objects[path]["components"] if c["type"] == type_name)


def fight(tmp):
    with open(os.path.join(test_levels.CONTENT, "scenes", "start.json")) as f:
        start = json.load(f)
    catalogue = component(child(start["root"], "LevelManagement"), "LevelManagement")["Levels"]
    check([e["LevelPrefab"] for e in catalogue] == [{"template": f"levels/Level{n}"} for n in range(1, LEVELS + 1)],
          f"the catalogue: {catalogue}")
    skies = [e.get("SkyboxMaterial") for e in catalogue]
    check(all(skies) and len({s["asset"] for s in skies}) == LEVELS, f"a sky of its own for each level: {skies}")
    gun_kinds = set()

    for n in range(1, LEVELS + 1):
        level = level_file(n)
        packs = child(level, "Packs")["children"]
        path = component(child(level, "Path"), "SplinePath")
        speed = component(child(level, "Player"), "PathFollower")["followSpeed"]
        gun = child(child(level, "Player"), "Character")["override"]["."]["Player"]["gunType"]
        gun_kinds.add(gun)
        calls = [c for t in path["triggers"] for c in t["calls"]]
        slow = [c for c in calls if c["call"] == "SlowMotionShootingRight"]
        check(any(c["call"] == "WinAction" for c in calls), f"level {n}: no win trigger")
        check(n == 1 or slow, f"level {n}: no slow-motion pack")
        first = min(t["position"] for t in path["triggers"]
                    if any(c["call"] in ("StartShooting", "SlowMotionShootingRight") for c in t["calls"]))
        reach = START_CLICK + first * path_length(path["points"]) / speed
        events = [{"t": START_CLICK, "click": "ButtonStart"},
                  {"t": round(reach + HOLD_AFTER, 2), "pointer": "down", "x": TOUCH[0], "y": TOUCH[1]},
                  {"t": round(reach + HOLD_AFTER + 0.1, 2), "pointer": "move", "x": TOUCH[0], "y": TOUCH[1] - AIM_DOWN}]
        trace, objects = run(tmp, f"level{n}", round(reach + 8.0, 2), events, stored={"CurrentLevelCount": n - 1})

        root = f"Start/LevelManagement/Level{n}(Clone)"
        check(any(e["kind"] == "spawn" and e.get("name") == f"Level{n}(Clone)" for e in trace),
              f"level {n} was not spawned")
        starts = [e["name"] for e in trace if e["kind"] == "analytics" and e.get("status") == "start"]
        check(starts == [str(n)], f"level {n}: start events {starts}")
        run_state = fields(objects, root + "/GameManager", "GameManager")
        check(run_state["amountOfEnemies"] == len(packs), f"level {n}: {run_state['amountOfEnemies']} slots")
        goals = run_state["shootingGoals"]
        check([len(g["Enemies"]) for g in goals] == [len(p["children"]) for p in packs],
              f"level {n}: registered packs {goals}")
        check(all(e is not None for g in goals for e in g["Enemies"]), f"level {n}: a slot without its enemy")
        check(run_state["ShootingIndex"] >= 0, f"level {n}: the first pack never started ({run_state['ShootingIndex']})")
        spawned = [e["name"] for e in trace if e["kind"] == "spawn" and e["t"] >= reach - 0.5]
        check(ENEMY_SHOTS & set(spawned), f"level {n}: the enemies never fired")
        check(PLAYER_SHOTS[gun] in spawned, f"level {n}: the player's {gun} never fired")
        centre = any(abs(e["position"][0]) < 0.6 and abs(e["position"][2]) < 0.6 for e in packs[0]["children"])
        if centre:
            check(run_state["_enemyKilled"] >= 1, f"level {n}: no kill at the first pack")
    check(gun_kinds == set(PLAYER_SHOTS), f"gun kinds over the levels: {gun_kinds}")


def ride(tmp):
    for n in range(1, LEVELS + 1):
        level = level_file(n)
        path = component(child(level, "Path"), "SplinePath")
        speed = component(child(level, "Player"), "PathFollower")["followSpeed"]
        win_at = next(t["position"] for t in path["triggers"] if any(c["call"] == "WinAction" for c in t["calls"]))
        path["triggers"] = [t for t in path["triggers"] if any(c["call"] == "WinAction" for c in t["calls"])]
        scene = test_levels.start_scene_with([(f"Ride{n}", level)])
        file = os.path.join(tmp, f"ride{n}.json")
        with open(file, "w") as f:
            json.dump(scene, f)
        win = START_CLICK + win_at * path_length(path["points"]) / speed
        trace, objects = run(tmp, f"ride{n}", round(win + WIN_WAIT + 1.0, 2),
                             [{"t": START_CLICK, "click": "ButtonStart"}], scene=file)
        root = f"Start/LevelManagement/Ride{n}(Clone)"
        state = fields(objects, "Start/UI", "UIManager")["curState"]
        check(state == "Win", f"level {n}: {state} after the ride, not the win screen")
        check(objects[root + "/Player/Character/Helicopter"]["activeInHierarchy"], f"level {n}: no helicopter")


CASES = {"fight": fight, "ride": ride}


def main():
    global RAILSHOT
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: levels_test.py RAILSHOT fight|ride", file=sys.stderr)
        return 2
    RAILSHOT = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix=f"railshot-levels-{sys.argv[2]}-") as tmp:
        try:
            CASES[sys.argv[2]](tmp)
        except Failed as e:
            print(f"FAIL {sys.argv[2]}: {e}")
            return 1
    print(f"ok   {sys.argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
