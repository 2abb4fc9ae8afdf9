# tests/e2e/test_levels.py
# The start scene with the two small test levels of tests/fixtures/levels in
# its catalogue instead of the game's five: TestWin (one enemy, the win
# trigger half way) then TestPack. Flow and screen tests use it so their
# timings do not follow the real levels.
#
# A level that is no file of content/templates lies in the scene as an
# inactive prototype the catalogue copies; its references become paths from
# the scene's root, and its copy is named "TestWin(Clone)" as a template's is.
import json
import os

FIXTURES = os.environ.get("RAILSHOT_FIXTURES", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR",
                         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))
TEST_LEVELS = ("TestWin", "TestPack")


def test_level(name):
    """The root object of a test level, as written in tests/fixtures/levels."""
    with open(os.path.join(FIXTURES, "levels", name + ".json")) as f:
        return json.load(f)["root"]


def as_prototype(level, name):
    """The level renamed and with its references rebased under Prototypes/NAME."""
    prefix = f"Prototypes/{name}/"

    def rebase(v):
        if isinstance(v, dict):
            if set(v) == {"ref"}:
                v["ref"] = prefix + v["ref"]
            for x in v.values():
                rebase(x)
        elif isinstance(v, list):
            for x in v:
                rebase(x)

    level["name"] = name
    rebase(level)
    return level


def start_scene_with(levels, extra_children=()):
    """The start scene whose catalogue holds the given (name, root) levels, in order."""
    with open(os.path.join(CONTENT, "scenes", "start.json")) as f:
        scene = json.load(f)
    catalogue = next(c for c in scene["root"]["children"] if c["name"] == "LevelManagement")
    catalogue["components"][0]["Levels"] = [{"LevelPrefab": {"ref": f"Prototypes/{name}"}} for name, _ in levels]
    prototypes = [as_prototype(root, name) for name, root in levels]
    scene["root"]["children"].append({"name": "Prototypes", "active": False, "children": prototypes})
    scene["root"]["children"].extend(extra_children)
    return scene


def write_start_with_test_levels(folder):
    """Writes the start scene with TestWin and TestPack as FOLDER/start.json (a
    scene file named start is the start scene by name); returns its path."""
    scene = start_scene_with([(name, test_level(name)) for name in TEST_LEVELS])
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "start.json")
    with open(path, "w") as f:
        json.dump(scene, f)
    return path
