#!/usr/bin/env python3
# tests/e2e/run_e2e.py
# End-to-end tests of the railshot command: each case runs the built binary
# with arguments, scripts and fixture scenes and checks its exit status,
# messages, trace, dump and stored settings.
#
#   run_e2e.py RAILSHOT CASE     (ctest runs one case per test)
#   run_e2e.py RAILSHOT all
#
# RAILSHOT_CONTENT_DIR names the bundled content and RAILSHOT_FIXTURES the
# tests/fixtures folder; every run uses its own temporary data folder.
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

RAILSHOT = ""
FIXTURES = os.environ.get("RAILSHOT_FIXTURES", os.path.join(os.path.dirname(__file__), "..", "fixtures"))
E2E = os.path.join(FIXTURES, "e2e")


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def run(args, timeout=120):
    p = subprocess.run([RAILSHOT] + args, capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def read_trace(path):
    lines = []
    with open(path) as f:
        for n, raw in enumerate(f, 1):
            try:
                lines.append(json.loads(raw))
            except json.JSONDecodeError as e:
                raise Failed(f"trace line {n} is not JSON ({e}): {raw!r}")
    return lines


def objects_by_path(dump):
    return {o["path"]: o for o in dump["objects"]}


def component(obj, type_name):
    for c in obj["components"]:
        if c["type"] == type_name:
            return c
    raise Failed(f"{obj['path']} has no {type_name}: {obj['components']}")


def demo_run(tmp):
    """The demo scene runs 2 s headless: trace with scene, spawn, log, prefs; dump with field values."""
    trace, dump, data = f"{tmp}/t.jsonl", f"{tmp}/d.json", f"{tmp}/data"
    code, out, err = run(["--headless", "--strict", "--scene", "demo", "--seconds", "2", "--trace", trace, "--dump",
                          dump, "--data-dir", data])
    check(code == 0, f"exit {code}: {err}")
    lines = read_trace(trace)
    for line in lines:
        check(list(line)[:4] == ["frame", "t", "rt", "kind"], f"frame, t, rt, kind come first: {line}")
        check(isinstance(line["frame"], int) and isinstance(line["t"], float) and isinstance(line["rt"], float),
              f"frame and times: {line}")
    kinds = [l["kind"] for l in lines]
    check(lines[0] == {"frame": 0, "t": 0.0, "rt": 0.0, "kind": "scene", "name": "demo"}, f"first line {lines[0]}")
    for kind in ("scene", "spawn", "log", "prefs", "destroy"):
        check(kind in kinds, f"no {kind} line in {kinds}")
    spawn = next(l for l in lines if l["kind"] == "spawn")
    check(spawn["name"] == "Coin(Clone)" and spawn["path"] == "Demo/Spawner/Coin(Clone)", f"spawn {spawn}")
    check(spawn["frame"] == 30, f"first spawn after 0.5 s at 60 frames a second: {spawn}")
    check({"kind": "prefs", "key": "DemoRuns", "value": 1}.items() <= next(l for l in lines if l["kind"] == "prefs").items(),
          "prefs line")
    logs = [l for l in lines if l["kind"] == "log"]
    check(any(l["level"] == "info" and l["text"].startswith("DemoSpawner: spawned Coin(Clone) #1 at (") for l in logs),
          f"log lines {logs}")
    check(lines[-1]["frame"] <= 120, "no frame after the 120th")

    d = json.load(open(dump))
    check(d["scene"] == "demo" and d["frame"] == 120, f"dump header {d['scene']} {d['frame']}")
    objs = objects_by_path(d)
    spinner = objs["Demo/Spinner"]
    check(spinner["active"] is True and spinner["tag"] == "Untagged" and spinner["layer"] == 0, f"spinner {spinner}")
    check([round(v, 4) for v in spinner["position"]] == [0, 1, 5], f"spinner position {spinner['position']}")
    check(component(spinner, "DemoSpinner")["fields"] == {"speed": 90.0, "axis": [0.0, 1.0, 0.0], "target": None},
          f"spinner fields {spinner['components']}")
    spawner = component(objs["Demo/Spawner"], "DemoSpawner")["fields"]
    check(spawner["prefab"] == {"template": "demo/Coin"} and spawner["tuning"] == {"asset": "DemoTuning"}, f"{spawner}")
    check(spawner["spawned"] == 4, f"4 spawns in 2 s: {spawner}")
    placed = component(objs["Demo/PlacedCoin"], "DemoSpinner")["fields"]
    check(placed["speed"] == 45 and placed["target"] == {"ref": "Demo/PlacedCoin/Visual"}, f"override {placed}")
    check(objs["Demo/PlacedCoin/Visual"]["scale"] == [2, 2, 2], "child override")
    # Spawned copies refer to their own child.
    copies = [o for p, o in objs.items() if p == "Demo/Spawner/Coin(Clone)"]
    check(copies and component(copies[0], "DemoSpinner")["fields"]["target"] == {"ref": "Demo/Spawner/Coin(Clone)/Visual"},
          "copies refer to their own child")

    # --frames 0: the scene as loaded.
    code, _, err = run(["--headless", "--scene", "demo", "--frames", "0", "--dump", dump, "--data-dir", data])
    check(code == 0, f"--frames 0: exit {code}: {err}")
    check(json.load(open(dump))["frame"] == 0, "--frames 0 dump")


def determinism(tmp):
    """Same seed, input script and frame time: the same trace, byte for byte; another seed: another trace."""
    def trace_of(seed, name):
        path = f"{tmp}/{name}.jsonl"
        code, _, err = run(["--headless", "--scene", "demo", "--seed", str(seed), "--fixed-dt", "0.02", "--seconds", "3",
                            "--input", f"{E2E}/input.json", "--trace", path, "--data-dir", f"{tmp}/{name}"])
        check(code == 0, f"exit {code}: {err}")
        return open(path).read()

    a, b, c = trace_of(7, "a"), trace_of(7, "b"), trace_of(8, "c")
    check(a == b, "two runs with the same seed, script and frame time differ")
    check(a != c, "a different seed gives the same trace")
    texts = [l["text"] for l in map(json.loads, a.splitlines()) if l["kind"] == "log"]
    for expected in ["DemoInputEcho: pointer 0 down at (270, 480)", "DemoInputEcho: pointer 0 up at (300, 500)",
                     "DemoInputEcho: key W down", "DemoInputEcho: key W up", "DemoInputEcho: key Space down",
                     "DemoInputEcho: key Space up", "DemoInputEcho: pointer 1 down at (10, 20)"]:
        check(expected in texts, f"missing '{expected}' in {texts}")
    down = next(l for l in map(json.loads, a.splitlines()) if l.get("text") == "DemoInputEcho: key W down")
    check(down["frame"] == 50, f"a key at t=1.0 lands in frame 50 of 0.02 s: {down}")


def list_components(tmp):
    """--list-components prints valid JSON with every registered type's fields and defaults."""
    code, out, err = run(["--list-components"])
    check(code == 0, f"exit {code}: {err}")
    d = json.loads(out)
    check(d["format"] == "railshot-components/1", "format")
    spinner = next(t for t in d["components"] if t["name"] == "DemoSpinner")
    check(spinner["fields"][0] == {"name": "speed", "type": {"type": "float"}, "default": 90.0}, f"{spinner['fields'][0]}")
    check([f["name"] for f in spinner["fields"]] == ["speed", "axis", "target"], "field order")
    check(any(t["name"] == "DemoTuning" for t in d["assets"]), "assets listed")
    names = [t["name"] for t in d["components"]]
    check(names == sorted(names), "sorted by name")


def bad_arguments(tmp):
    """Bad arguments: a clear message and exit status 2."""
    data = ["--data-dir", f"{tmp}/data"]
    rows = [
        (["--bogus"], "railshot: unknown option '--bogus'"),
        (["--headless", "--frames"], "option '--frames' needs a value"),
        (["--headless", "--frames", "-3"], "bad value '-3' for --frames"),
        (["--headless", "--seconds", "x"], "bad value 'x' for --seconds"),
        (["--headless", "--fixed-dt", "0"], "bad value '0' for --fixed-dt"),
        (["--headless", "--seed", "abc"], "bad value 'abc' for --seed"),
        (["--headless", "--size", "540"], "bad value '540' for --size: expected WIDTHxHEIGHT"),
        (["--headless", "--frames", "2", "--seconds", "1"], "use --frames or --seconds, not both"),
        (["--headless=1"], "option '--headless' takes no value"),
        (["stray"], "railshot: unknown command 'stray'"),
        (["debug"], "railshot: debug needs a command (known: "),
        (["debug", "nope"], "railshot: unknown debug command 'nope' (known: "),
        (["debug", "show", "extra"] + data, "debug show: unexpected argument 'extra'"),
        (["--headless", "--scene", "nowhere", "--frames", "1"] + data, "no scene \"nowhere\": not in content/scenes.json"),
        (["--headless", "--scene", "demo", "--input", f"{tmp}/none.json", "--frames", "1"] + data, "cannot read the input script"),
        (["--headless", "--scene", "demo", "--input", f"{E2E}/bad_input.json", "--frames", "1"] + data,
         "bad_input.json: events[0].pointer: expected \"down\", \"move\" or \"up\", got \"press\""),
        (["--headless", "--scene", "demo", "--trace", f"{tmp}/no/such/dir/t.jsonl", "--frames", "1"] + data,
         "--trace " + f"{tmp}/no/such/dir/t.jsonl: cannot write the file"),
    ]
    for args, message in rows:
        code, out, err = run(args)
        check(code == 2, f"{args}: exit {code} (expected 2): {err}")
        check(message in err, f"{args}: expected '{message}' in: {err}")


def bad_files(tmp):
    """A bad scene file stops the game before the first frame with file, object path and field."""
    rows = [
        ("bad_field.json", "bad_field.json: Bad/Spinner: DemoSpinner.speed: expected a number, got a text \"fast\""),
        ("bad_template.json", "bad_template.json: Bad/children[0]: template: template name \"../scenes/demo\" refused"),
        ("bad_syntax.json", "bad_syntax.json: line 2, column 36: syntax error while parsing object"),
    ]
    for name, message in rows:
        trace = f"{tmp}/{name}.jsonl"
        code, out, err = run(["--headless", "--scene", f"{E2E}/{name}", "--frames", "10", "--trace", trace,
                              "--data-dir", f"{tmp}/data"])
        check(code == 2, f"{name}: exit {code} (expected 2): {err}")
        check(message in err, f"{name}: expected '{message}' in: {err}")
        lines = read_trace(trace)
        check(any(l["kind"] == "log" and l["level"] == "error" and message in l["text"] for l in lines),
              f"{name}: the error is traced: {lines}")
        check(all(l["frame"] == 0 for l in lines), f"{name}: no frame ran")


def own_scene(tmp):
    """--scene takes the path of a scene file, which may use the bundled templates."""
    dump = f"{tmp}/d.json"
    code, _, err = run(["--headless", "--strict", "--scene", f"{E2E}/own_scene.json", "--frames", "3", "--dump", dump,
                        "--data-dir", f"{tmp}/data"])
    check(code == 0, f"exit {code}: {err}")
    d = json.load(open(dump))
    objs = objects_by_path(d)
    check(d["scene"] == "own_scene", f"scene name {d['scene']}")
    big = objs["Own/Big"]
    check(big["scale"] == [3, 3, 3], f"{big['scale']}")
    check(component(big, "DemoSpinner")["fields"]["speed"] == 10, "override")
    check("Own/Big/Visual" in objs, "the template's child")


def prefs_survive_kill(tmp):
    """A stored setting survives kill -9 right after it was written; the trace of the killed run stays in its
    temporary file, never at its path as if whole."""
    data, trace = f"{tmp}/data", f"{tmp}/t.jsonl"
    p = subprocess.Popen([RAILSHOT, "--headless", "--scene", "demo", "--frames", "100000000", "--trace", trace,
                          "--data-dir", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    live = f"{trace}.tmp-{p.pid}"
    try:
        deadline = time.time() + 60
        while time.time() < deadline:
            if os.path.exists(live) and '"kind":"prefs"' in open(live).read():
                break
            time.sleep(0.005)
        else:
            raise Failed("no prefs line in the trace")
        os.kill(p.pid, signal.SIGKILL)
    finally:
        p.wait()
    check(p.returncode == -signal.SIGKILL, f"killed: {p.returncode}")
    check(not os.path.exists(trace) and '"kind":"prefs"' in open(live).read(), f"trace: {os.listdir(tmp)}")
    code, out, err = run(["debug", "show", "--data-dir", data])
    check(code == 0 and json.loads(out) == {"DemoRuns": 1}, f"debug show after kill: {code} {out} {err}")
    code, _, err = run(["--headless", "--scene", "demo", "--frames", "1", "--data-dir", data])
    check(code == 0, f"exit {code}: {err}")
    code, out, _ = run(["debug", "show", "--data-dir", data])
    check(json.loads(out) == {"DemoRuns": 2}, f"second run: {out}")


def corrupt_prefs(tmp):
    """A corrupt settings file is moved aside, reported, and the run starts from defaults."""
    data, trace = f"{tmp}/data", f"{tmp}/t.jsonl"
    os.makedirs(data)
    with open(f"{data}/prefs.json", "w") as f:
        f.write("{\"DemoRuns\": 41")
    code, _, err = run(["--headless", "--scene", "demo", "--frames", "2", "--trace", trace, "--data-dir", data])
    check(code == 0, f"exit {code}: {err}")
    check(open(f"{data}/prefs.json.corrupt-1").read() == "{\"DemoRuns\": 41", "kept aside unchanged")
    errors = [l["text"] for l in read_trace(trace) if l["kind"] == "log" and l["level"] == "error"]
    check(len(errors) == 1 and "is corrupt" in errors[0] and "prefs.json.corrupt-1" in errors[0], f"{errors}")
    code, out, _ = run(["debug", "show", "--data-dir", data])
    check(json.loads(out) == {"DemoRuns": 1}, f"started from defaults: {out}")


def click_nothing(tmp):
    """A click on a control that is not there is an error line and a failed run (exit 1)."""
    trace = f"{tmp}/t.jsonl"
    code, _, err = run(["--headless", "--scene", "demo", "--seconds", "0.5", "--input", f"{E2E}/click_nothing.json",
                        "--trace", trace, "--data-dir", f"{tmp}/data"])
    check(code == 1, f"exit {code} (expected 1): {err}")
    errors = [l for l in read_trace(trace) if l["kind"] == "log" and l["level"] == "error"]
    check(errors and "click \"NoSuchButton\" at 0.1 s: " in errors[0]["text"] and errors[0]["frame"] == 6, f"{errors}")


def debug_show(tmp):
    """debug show prints the stored settings of --data-dir as JSON."""
    data = f"{tmp}/data"
    code, out, err = run(["debug", "show", "--data-dir", data])
    check(code == 0 and json.loads(out) == {}, f"empty: {code} {out} {err}")
    with open(f"{data}/prefs.json", "w") as f:
        f.write('{"CurrentMoney": 30, "CurrentLevelCount": 2}')
    code, out, _ = run(["debug", "show", f"--data-dir={data}"])
    check(json.loads(out) == {"CurrentLevelCount": 2, "CurrentMoney": 30}, out)
    code, out, _ = run(["--help"])
    check(code == 0 and "railshot debug show" in out, "--help lists the commands")


CASES = {f.__name__: f for f in [demo_run, determinism, list_components, bad_arguments, bad_files, own_scene,
                                  prefs_survive_kill, corrupt_prefs, click_nothing, debug_show]}


def main():
    global RAILSHOT
    if len(sys.argv) != 3 or (sys.argv[2] != "all" and sys.argv[2] not in CASES):
        print(f"usage: run_e2e.py RAILSHOT ({'|'.join(CASES)}|all)", file=sys.stderr)
        return 2
    RAILSHOT = os.path.abspath(sys.argv[1])
    names = list(CASES) if sys.argv[2] == "all" else [sys.argv[2]]
    failed = 0
    for name in names:
        with tempfile.TemporaryDirectory(prefix=f"railshot-e2e-{name}-") as tmp:
            try:
                CASES[name](tmp)
                print(f"ok   {name}")
            except Failed as e:
                failed += 1
                print(f"FAIL {name}: {e}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
