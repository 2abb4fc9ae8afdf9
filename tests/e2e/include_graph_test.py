#!/usr/bin/env python3
# scripts/include-graph.py on small trees of game files: each row a tree,
# the exit status and the lines the report must hold. The repository's own
# graph is checked by the include_graph test.
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "include-graph.py")

# A room unit on the floor, and the controller above both.
BASE = {
    "game/core/level_run.h": "",
    "game/core/level_run.cpp": '#include "game/core/level_run.h"\n',
    "game/enemies/enemy.h": '#include "engine/core/component.h"\n',
    "game/enemies/enemy.cpp": '#include "game/enemies/enemy.h"\n#include "game/core/level_run.h"\n',
    "game/core/game_manager.h": '#include "game/core/level_run.h"\n',
    "game/core/game_manager.cpp": '#include "game/core/game_manager.h"\n#include "game/enemies/enemy.h"\n',
}

# The libraries of BASE: the floor, the enemies on it, the controller on the enemies.
LIBRARIES = {
    "game/core/CMakeLists.txt": "rs_module(game_floor SOURCES level_run.cpp DEPS rs_core)\n"
                                "rs_module(game_core\n  SOURCES game_manager.cpp\n  DEPS rs_core rs_game_enemies)\n",
    "game/enemies/CMakeLists.txt": "rs_module(game_enemies SOURCES enemy.cpp DEPS rs_core rs_game_floor)\n",
}

CASES = [
    # (name, files added to BASE, exit status, lines the report holds)
    ("clean", {}, 0, ["  enemies        -> core/floor     1", "include graph: no upward arrow, no circle"]),
    ("room up into the controller", {"game/enemies/enemy.cpp": '#include "game/core/game_manager.h"\n'}, 1,
     ["upward: game/enemies/enemy -> game/core/game_manager (game/enemies/enemy.cpp:1)",
      "circle: game/core/game_manager <-> game/enemies/enemy"]),
    ("floor up into a room", {"game/core/canvas.h": '#include "game/player/shooting.h"\n',
                              "game/player/shooting.h": ""}, 1,
     ["upward: game/core/canvas -> game/player/shooting (game/core/canvas.h:1)"]),
    ("circle between rooms", {"game/feedback/a.cpp": '#include "game/pooling/b.h"\n', "game/feedback/a.h": "",
                              "game/pooling/b.cpp": '#include "game/feedback/a.h"\n', "game/pooling/b.h": ""}, 1,
     ["circle: game/feedback/a <-> game/pooling/b",
      "  game/feedback/a -> game/pooling/b (game/feedback/a.cpp:1)"]),
    ("circle inside a folder, header to source", {"game/player/player.cpp": '#include "game/player/shooting.h"\n',
                                                   "game/player/player.h": "",
                                                   "game/player/shooting.cpp": '#include "game/player/player.h"\n',
                                                   "game/player/shooting.h": ""}, 1,
     ["circle: game/player/player <-> game/player/shooting",
      "  game/player/shooting -> game/player/player (game/player/shooting.cpp:1)"]),
    ("circle of three through a header", {"game/player/player.cpp": '#include "game/player/shooting.h"\n',
                                          "game/player/player.h": "",
                                          "game/player/gun.h": '#include "game/player/player.h"\n',
                                          "game/player/shooting.cpp": '#include "game/player/gun.h"\n',
                                          "game/player/shooting.h": ""}, 1,
     ["circle: game/player/gun <-> game/player/player <-> game/player/shooting"]),
    ("missing header", {"game/enemies/enemy.h": '#include "game/enemies/gone.h"\n'}, 1,
     ["missing: game/enemies/gone is included but no such header exists"]),
    # The libraries: the controller's reaches the floor through the enemies'
    # (a link of a link counts); a commented-out call and a header-only unit
    # count for nothing.
    ("libraries in order", {**LIBRARIES, "game/feedback/CMakeLists.txt":
                            "# rs_module(game_old SOURCES hint.cpp DEPS rs_game_core)\n"
                            "rs_module(game_feedback SOURCES bar.cpp DEPS rs_core)\n"
                            "target_sources(rs_game_feedback PRIVATE hint.cpp)\n"
                            "target_link_libraries(rs_game_feedback PUBLIC rs_game_enemies)\n",
                            "game/feedback/bar.cpp": '#include "game/feedback/roster.h"\n',
                            "game/feedback/roster.h": '#include "game/pooling/pool.h"\n',
                            "game/pooling/CMakeLists.txt": "rs_module(game_pooling SOURCES pool.cpp DEPS rs_core)\n",
                            "game/pooling/pool.h": "", "game/pooling/pool.cpp": '#include "game/pooling/pool.h"\n',
                            "game/feedback/hint.cpp": '#include "game/enemies/enemy.h"\n'}, 0,
     ["library graph: 5 game libraries, no circle, every include across libraries follows a link"]),
    ("library circle", {**LIBRARIES, "game/enemies/CMakeLists.txt":
                        "rs_module(game_enemies SOURCES enemy.cpp DEPS rs_core rs_game_floor)\n"
                        "target_link_libraries(rs_game_enemies PRIVATE rs_game_core)\n"}, 1,
     ["library circle: rs_game_core <-> rs_game_enemies", "  rs_game_enemies links rs_game_core"]),
    ("include into a library not linked", {**LIBRARIES, "game/enemies/CMakeLists.txt":
                                           "rs_module(game_enemies SOURCES enemy.cpp DEPS rs_core)\n"}, 1,
     ["unlinked: game/enemies/enemy (rs_game_enemies) includes game/core/level_run (rs_game_floor) but "
      "rs_game_enemies does not link rs_game_floor (game/enemies/enemy.cpp:2)"]),
]


class IncludeGraphTest(unittest.TestCase):
    def test_cases(self):
        for name, extra, status, lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="railshot-include-graph-") as root:
                for path, text in {**BASE, **extra}.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                        f.write(text)
                run = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                for line in lines:
                    self.assertIn(line, run.stdout.splitlines(), run.stdout)

    def test_dot_draws_the_folder_arrows(self):
        with tempfile.TemporaryDirectory(prefix="railshot-include-graph-") as root:
            for path, text in BASE.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, SCRIPT, "--root", root, "--dot"], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0)
            self.assertIn('  "core" -> "enemies" [label=1];', run.stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
