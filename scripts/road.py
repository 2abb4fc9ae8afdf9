#!/usr/bin/env python3
"""Keeps the file:line references of docs/ROAD.md pointing where they say.

Every reference on the page is written as `path:line` (`anchor`): the anchor
is a piece of the line's text. The check fails when a file is gone or no
longer holds its anchor (the road changed: the page needs a new step), and
notes a reference whose line has moved. With --write it moves each line
number to the first line of the file that holds the anchor.

  scripts/road.py            check the page
  scripts/road.py --write    bring its line numbers up to date
"""

import argparse
import os
import re
import sys

REFERENCE = re.compile(r"`([\w./-]+\.(?:cpp|h|py|sh|json)):(\d+)` \(`([^`]+)`\)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--write", action="store_true", help="move each line number to where its anchor is")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--page", default="docs/ROAD.md")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    page = os.path.join(root, args.page)
    with open(page, encoding="utf-8") as f:
        text = f.read()

    problems, moved = [], []
    sources = {}

    def fix(m):
        path, line, anchor = m.group(1), int(m.group(2)), m.group(3)
        full = os.path.join(root, path)
        if path not in sources:
            try:
                with open(full, encoding="utf-8") as f:
                    sources[path] = f.read().splitlines()
            except OSError:
                sources[path] = None
        lines = sources[path]
        if lines is None:
            problems.append(f"{path}: no such file")
            return m.group(0)
        if 1 <= line <= len(lines) and anchor in lines[line - 1]:
            return m.group(0)
        found = next((i + 1 for i, l in enumerate(lines) if anchor in l), None)
        if found is None:
            problems.append(f"{path}:{line}: `{anchor}` is no longer in the file")
            return m.group(0)
        moved.append(f"{path}:{line} -> {found} (`{anchor}`)")
        return f"`{path}:{found}` (`{anchor}`)"

    new_text = REFERENCE.sub(fix, text)
    count = len(REFERENCE.findall(text))
    for p in problems:
        print("missing: " + p)
    for m in moved:
        print(("moved: " if args.write else "moved (scripts/road.py --write): ") + m)
    if args.write and moved:
        with open(page, "w", encoding="utf-8") as f:
            f.write(new_text)
    print(f"{args.page}: {count} references, {len(problems)} missing, {len(moved)} moved")
    return 1 if problems or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
