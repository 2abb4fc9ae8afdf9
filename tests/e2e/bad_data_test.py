#!/usr/bin/env python3
# tests/e2e/bad_data_test.py
# The railshot command on bad data: every reproducer of the regression
# corpus (tests/fixtures/baddata) and every bad argument gives a sound run
# or a refusal with one short line naming the file; write errors and
# --strict end a run with status 1.
#
#   bad_data_test.py RAILSHOT CASE|all
import json
import os
import shutil
import subprocess
import sys
import tempfile

import run_e2e as e2e
from run_e2e import Failed, check, run

CORPUS = os.path.join(e2e.FIXTURES, "baddata")
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", "")


def refused(args, message, code=2, env=None):
    """Runs, expects `code` and one error line holding `message`."""
    p = subprocess.run([e2e.RAILSHOT] + args, capture_output=True, text=True, timeout=120, env=env)
    errors = [l for l in p.stderr.splitlines() if l.startswith("error:") or l.startswith("railshot:")]
    check(p.returncode == code, f"{args}: exit {p.returncode} (expected {code}): {p.stderr[-2000:]}")
    check(any(message in l for l in errors), f"{args}: expected '{message}' in: {p.stderr[-2000:]}")
    check(all(len(l) <= 400 for l in errors), f"{args}: an error line is long: {max(map(len, errors))} characters")
    return p


def corpus_scenes(tmp):
    """Each bad scene of the corpus is refused with its file and what was wrong; the others run."""
    data = ["--data-dir", f"{tmp}/data"]
    rows = [
        ("scene_number_overflow.json", "scene_number_overflow.json: line 1, column 61: number too big: 1e400"),
        ("scene_max_particles.json", "scene_max_particles.json: L: ParticleSystem.maxParticles: at most 100000 allowed"),
        ("scene_deep_children.json", "scene_deep_children.json: line 1, column 12324: lists and objects nest deeper"),
        ("scene_deep_value.json", "scene_deep_value.json: line 1, column 1080: lists and objects nest deeper"),
        ("scene_long_value.json", "scene_long_value.json: L: active: expected a flag, got a text \"xxx"),
        # Counts that size what the game builds: a bar point per stage, a HUD round per bullet at each reload.
        ("scene_stage_to_win.json", "scene_stage_to_win.json: L: StageController.stageToWin: at most 100 allowed"),
        ("scene_max_bullets.json", "scene_max_bullets.json: L: Gun.maxBullets: at most 100 allowed, got 20000"),
    ]
    for name, message in rows:
        refused(["--headless", "--scene", f"{CORPUS}/{name}", "--frames", "5"] + data, message)
    refused(["--headless", "--scene", "/dev/null", "--frames", "1"] + data, "/dev/null: cannot read (not a regular file)")
    code, _, err = run(["--headless", "--strict", "--scene", f"{CORPUS}/scene_spawned_max.json", "--frames", "5"] + data)
    check(code == 0, f"a spawner counted to the top runs on: exit {code}: {err}")


def deep_objects(tmp):
    """256 levels of objects load; one more is refused naming the file."""
    def chain(depth):
        node = {"name": "o"}
        for _ in range(depth - 1):
            node = {"name": "o", "children": [node]}
        return {"format": "railshot-scene/1", "root": node}
    for depth, code in ((256, 0), (257, 2)):
        path = f"{tmp}/deep{depth}.json"
        with open(path, "w") as f:
            json.dump(chain(depth), f)
        c, _, err = run(["--headless", "--strict", "--scene", path, "--frames", "2", "--data-dir", f"{tmp}/data"])
        check(c == code, f"depth {depth}: exit {c} (expected {code}): {err[-500:]}")
        if code:
            check(f"deep{depth}.json: " in err and "objects nest deeper than 256 levels" in err, err[-500:])


def bad_asset(tmp):
    """A bad resources/DataGameMain.json is a bad file: exit 2 naming it, before any frame."""
    content = f"{tmp}/content"
    shutil.copytree(CONTENT, content)
    with open(f"{content}/resources/DataGameMain.json", "w") as f:
        f.write('{"type": "DataGameMain", "dragSensetivity": 1e400}')
    env = dict(os.environ, RAILSHOT_CONTENT_DIR=content)
    refused(["--headless", "--frames", "5", "--data-dir", f"{tmp}/data"],
            "content/resources/DataGameMain.json: line 1, column 45: number too big: 1e400", env=env)


def overlapping_packs(tmp):
    """A level holding 200 copies of a pack at one place is refused when it loads (its physics bodies would all
    overlap), naming the file, the first body past the limit and the component; the shipped level plays."""
    content = f"{tmp}/content"
    shutil.copytree(CONTENT, content)
    path = f"{content}/templates/levels/Level1.json"
    with open(path) as f:
        level = json.load(f)
    packs = next(c for c in level["root"]["children"] if c["name"] == "Packs")
    first = packs["children"][0]
    packs["children"] += [dict(first, name=f"Copy{i}") for i in range(200)]
    with open(path, "w") as f:
        json.dump(level, f)
    env = dict(os.environ, RAILSHOT_CONTENT_DIR=content)
    p = refused(["--headless", "--autoplay", "--frames", "20", "--data-dir", f"{tmp}/data"],
                "content/templates/levels/Level1.json: Level1/Packs/Copy", env=env)
    check(": Rigidbody: more than 300 Rigidbody components in one file" in p.stderr, p.stderr[-1500:])
    code, _, err = run(["--headless", "--autoplay", "--strict", "--frames", "20", "--data-dir", f"{tmp}/data2"])
    check(code == 0, f"the shipped level 1: exit {code}: {err[-800:]}")


def bad_arguments(tmp):
    """Numbers one way, limits on sizes and counts, input files that are regular and small."""
    data = ["--data-dir", f"{tmp}/data"]
    big = f"{tmp}/big.json"
    with open(big, "w") as f:
        f.write(" " * (17 << 20))
    rows = [
        (["--help=1"], "option '--help' takes no value"),
        (["--headless", "--frames", "1", "--trace", f"{tmp}/no/{'a' * 3000}/t.jsonl"] + data, " characters left out)..."),
        (["--headless", "--frames", " 5"], "bad value ' 5' for --frames"),
        (["--headless", "--frames", "5 "], "bad value '5 ' for --frames"),
        (["--headless", "--fixed-dt", " 0.5"], "bad value ' 0.5' for --fixed-dt"),
        (["--headless", "--size", "16384x16384"], "bad value '16384x16384' for --size"),
        (["--headless", "--seconds", "1e308", "--fixed-dt", "1"], "bad value for --seconds"),
        (["--headless", "--frames", "1" * 30], "bad value '111111111111111111111111111111' for --frames"),
        (["--headless", "--frames", "x" * 100000], "bad value 'xxxx"),
        (["--headless", "--frames", "1", "--input", "/dev/zero"] + data, "/dev/zero: cannot read the input script (not a regular file)"),
        (["--headless", "--frames", "1", "--input", tmp] + data, "cannot read the input script (it is a folder)"),
        (["--headless", "--frames", "1", "--input", big] + data, "big.json: cannot read the input script (17825792 bytes; the most is"),
        (["--headless", "--frames", "1", "--input", f"{CORPUS}/input_number_overflow.json"] + data,
         "input_number_overflow.json: line 1, column 17: number too big: 1e400"),
        (["--headless", "--frames", "1", "--dump", f"{tmp}/no/d.json"] + data, "--dump " + f"{tmp}/no/d.json: cannot write"),
        (["--headless", "--frames", "1", "--dump", tmp] + data, "cannot write the file (it is a folder)"),
        (["--headless", "--frames", "1", "--screenshot", f"{tmp}/no/s.png"] + data, "--screenshot " + f"{tmp}/no/s.png: cannot"),
    ]
    for args, message in rows:
        p = refused(args, message)
        check("Initialized" not in p.stdout + p.stderr, f"{args}: refused before the game started")


def write_errors(tmp):
    """A trace, dump, screenshot, rendered sound or stored setting that cannot be written fails with status 1."""
    data = ["--data-dir", f"{tmp}/data"]
    refused(["--headless", "--frames", "3", "--trace", "/dev/full"] + data,
            "--trace /dev/full: cannot write the file (No space left on device)", code=1)
    refused(["--headless", "--frames", "3", "--dump", "/dev/full"] + data,
            "--dump /dev/full: cannot write the file (No space left on device)", code=1)
    refused(["sound", "render", "pistol_shot", "/dev/full"], "cannot write /dev/full (No space left on device)", code=1)
    # A regular trace file on a disk that fills (a file size limit stands in for it): the run fails naming it, and
    # neither a short trace nor its temporary file is left.
    import resource
    import signal

    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails instead of ending the process
    trace = f"{tmp}/full/t.jsonl"
    os.makedirs(f"{tmp}/full")
    p = subprocess.run([e2e.RAILSHOT, "--headless", "--scene", "demo", "--frames", "600", "--trace", trace] + data,
                       capture_output=True, text=True, timeout=120, preexec_fn=small_files)
    check(p.returncode == 1 and f"--trace {trace}: cannot write the file (File too large)" in p.stderr,
          f"exit {p.returncode}: {p.stderr[-800:]}")
    check(os.listdir(f"{tmp}/full") == [], f"left: {os.listdir(f'{tmp}/full')}")
    refused(["--headless", "--frames", "3", "--screenshot", "/dev/full"] + data,
            "the screenshot could not be written to /dev/full (No space left on device)", code=1)
    # Settings that cannot be stored: the command fails; a run plays on, says so once and ends with status 1.
    for args in (["sound", "off"], ["debug", "set-level-data", "3"]):
        p = refused(args + ["--data-dir", "/proc"], "the stored settings could not be written", code=1)
        check(p.stderr.count("cannot store settings in '/proc/prefs.json'") == 1, f"{args}: {p.stderr}")
    p = refused(["--headless", "--frames", "30", "--data-dir", "/proc"],
                "the run's progress could not be stored in '/proc/prefs.json'", code=1)
    check(p.stderr.count("cannot store settings") == 1, f"said once: {p.stderr[-2000:]}")


def interrupted(tmp):
    """Ctrl-C or a kill ends a run after its frame, and the command by that signal (status 128 + n in a shell)."""
    import signal
    import time
    for sig in (signal.SIGINT, signal.SIGTERM):
        trace = f"{tmp}/t{int(sig)}.jsonl"
        p = subprocess.Popen([e2e.RAILSHOT, "--headless", "--scene", "demo", "--frames", "100000000", "--trace", trace,
                              "--data-dir", f"{tmp}/data"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        live = f"{trace}.tmp-{p.pid}"  # the trace is written there until the run ends
        deadline = time.time() + 60
        while time.time() < deadline and not (os.path.exists(live) and '"kind":"prefs"' in open(live).read()):
            time.sleep(0.005)
        p.send_signal(sig)
        _, err = p.communicate(timeout=60)
        check(p.returncode == -sig, f"{sig.name}: exit {p.returncode}: {err[-800:]}")
        check(os.path.exists(trace) and not os.path.exists(live), f"{sig.name}: the trace is whole at its path")
    code, out, err = run(["debug", "show", "--data-dir", f"{tmp}/data"])
    check(code == 0 and json.loads(out).get("DemoRuns") == 2, f"both runs stored their settings: {out} {err}")


def long_lines(tmp):
    """No line any command prints is longer than 400 characters, whatever argument, path, file or name it is given;
    only the JSON documents a command prints as its result (debug show, --list-components, check-sightlines --json)
    are whole."""
    import test_levels
    huge = "x" * 100000
    deep = f"{tmp}/" + "/".join(["d" * 200] * 25)  # past the longest path the system takes
    data = ["--data-dir", f"{tmp}/data"]
    # A level whose scenery box, 5000 characters named, covers an enemy; a catalogue of one level named so.
    with open(os.path.join(CONTENT, "templates", "levels", "Level1.json")) as f:
        level = json.load(f)
    scenery = next(c for c in level["root"]["children"] if c["name"] == "Scenery")
    scenery["children"].append({"name": "B" * 5000, "position": [0, 1, 31.102],
                                "components": [{"type": "MeshRenderer", "mesh": "Cube"}], "scale": [3, 3, 3]})
    level_file = f"{tmp}/level.json"
    with open(level_file, "w") as f:
        json.dump(level, f)
    scene = test_levels.start_scene_with([("N" * 3000, {"name": "Bare"})])
    scene_file = f"{tmp}/start.json"
    with open(scene_file, "w") as f:
        json.dump(scene, f)
    rows = [  # (arguments, exit status, stdout is a JSON document)
        ([huge], 2, False),
        (["--" + huge], 2, False),
        (["--help=" + huge], 2, False),
        (["--help"], 0, False),
        (["--headless", "--frames", "1", "--scene", huge] + data, 2, False),
        (["--headless", "--frames", "1", "--data-dir", deep], 2, False),
        (["--headless", "--frames", "1", "--input", huge] + data, 2, False),
        (["--headless", "--frames", "1", "--trace", deep + "/t.jsonl"] + data, 2, False),
        (["--headless", "--frames", "1", "--dump", deep + "/d.json"] + data, 2, False),
        (["--headless", "--frames", "1", "--screenshot", deep + "/s.png"] + data, 2, False),
        (["--headless", "--frames", "1", "--size", huge] + data, 2, False),
        (["--list-components", huge], 2, False),
        (["sound", huge], 2, False),
        (["sound", "on", huge] + data, 2, False),
        (["sound", "render", huge, f"{tmp}/s.wav"], 2, False),
        (["sound", "render", "pistol_shot", deep + "/s.wav"], 1, False),
        (["debug", huge], 2, False),
        (["debug", "set-level-data", huge] + data, 2, False),
        (["debug", "show", huge] + data, 2, False),
        (["check-levels", huge] + data, 2, False),
        (["check-levels", "--scene", huge] + data, 2, False),
        (["check-levels", "--scene", scene_file] + data, 1, False),
        (["view", huge], 2, False),
        (["view", "1", huge], 2, False),
        (["check-sightlines", huge], 2, False),
        (["check-sightlines", level_file], 1, False),
        (["check-sightlines", "--json", level_file], 1, True),
    ]
    for args, code, json_out in rows:
        shown = [a[:40] for a in args]
        p = subprocess.run([e2e.RAILSHOT] + args, capture_output=True, text=True, timeout=600)
        check(p.returncode == code, f"{shown}: exit {p.returncode} (expected {code}): {p.stderr[-600:]}")
        lines = p.stderr.splitlines() + ([] if json_out else p.stdout.splitlines())
        check(lines or (json_out and p.stdout), f"{shown}: printed nothing")
        longest = max(lines + [""], key=len)
        check(len(longest) <= 400, f"{shown}: a line of {len(longest)} characters: {longest[:200]}...")
    # What the level check said names the box, cut in its middle.
    p = subprocess.run([e2e.RAILSHOT, "check-sightlines", level_file], capture_output=True, text=True, timeout=600)
    check("characters left out)...BBBB" in p.stdout, p.stdout[-600:])


def strict(tmp):
    """--strict ends a headless run at the first error line with status 1; without it the run goes on."""
    data = ["--data-dir", f"{tmp}/data"]
    code, _, err = run(["--headless", "--scene", "demo", "--frames", "20", "--input", f"{e2e.E2E}/click_nothing.json",
                        "--strict"] + data)
    check(code == 1 and "--strict: the run logged an error line" in err, f"exit {code}: {err[-800:]}")
    code, _, err = run(["--headless", "--scene", "demo", "--frames", "20", "--strict"] + data)
    check(code == 0, f"a clean run is clean under --strict: exit {code}: {err[-800:]}")


def stored_settings(tmp):
    """A stored 1e400 is moved aside for a run and for debug show; stale temporary files go, the live file stays."""
    for args in (["debug", "show"], ["--headless", "--frames", "1"]):
        data = f"{tmp}/data-{args[0]}"
        os.makedirs(data)
        shutil.copy(f"{CORPUS}/prefs_money_overflow.json", f"{data}/prefs.json")
        p = refused(args + ["--data-dir", data], "number too big: 1e400", code=0)
        check(os.path.exists(f"{data}/prefs.json.corrupt-1"), f"{args}: moved aside")
    data = f"{tmp}/data-tmp"
    os.makedirs(data)
    gone = subprocess.Popen(["true"])
    gone.wait()
    with open(f"{data}/prefs.json", "w") as f:
        f.write('{"DemoRuns": 4}')
    with open(f"{data}/prefs.json.tmp-{gone.pid}", "w") as f:
        f.write('{"DemoRuns": 1}')
    code, out, err = run(["debug", "show", "--data-dir", data])
    check(code == 0 and json.loads(out) == {"DemoRuns": 4}, f"{code} {out} {err}")
    check(sorted(os.listdir(data)) == ["prefs.json"], f"left: {os.listdir(data)}")


CASES = {f.__name__: f for f in [corpus_scenes, deep_objects, bad_asset, overlapping_packs, bad_arguments, write_errors,
                                  interrupted, long_lines, strict, stored_settings]}


def main():
    if len(sys.argv) != 3 or (sys.argv[2] != "all" and sys.argv[2] not in CASES):
        print(f"usage: bad_data_test.py RAILSHOT ({'|'.join(CASES)}|all)", file=sys.stderr)
        return 2
    e2e.RAILSHOT = os.path.abspath(sys.argv[1])
    names = list(CASES) if sys.argv[2] == "all" else [sys.argv[2]]
    failed = 0
    for name in names:
        with tempfile.TemporaryDirectory(prefix=f"railshot-baddata-{name}-") as tmp:
            try:
                CASES[name](tmp)
                print(f"ok   {name}")
            except Failed as err:
                failed += 1
                print(f"FAIL {name}: {err}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
