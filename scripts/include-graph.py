#!/usr/bin/env python3
"""The include graph of game/, read from its #include lines.

A unit is a header with its source (game/enemies/enemy.h and .cpp are the
unit game/enemies/enemy); an arrow A -> B means a file of A includes a header
of B. The game stands in three storeys:

  floor   the few core files every subsystem may use: the singleton lookup,
          the event hub, the tuning asset, the HUD holder, the level-run
          interface, and the praise type the hub carries (FLOOR below);
  rooms   player, enemies, projectiles, feedback, pooling, progressbars,
          services;
  top     the rest of game/core: the run controller, the catalogue, the
          screens, the debug commands.

An arrow may stay on its storey or go down, never up, and no units may
include each other round a circle. The script prints the arrows between
folders (the floor as core/floor), then every upward arrow and every circle
with the include lines that close it, and exits 1 on either.

The game's libraries (rs_module, target_sources and target_link_libraries in
game/*/CMakeLists.txt) are checked too: the game libraries one links must
not lead round a circle back to it, and a unit whose source is in one
library may include a unit whose source is in another only when the first
links the second (directly or through the libraries it links). Units of
headers alone belong to no library and are not checked there.

  scripts/include-graph.py            the folder graph and the check
  scripts/include-graph.py --units    every unit's arrows as well
  scripts/include-graph.py --libraries  the game libraries' links as well
  scripts/include-graph.py --dot      the folder graph for graphviz
"""

import argparse
import os
import re
import sys
from collections import defaultdict

FLOOR = {
    "game/core/singleton",
    "game/core/observer",
    "game/core/data_game_main",
    "game/core/canvas",
    "game/core/level_run",
    "game/feedback/stimul_type",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(game/[^"]+)"')


CMAKE_CALL = re.compile(r"\b(rs_module|target_sources|target_link_libraries)\s*\(([^)]*)\)")
CMAKE_KEYWORDS = {"SOURCES", "DEPS", "PRIVATE_DEPS", "PUBLIC", "PRIVATE", "INTERFACE"}


def read_libraries(root):
    """The game's libraries: which library each unit's source is compiled in,
    and the game libraries each one links."""
    library_of = {}  # unit -> library
    links = defaultdict(set)  # library -> game libraries it links
    game = os.path.join(root, "game")
    for folder in sorted(os.listdir(game)):
        path = os.path.join(game, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = "\n".join(line.split("#", 1)[0] for line in f)
        for m in CMAKE_CALL.finditer(text):
            call, words = m.group(1), m.group(2).split()
            if not words:
                continue
            library = "rs_" + words[0] if call == "rs_module" else words[0]
            links[library]  # a library that links no game library is still one
            section = "SOURCES" if call == "target_sources" else "DEPS"
            for word in words[1:]:
                if word in CMAKE_KEYWORDS:
                    if call == "rs_module":
                        section = "SOURCES" if word == "SOURCES" else "DEPS"
                    continue
                if section == "SOURCES" and word.endswith(".cpp"):
                    library_of[f"game/{folder}/{os.path.splitext(word)[0]}"] = library
                elif section == "DEPS" and word.startswith("rs_game_"):
                    links[library].add(word)
    return library_of, links


def reach(links, library):
    """Every library `library` links, directly or through the ones it links."""
    seen, todo = set(), [library]
    while todo:
        for b in links.get(todo.pop(), ()):
            if b not in seen:
                seen.add(b)
                todo.append(b)
    return seen


def check_libraries(root, arrows, sources, show):
    """Prints the library problems (and with show, the links); returns their count."""
    library_of, links = read_libraries(root)
    if show:
        print("libraries:")
        for a in sorted(links):
            print(f"  {a} -> {', '.join(sorted(links[a])) or '(no game library)'}")
    bad = 0
    for group in circles(set(links), links):
        bad += 1
        print(f"library circle: {' <-> '.join(group)}")
        for a in group:
            print(f"  {a} links {', '.join(sorted(links[a] & set(group)))}")
    reached = {lib: reach(links, lib) for lib in links}
    for a in sorted(arrows):
        la = library_of.get(a)
        for b in sorted(arrows[a]):
            lb = library_of.get(b)
            if la and lb and la != lb and lb not in reached.get(la, ()):
                bad += 1
                print(f"unlinked: {a} ({la}) includes {b} ({lb}) but {la} does not link {lb} "
                      f"({', '.join(sources[(a, b)])})")
    print(f"library graph: {len(links)} game libraries, "
          + (f"{bad} problem(s)" if bad else "no circle, every include across libraries follows a link"))
    return bad


def storey(unit):
    if unit in FLOOR:
        return 0
    return 2 if unit.startswith("game/core/") else 1


def room(unit):
    """The folder a unit is drawn in: core/floor for the floor."""
    if unit in FLOOR:
        return "core/floor"
    return unit.split("/")[1]


def read_graph(root):
    arrows = defaultdict(set)  # unit -> units it includes
    sources = defaultdict(list)  # (from unit, to unit) -> "file:line"
    units = set()
    for folder, _, files in os.walk(os.path.join(root, "game")):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            unit = os.path.splitext(rel)[0]
            units.add(unit)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.splitext(m.group(1))[0]
                    if target == unit:
                        continue
                    arrows[unit].add(target)
                    sources[(unit, target)].append(f"{rel}:{number}")
    return units, arrows, sources


def circles(units, arrows):
    """Strongly connected groups of more than one unit (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(arrows.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(units | set(arrows)):
        if v not in index:
            visit(v)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--units", action="store_true", help="print every unit's arrows")
    parser.add_argument("--libraries", action="store_true", help="print the game libraries' links")
    parser.add_argument("--dot", action="store_true", help="print the folder graph for graphviz and nothing else")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()

    units, arrows, sources = read_graph(os.path.abspath(args.root))
    missing = sorted({t for ts in arrows.values() for t in ts} - units)
    rooms = defaultdict(int)
    for a, targets in arrows.items():
        for b in targets:
            if room(a) != room(b):
                rooms[(room(a), room(b))] += 1

    if args.dot:
        print("digraph game {")
        for (a, b), n in sorted(rooms.items()):
            print(f'  "{a}" -> "{b}" [label={n}];')
        print("}")
        return 0

    print(f"{len(units)} units, {sum(len(t) for t in arrows.values())} arrows; between folders:")
    for (a, b), n in sorted(rooms.items()):
        print(f"  {a:14} -> {b:14} {n}")
    if args.units:
        print("units:")
        for a in sorted(arrows):
            print(f"  {a} -> {', '.join(sorted(arrows[a]))}")

    bad = 0
    for a in sorted(arrows):
        for b in sorted(arrows[a]):
            if storey(b) > storey(a):
                bad += 1
                print(f"upward: {a} -> {b} ({', '.join(sources[(a, b)])})")
    found = circles(units, arrows)
    for group in found:
        bad += 1
        print(f"circle: {' <-> '.join(group)}")
        for a in group:
            for b in sorted(arrows[a] & set(group)):
                print(f"  {a} -> {b} ({', '.join(sources[(a, b)])})")
    for m in missing:
        bad += 1
        print(f"missing: {m} is included but no such header exists")
    print("include graph: " + (f"{bad} problem(s)" if bad else "no upward arrow, no circle"))
    bad += check_libraries(os.path.abspath(args.root), arrows, sources, args.libraries)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
