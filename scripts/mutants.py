#!/usr/bin/env python3
"""Planted-fault run: how many single-point edits the tests catch, per module.

The edits live in scripts/mutants.json, a list per module. Each edit is
applied alone to a scratch clone of the repository (outside it, in a
temporary folder unless --scratch names one), the module's test binaries and
the railshot command are rebuilt, and the module's tests plus the end-to-end
tests run (not those labelled display). An edit is caught when any of them
fails twice in a row (a timeout counts);
an edit that does not build is reported apart and not counted. The clone is
of the committed HEAD: commit the tests you want measured first. A scratch
folder from an earlier run is moved to the new HEAD and its build reused.

    scripts/mutants.py                      # every module
    scripts/mutants.py game/pooling engine/core -j4
    scripts/mutants.py --list               # the edits, without running them
    scripts/mutants.py game/core --only 3,5  # some edits of one module

Runs on demand only; it takes long (one rebuild and test run per edit).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EDITS = os.path.join(ROOT, "scripts", "mutants.json")
RELEASE_ARGS = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DRAILSHOT_WERROR=ON", "-DRAILSHOT_SANITIZE=OFF"]


def load_edits():
    with open(EDITS, encoding="utf-8") as f:
        return json.load(f)


def run(cmd, cwd, log, timeout=None, env=None):
    with open(log, "a", encoding="utf-8") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        try:
            return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout,
                                  env=env).returncode
        except subprocess.TimeoutExpired:
            out.write("timed out\n")
            return -1


def ctest_prefix():
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        return ["xvfb-run", "-a", "-s", "-screen 0 540x960x24 -noreset"]
    return []


class Runner:
    def __init__(self, scratch, jobs, log):
        self.src = os.path.join(scratch, "src")
        # The build folder sits where build/release sits in a working clone,
        # so ccache finds the objects that clone compiled.
        self.build = os.path.join(self.src, "build", "release")
        self.jobs = jobs
        self.log = log

    def prepare(self):
        if not os.path.isdir(self.src):
            subprocess.run(["git", "clone", "-q", ROOT, self.src], check=True)
        else:
            # A clone from an earlier run: to this run's commit, its build kept.
            subprocess.run(["git", "-C", self.src, "fetch", "-q", ROOT, "HEAD"], check=True)
            subprocess.run(["git", "-C", self.src, "checkout", "-q", "--force", "FETCH_HEAD"], check=True)
        gen = ["-G", "Ninja"] if shutil.which("ninja") and not os.path.exists(
            os.path.join(self.build, "CMakeCache.txt")) else []
        if run(["cmake", "-S", self.src, "-B", self.build] + gen + RELEASE_ARGS, self.src, self.log) != 0:
            sys.exit("mutants: configuring the scratch build failed (see %s)" % self.log)

    def build_targets(self, targets):
        return run(["cmake", "--build", self.build, "-j", str(self.jobs), "--target"] + targets, self.src,
                   self.log) == 0

    def tests_pass(self, regex):
        # A test that fails once and passes when run again is taken as
        # passing: only a failure that repeats counts as catching an edit.
        # The display tests (windows, the mouse under X, recorded sound) are
        # left out: they share one screen and follow the wall clock.
        cmd = ctest_prefix() + ["ctest", "--test-dir", self.build, "-j", str(self.jobs), "--timeout", "60",
                                "--repeat", "until-pass:2", "-LE", "display", "-R", regex]
        return run(cmd, self.src, self.log, timeout=1800) == 0


def module_regex(plan, module):
    return "^(%s)\\.shuffled\\.1$" % "|".join(plan["modules"][module]["tests"])


def apply_edit(src, edit):
    path = os.path.join(src, edit["file"])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    count = text.count(edit["from"])
    nth = edit.get("nth")
    if count == 0 or (nth is None and count != 1) or (nth is not None and nth > count):
        return None
    at = -1
    for _ in range(nth or 1):
        at = text.index(edit["from"], at + 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:at] + edit["to"] + text[at + len(edit["from"]):])
    return text


def main():
    plan = load_edits()
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("modules", nargs="*", help="modules to run (default: all of " + ", ".join(plan["modules"]) + ")")
    p.add_argument("-j", "--jobs", type=int, default=4)
    p.add_argument("--scratch", help="scratch folder (kept; reused when it holds a clone)")
    p.add_argument("--only", help="comma-separated edits: 1-based numbers with one module, or MODULE#N")
    p.add_argument("--list", action="store_true", help="print the edits and stop")
    args = p.parse_args()
    modules = args.modules or list(plan["modules"])
    for m in modules:
        if m not in plan["modules"]:
            sys.exit("mutants: no module %s in %s" % (m, EDITS))
    only = None  # module -> edit numbers
    if args.only:
        only = {}
        for item in args.only.split(","):
            module, _, number = item.rpartition("#")
            if not module:
                if len(modules) != 1:
                    sys.exit("mutants: a bare edit number in --only needs exactly one module")
                module = modules[0]
            only.setdefault(module, set()).add(int(number))
        if not args.modules:
            modules = [m for m in modules if m in only]

    if args.list:
        for m in modules:
            for i, e in enumerate(plan["modules"][m]["edits"], 1):
                print("%s #%d %s: %s" % (m, i, e["file"], e["why"]))
        return 0

    try:
        os.nice(10)
    except OSError:
        pass
    scratch = args.scratch or tempfile.mkdtemp(prefix="railshot-mutants-")
    os.makedirs(scratch, exist_ok=True)
    log = os.path.join(scratch, "mutants.log")
    print("mutants: scratch %s, log %s" % (scratch, log), flush=True)
    r = Runner(scratch, args.jobs, log)
    r.prepare()

    targets = sorted({t for m in modules for t in plan["modules"][m]["tests"]} | {"railshot"})
    if not r.build_targets(targets):
        sys.exit("mutants: the unchanged clone does not build (see %s)" % log)
    everything = "^(%s)\\.shuffled\\.1$|%s" % (
        "|".join(sorted({t for m in modules for t in plan["modules"][m]["tests"]})), plan["e2e"])
    if not r.tests_pass(everything):
        sys.exit("mutants: the unchanged clone fails its tests (see %s)" % log)

    table = []
    for m in modules:
        caught, missed, broken, stale = 0, [], [], []
        mod_targets = plan["modules"][m]["tests"] + ["railshot"]
        for i, edit in enumerate(plan["modules"][m]["edits"], 1):
            if only is not None and i not in only.get(m, ()):
                continue
            name = "%s #%d (%s: %s)" % (m, i, edit["file"], edit["why"])
            start = time.time()
            original = apply_edit(r.src, edit)
            if original is None:
                stale.append(name)
                print("STALE   " + name, flush=True)
                continue
            path = os.path.join(r.src, edit["file"])
            try:
                if not r.build_targets(mod_targets):
                    broken.append(name)
                    verdict = "NOBUILD"
                # The module's own tests first; the end-to-end tests only
                # when those pass.
                elif r.tests_pass(module_regex(plan, m)) and r.tests_pass(plan["e2e"]):
                    missed.append(name)
                    verdict = "MISSED"
                else:
                    caught += 1
                    verdict = "caught"
            finally:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(original)
            print("%-7s %s  %.0fs" % (verdict, name, time.time() - start), flush=True)
        table.append((m, caught, missed, broken, stale))
    # Put the clone back as it was built, so a later run starts from it.
    r.build_targets(targets)

    print("\n| module | caught | missed | % caught | not built | stale |")
    print("|---|---|---|---|---|---|")
    for m, caught, missed, broken, stale in table:
        total = caught + len(missed)
        pct = "%.0f" % (100.0 * caught / total) if total else "-"
        print("| %s | %d | %d | %s | %d | %d |" % (m, caught, len(missed), pct, len(broken), len(stale)))
    for m, caught, missed, broken, stale in table:
        for n in missed:
            print("missed: " + n)
        for n in broken:
            print("not built: " + n)
        for n in stale:
            print("stale (text not found): " + n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
