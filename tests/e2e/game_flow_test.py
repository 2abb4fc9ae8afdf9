#!/usr/bin/env python3
"""Headless run of the start scene from a fresh data folder.

The menu reads "Level 1"; clicking ButtonStart reports analytics start "1"
and lets the ride go; the first level's win trigger shows the win screen 4 s
of game time later; ButtonNext reports complete "1", stores
CurrentLevelCount 1 and spawns the second level. The trace shows each step.

usage: game_flow_test.py RAILSHOT
"""
import json
import os
import subprocess
import sys
import tempfile


def find_label(dump, path):
    for obj in dump.get("objects", []):
        if obj.get("path") == path:
            for comp in obj.get("components", []):
                if comp.get("type") == "Text":
                    return comp.get("fields", comp).get("text")
    return None


def main():
    railshot = sys.argv[1]
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)

    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        script = os.path.join(tmp, "input.json")
        trace_file = os.path.join(tmp, "trace.jsonl")
        menu_dump = os.path.join(tmp, "menu.json")
        # Level TestWin: 40 units at 20 per second, win trigger half way: the
        # trigger fires about 1 s after the start click, the win screen 4 s
        # of game time later.
        with open(script, "w") as f:
            json.dump({"events": [{"t": 0.5, "click": "ButtonStart"}, {"t": 7.5, "click": "ButtonNext"}]}, f)

        # The menu before any click.
        subprocess.run([railshot, "--headless", "--data-dir", data, "--seconds", "0.3", "--dump", menu_dump],
                       check=True, timeout=120)
        with open(menu_dump) as f:
            check(find_label(json.load(f), "Start/UI/Menu/Header") == "Level 1", "menu header reads Level 1")

        data2 = os.path.join(tmp, "data2")
        subprocess.run([railshot, "--headless", "--data-dir", data2, "--seconds", "9", "--input", script,
                        "--trace", trace_file], check=True, timeout=300)
        with open(trace_file) as f:
            trace = [json.loads(line) for line in f if line.strip()]

        def first(pred):
            return next((e for e in trace if pred(e)), None)

        scene = first(lambda e: e["kind"] == "scene")
        check(scene is not None and scene.get("name") == "start", "start scene loaded")
        level1 = first(lambda e: e["kind"] == "spawn" and e.get("name") == "TestWin(Clone)")
        check(level1 is not None, "first level spawned")
        start = first(lambda e: e["kind"] == "analytics" and e.get("status") == "start")
        check(start is not None and start.get("name") == "1", "analytics start 1")
        win_log = first(lambda e: e["kind"] == "log" and e.get("text") == "DataGameMain Initialized")
        check(win_log is not None, "tuning asset initialised")
        complete = first(lambda e: e["kind"] == "analytics" and e.get("status") == "complete")
        check(complete is not None and complete.get("name") == "1", "analytics complete 1")
        count = first(lambda e: e["kind"] == "prefs" and e.get("key") == "CurrentLevelCount")
        check(count is not None and count.get("value") == 1, "CurrentLevelCount stored as 1")
        level2 = first(lambda e: e["kind"] == "spawn" and e.get("name") == "TestPack(Clone)")
        check(level2 is not None, "next level spawned")
        if start and complete and level2 and count:
            check(start["t"] < complete["t"] <= count["t"] <= level2["t"], "steps in order")
            # The win screen opens 4 s of game time after the win trigger,
            # about 1 s after the start: the next click at 7.5 s finds it.
            check(complete["t"] > start["t"] + 5.0, "win screen shown after the 4 s wait")
        errors = [e["text"] for e in trace if e["kind"] == "log" and e.get("level") == "error"]
        check(not errors, "no error lines: %s" % errors[:3])

    if failures:
        print("game flow e2e failed:\n  " + "\n  ".join(failures))
        return 1
    print("game flow e2e passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
