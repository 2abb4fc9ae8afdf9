#!/usr/bin/env python3
# scripts/road.py on a small page and source: a reference in place, one whose
# line has moved (noted, then mended by --write), one whose text is gone. The
# repository's own page is checked by the road_page test.
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "road.py")
SOURCE = "int a;\nvoid Fire() {\n}\nvoid Hit() {\n}\n"


def run(root, *args):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True, text=True)


class RoadPageTest(unittest.TestCase):
    def page(self, root, text):
        os.makedirs(os.path.join(root, "docs"), exist_ok=True)
        os.makedirs(os.path.join(root, "game"), exist_ok=True)
        with open(os.path.join(root, "game", "a.cpp"), "w", encoding="utf-8") as f:
            f.write(SOURCE)
        with open(os.path.join(root, "docs", "ROAD.md"), "w", encoding="utf-8") as f:
            f.write(text)

    def test_cases(self):
        cases = [
            # (page, exit status, a line the report holds)
            ("`game/a.cpp:2` (`void Fire()`)", 0, "docs/ROAD.md: 1 references, 0 missing, 0 moved"),
            ("`game/a.cpp:2` (`void Hit()`)", 0, "moved (scripts/road.py --write): game/a.cpp:2 -> 4 (`void Hit()`)"),
            ("`game/a.cpp:2` (`void Gone()`)", 1, "missing: game/a.cpp:2: `void Gone()` is no longer in the file"),
            ("`game/b.cpp:2` (`void Fire()`)", 1, "missing: game/b.cpp: no such file"),
            ("no references", 1, "docs/ROAD.md: 0 references, 0 missing, 0 moved"),
        ]
        for text, status, line in cases:
            with self.subTest(text), tempfile.TemporaryDirectory(prefix="railshot-road-") as root:
                self.page(root, text)
                r = run(root)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(line, r.stdout.splitlines(), r.stdout)

    def test_write_moves_the_numbers(self):
        with tempfile.TemporaryDirectory(prefix="railshot-road-") as root:
            self.page(root, "see `game/a.cpp:2` (`void Hit()`) and `game/a.cpp:2` (`void Fire()`).\n")
            self.assertEqual(run(root, "--write").returncode, 0)
            with open(os.path.join(root, "docs", "ROAD.md"), encoding="utf-8") as f:
                self.assertEqual(f.read(), "see `game/a.cpp:4` (`void Hit()`) and `game/a.cpp:2` (`void Fire()`).\n")
            self.assertIn("docs/ROAD.md: 2 references, 0 missing, 0 moved", run(root).stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
