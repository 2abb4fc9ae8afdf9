#!/usr/bin/env python3
"""What an edit costs the build: how many game sources a header rebuilds, and
how much CPU one source takes to compile.

  scripts/build-cost.py rebuilds BUILD_DIR HEADER...
      For each header, the game sources (game/**/*.cpp) whose objects depend
      on it, read from the build's dependency records: `ninja -t deps` in a
      Ninja folder, the compiler's .d files in a Makefiles one. The folder
      must have been built once. Exits 1 when a header rebuilds more than
      --max sources.

  scripts/build-cost.py compile BUILD_DIR SOURCE...
      User+system CPU seconds of compiling each source with the command of
      BUILD_DIR's compile_commands.json, with the folder's precompiled header
      and without it (the best of --runs runs each). Use a Debug folder for
      -O0 figures; its precompiled header is built first
      (`cmake --build BUILD_DIR --target rs_pch`). The object goes to a
      temporary file, so the folder's own objects are left alone. The first
      line gives the load average and the cost of an empty source compiled
      the same way (the floor: reading the precompiled header or nothing).

Examples:
  scripts/build-cost.py rebuilds build/release game/enemies/enemy.h --max 7
  scripts/build-cost.py compile build/o0 game/enemies/ripples_destroyer.cpp
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def game_source(path):
    """The repository-relative game source an object was compiled from, or None."""
    rel = os.path.relpath(os.path.abspath(path), ROOT).replace(os.sep, "/")
    return rel if rel.startswith("game/") and rel.endswith(".cpp") else None


def object_sources(build):
    """Maps each object of the build to its source, from compile_commands.json."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    out = {}
    for e in entries:
        args = shlex.split(e["command"]) if "command" in e else e["arguments"]
        if "-o" in args:
            obj = os.path.normpath(os.path.join(e["directory"], args[args.index("-o") + 1]))
            out[obj] = os.path.normpath(os.path.join(e["directory"], e["file"]))
    return out


def dependencies(build):
    """Maps each object (absolute path) to the set of files it was built from."""
    deps = {}
    if os.path.exists(os.path.join(build, "build.ninja")):
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                              text=True).stdout
        current = None
        for line in text.splitlines():
            if line and not line.startswith(" "):
                current = os.path.normpath(os.path.join(build, line.split(":")[0]))
                deps[current] = set()
            elif current and line.strip():
                deps[current].add(os.path.normpath(os.path.join(build, line.strip())))
        return deps
    # Makefiles: one compiler.d next to each object ("obj.o: a.cpp b.h \").
    for folder, _, files in os.walk(build):
        for name in files:
            if not name.endswith(".o.d"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read().replace("\\\n", " ")
            head, _, rest = text.partition(": ")
            obj = os.path.normpath(os.path.join(build, head.strip()))
            deps[obj] = {os.path.normpath(os.path.join(build, p)) for p in rest.split()}
    return deps


def rebuilds(args):
    build = os.path.abspath(args.build)
    sources = object_sources(build)
    deps = dependencies(build)
    if not deps:
        print(f"build-cost: no dependency records in {args.build}: build it once first", file=sys.stderr)
        return 2
    worst = 0
    for header in args.headers:
        target = os.path.normpath(os.path.join(ROOT, header))
        found = sorted({s for obj, files in deps.items() if target in files
                        for s in [game_source(sources.get(obj, ""))] if s})
        worst = max(worst, len(found))
        print(f"{header}: {len(found)} game sources")
        for s in found:
            print(f"  {s}")
    if args.max is not None and worst > args.max:
        print(f"build-cost: a header rebuilds {worst} game sources, more than {args.max}")
        return 1
    return 0


PCH_FLAGS = re.compile(r"^(-Winvalid-pch|-fpch-preprocess)$")


def cpu_of(command, cwd):
    """User+system CPU seconds of one run of command."""
    before = os.times()
    subprocess.run(command, cwd=cwd, check=True)
    after = os.times()
    return (after.children_user - before.children_user) + (after.children_system - before.children_system)


def empty_cost(words, plain, entry, scratch, runs):
    """Prints the load and the CPU of compiling an empty source with the same
    flags, with and without the precompiled header."""
    empty = os.path.join(scratch, "empty.cpp")
    with open(empty, "w", encoding="utf-8") as f:
        f.write("\n")
    costs = []
    for cmd in (words, plain):
        cmd = list(cmd)
        cmd[cmd.index("-c") + 1] = empty
        costs.append(min(cpu_of(cmd, entry["directory"]) for _ in range(runs)))
    load = ", ".join(f"{x:.2f}" for x in os.getloadavg())
    print(f"load average {load}; an empty source: {costs[0]:.2f} s with the precompiled header, "
          f"{costs[1]:.2f} s without")


def compile_cost(args):
    build = os.path.abspath(args.build)
    subprocess.run(["cmake", "--build", build, "--target", "rs_pch"], check=True, capture_output=True)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = {os.path.normpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    status = 0
    with tempfile.TemporaryDirectory() as scratch:
        floor_shown = False
        for source in args.sources:
            entry = entries.get(os.path.normpath(os.path.join(ROOT, source)))
            if not entry:
                print(f"build-cost: {source} is not compiled in {args.build}", file=sys.stderr)
                status = 2
                continue
            words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
            if words and os.path.basename(words[0]) == "ccache":
                words = words[1:]
            words[words.index("-o") + 1] = os.path.join(scratch, "out.o")
            plain, i = [], 0
            while i < len(words):
                if words[i] == "-include" and words[i + 1].endswith("cmake_pch.hxx"):
                    i += 2
                    continue
                if not PCH_FLAGS.match(words[i]):
                    plain.append(words[i])
                i += 1
            if not floor_shown:
                empty_cost(words, plain, entry, scratch, args.runs)
                floor_shown = True
            with_pch = min(cpu_of(words, entry["directory"]) for _ in range(args.runs))
            without = min(cpu_of(plain, entry["directory"]) for _ in range(args.runs))
            lines = sum(1 for _ in open(os.path.join(ROOT, source), encoding="utf-8"))
            print(f"{source} ({lines} lines): {with_pch:.2f} s with the precompiled header, "
                  f"{without:.2f} s without")
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    r = sub.add_parser("rebuilds", help="game sources that depend on each header")
    r.add_argument("build")
    r.add_argument("headers", nargs="+")
    r.add_argument("--max", type=int, help="fail when a header rebuilds more game sources than this")
    c = sub.add_parser("compile", help="CPU seconds of compiling each source")
    c.add_argument("build")
    c.add_argument("sources", nargs="+")
    c.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    return rebuilds(args) if args.what == "rebuilds" else compile_cost(args)


if __name__ == "__main__":
    sys.exit(main())
