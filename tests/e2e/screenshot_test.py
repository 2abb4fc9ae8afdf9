#!/usr/bin/env python3
# tests/e2e/screenshot_test.py
# What a person sees and does on the start screen, through the railshot
# command:
#   window       a windowed run's --screenshot (a display, e.g. Xvfb)
#   headless     a headless run's --screenshot, drawn offscreen with no
#                display at all
#   no_display   a windowed run without a display fails with one clear line
#                and writes no picture
#   mouse_play   under X, a real mouse (xdotool) presses the start button and
#                then drags and holds on the touch area
#   lit_level    level 1 stopped at its first pack, drawn headless with its
#                sun, then again with the sun's shadows off and with its fog
#                off: the
#                ground where the first enemy's shadow falls (worked out from
#                the dumped sun and enemy) is darker with shadows than without,
#                ground in the sun beside it is not; the far end of the path
#                is nearer the sky's horizon colour with fog than without
# The picture checks read where things must be from the run's own --dump:
# the sky at the top, the first enemy's capsule where the main camera sees
# it, in its material colour, and the "Level 1" header's text colour in the
# header's rectangle. PNGs are decoded with zlib alone.
#
#   screenshot_test.py RAILSHOT CASE      exit 0 passed, 1 failed, 77 skipped
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

import test_levels
import e2e_case
from e2e_case import Failed, Skipped, check

RAILSHOT = ""
FRAMES = "30"
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "content"))
# The start screen is checked with the test levels in the catalogue
# (test_levels.py): TestWin, with the first enemy's body in view.
ENEMY_BODY = "Start/LevelManagement/TestWin(Clone)/Packs/Pack1/Enemy1/Ragdoll/Visual"
HEADER = "Start/UI/Menu/Header"


def read_png(path):
    """(width, height, rows) with rows[y][x] = (r, g, b), top row first."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    check(header is not None, f"{path} has no IHDR")
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: unexpected PNG format {header}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def find(objects, path):
    check(path in objects, f"the dump has no {path}")
    return objects[path]


def component(obj, type_name):
    for c in obj["components"]:
        if c["type"] == type_name:
            return c["fields"]
    raise Failed(f"{obj['path']} has no {type_name}")


def to_screen(camera, point, width, height):
    """(column, row from the top) of a world point seen by the dumped camera.
    Its rotation is Euler degrees applied Z, then X, then Y; the inverse
    undoes them in the reverse order."""
    x, y, z = (p - c for p, c in zip(point, camera["position"]))
    ax, ay, az = (math.radians(-a) for a in camera["rotation"])
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, y = x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az)
    check(z > 0, f"{point} is behind the camera")
    focal = (height / 2) / math.tan(math.radians(component(camera, "Camera")["fieldOfView"]) / 2)
    return width / 2 + focal * x / z, height - (height / 2 + focal * y / z)


def median(pixels):
    return tuple(sorted(p[i] for p in pixels)[len(pixels) // 2] for i in range(3))


def region(rows, x0, y0, x1, y1):
    return [rows[y][x] for y in range(max(int(y0), 0), min(int(y1), len(rows)))
            for x in range(max(int(x0), 0), min(int(x1), len(rows[0])))]


def looks_like(pixel, colour):
    """The pixel is the colour under some lighting: every channel the same
    multiple (0.3..1.2) of the colour, within 25%."""
    scales = [p / (255 * c) for p, c in zip(pixel, colour[:3]) if c > 0.15]
    return scales and 0.3 < min(scales) and max(scales) < 1.2 and max(scales) / min(scales) < 1.25


def check_start_screen(png, dump):
    width, height, rows = read_png(png)
    with open(dump) as f:
        objects = {o["path"]: o for o in json.load(f)["objects"]}
    check((width, height) == (540, 960), f"screenshot is {width}x{height}, not the portrait 540x960")

    # The header label: text-coloured glyph pixels inside its rectangle, on
    # a background that is not the text colour.
    header = find(objects, HEADER)
    text = component(header, "Text")
    check(text["text"] == "Level 1", f"header text {text['text']!r}")
    size = component(header, "RectTransform")["sizeDelta"]
    hx, hy = header["position"][0], height - header["position"][1]
    box = region(rows, hx - size[0] / 2, hy - size[1] / 2, hx + size[0] / 2, hy + size[1] / 2)
    ink = [p for p in box if all(abs(c - 255 * t) <= 20 for c, t in zip(p, text["color"]))]
    check(0.03 * len(box) < len(ink) < 0.5 * len(box),
          f"header: {len(ink)} of {len(box)} pixels in the text colour {text['color']}")

    # The sky: the centre column from the top to the header, blue and
    # growing lighter downwards (a gradient, not a flat fill).
    top_of_header = int(hy - size[1] / 2) - 4
    column = [rows[y][width // 2] for y in range(0, top_of_header)]
    check(all(b > r + 30 and b >= g for r, g, b in column), f"sky not blue: {column[0]} .. {column[-1]}")
    lightness = [sum(p) for p in column]
    check(all(b >= a - 3 for a, b in zip(lightness, lightness[1:])), "sky does not lighten steadily downwards")
    third = len(lightness) // 3
    means = [sum(lightness[i * third:(i + 1) * third]) / third for i in range(3)]
    check(means[1] - means[0] > 6 and means[2] - means[1] > 6,
          f"sky is not a gradient: mean r+g+b of its thirds {[round(m) for m in means]}")

    # The first enemy: its chest box where the camera sees its centre, in its
    # colour; the sky above its head.
    body = find(objects, ENEMY_BODY)
    renderer = component(body, "MeshRenderer")
    check(renderer["mesh"] == "RoundedBox", f"enemy chest mesh {renderer['mesh']}")
    camera = find(objects, "Start/Main Camera")
    cx, cy = to_screen(camera, body["position"], width, height)
    inside = median(region(rows, cx - 3, cy - 8, cx + 4, cy + 9))
    check(looks_like(inside, renderer["color"]),
          f"at the enemy ({cx:.0f}, {cy:.0f}): {inside}, not its colour {renderer['color']}")
    ax, ay = to_screen(camera, [body["position"][0], body["position"][1] + 1.6, body["position"][2]], width, height)
    above = median(region(rows, ax - 2, ay - 2, ax + 3, ay + 3))
    check(not looks_like(above, renderer["color"]), f"above the enemy ({ax:.0f}, {ay:.0f}): {above}")


def sun_direction(rotation):
    """The forward axis of Euler degrees (Z, then X, then Y): the way the sun shines."""
    ax, ay = math.radians(rotation[0]), math.radians(rotation[1])
    return (math.sin(ay) * math.cos(ax), -math.sin(ax), math.cos(ay) * math.cos(ax))


def luma(p):
    return (3 * p[0] + 6 * p[1] + p[2]) / 10


def mean_luma(pixels):
    return sum(luma(p) for p in pixels) / len(pixels)


def lit_level(tmp):
    """Level 1 with its sun, its shadows off, its fog off: three headless frames."""
    with open(os.path.join(CONTENT, "templates", "levels", "Level1.json")) as f:
        level = json.load(f)["root"]
    # The Start press, then the ride to the first pack and a second there.
    path = next(c for c in level["children"] if c["name"] == "Path")["components"][0]
    speed = next(c for c in level["children"] if c["name"] == "Player")["components"][0]["followSpeed"]
    first = min(t["position"] for t in path["triggers"] if any(c["call"] == "StartShooting" for c in t["calls"]))
    length = sum(math.dist(a, b) for a, b in zip(path["points"], path["points"][1:]))
    seconds = round(0.5 + first * length / speed + 1.0, 2)
    sun = next(c for c in level["children"] if c["name"] == "Sun")
    light = next(c for c in sun["components"] if c["type"] == "Light")
    shots = {}
    for name, change in (("lit", {}), ("no_shadow", {"shadows": False}), ("no_fog", {"fog": False})):
        variant = json.loads(json.dumps(level))
        next(c for c in variant["children"] if c["name"] == "Sun")["components"][0].update(change)
        scene = test_levels.start_scene_with([("Level1", variant)])
        catalogue = next(c for c in scene["root"]["children"] if c["name"] == "LevelManagement")
        catalogue["components"][0]["Levels"][0]["SkyboxMaterial"] = {"asset": "skies/Harbour"}
        folder = os.path.join(tmp, name)
        os.makedirs(folder)
        scene_file, png, dump, script = (os.path.join(folder, n) for n in ("start.json", "s.png", "d.json", "i.json"))
        with open(scene_file, "w") as f:
            json.dump(scene, f)
        with open(script, "w") as f:
            json.dump({"events": [{"t": 0.5, "click": "ButtonStart"}]}, f)
        p = run(["--headless", "--scene", scene_file, "--seconds", str(seconds), "--input", script, "--data-dir",
                 os.path.join(folder, "data"), "--screenshot", png, "--dump", dump], env=without_display())
        if p.returncode != 0 and "no offscreen OpenGL" in p.stderr:
            raise Skipped(p.stderr.strip().splitlines()[-1])
        check(p.returncode == 0, f"{name}: exit status {p.returncode}: {p.stderr.strip()}")
        width, height, rows = read_png(png)
        with open(dump) as f:
            objects = {o["path"]: o for o in json.load(f)["objects"]}
        shots[name] = (rows, objects)
    rows, objects = shots["lit"]
    width, height = len(rows[0]), len(rows)
    camera = find(objects, "Start/Main Camera")
    root = "Start/LevelManagement/Level1(Clone)"
    sun_obj = find(objects, f"{root}/Sun")
    d = sun_direction(sun_obj["rotation"])
    check(d[1] < -0.2, f"the sun does not shine down: {d}")
    enemy = find(objects, f"{root}/Packs/Pack1/Enemy1")["position"]

    def patches(points, half=3):
        pixels = {name: [] for name in shots}
        for point in points:
            x, y = to_screen(camera, point, width, height)
            check(0 <= x < width and 0 <= y < height, f"{point} is off the screen at ({x:.0f}, {y:.0f})")
            for name, (r, _) in shots.items():
                pixels[name] += region(r, x - half, y - half, x + half + 1, y + half + 1)
        return pixels

    # Where rays of sun through the body (0.7 to 1.5 m up its middle) meet
    # the ground; and as far to the other side, where the sun falls freely.
    def on_ground(height_up, side):
        t = height_up / -d[1]
        return [enemy[0] + side * d[0] * t, 0.0, enemy[2] + d[2] * t]
    heights = [0.7, 0.9, 1.1, 1.3, 1.5]
    shade = patches([on_ground(h, 1) for h in heights])
    sunny = patches([on_ground(h, -1) for h in heights])
    in_shadow, unshadowed = mean_luma(shade["lit"]), mean_luma(shade["no_shadow"])
    check(in_shadow < unshadowed * 0.85,
          f"under the enemy's shadow the ground is {in_shadow:.0f} bright, {unshadowed:.0f} without shadows")
    lit_sunny, plain_sunny = mean_luma(sunny["lit"]), mean_luma(sunny["no_shadow"])
    check(abs(lit_sunny - plain_sunny) < plain_sunny * 0.06,
          f"ground in the sun is {lit_sunny:.0f} bright with shadows, {plain_sunny:.0f} without")

    # The far end of the path fades towards the horizon: the rows where the
    # ground ahead lies from the fog's start to its end, and in them every
    # pixel the fog changes (the sky it leaves alone).
    path = component(find(objects, f"{root}/Path"), "SplinePath")["points"]
    eye = camera["position"]
    ahead = [p for p in path if math.dist(p, eye) > light["fogStart"] + 20]
    check(ahead, f"no point of the path lies beyond the fog's start ({light['fogStart']} m)")
    rows_at = [to_screen(camera, p, width, height)[1] for p in ahead]
    top, bottom = int(min(rows_at)) - 6, int(max(rows_at)) + 6
    with open(os.path.join(CONTENT, "resources", "skies", "Harbour.json")) as f:
        horizon = [255 * c for c in json.load(f)["skyHorizon"][:3]]
    fogged_rows, clear_rows = shots["lit"][0], shots["no_fog"][0]
    changed = [(fogged_rows[y][x], clear_rows[y][x]) for y in range(max(top, 0), min(bottom, height))
               for x in range(width) if max(abs(a - b) for a, b in zip(fogged_rows[y][x], clear_rows[y][x])) > 8]
    check(len(changed) > 300, f"fog changed {len(changed)} pixels in rows {top}..{bottom}")
    fogged = sum(math.dist(f, horizon) for f, _ in changed) / len(changed)
    clear = sum(math.dist(c, horizon) for _, c in changed) / len(changed)
    check(fogged < clear * 0.8,
          f"the far end of the path is {fogged:.0f} from the horizon colour with fog, {clear:.0f} without")


def run(args, env=None, timeout=120):
    return subprocess.run([RAILSHOT] + args, capture_output=True, text=True, timeout=timeout, env=env)


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def window(tmp):
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        raise Skipped("no display (run under xvfb-run)")
    png, dump = os.path.join(tmp, "s.png"), os.path.join(tmp, "d.json")
    scene = test_levels.write_start_with_test_levels(os.path.join(tmp, "scene"))
    p = run(["--scene", scene, "--frames", FRAMES, "--data-dir", os.path.join(tmp, "data"), "--screenshot", png,
             "--dump", dump])
    if p.returncode != 0 and "the window cannot open" in p.stderr:
        raise Skipped(p.stderr.strip().splitlines()[-1])
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()}")
    check_start_screen(png, dump)


def headless(tmp):
    png, dump = os.path.join(tmp, "s.png"), os.path.join(tmp, "d.json")
    scene = test_levels.write_start_with_test_levels(os.path.join(tmp, "scene"))
    p = run(["--headless", "--scene", scene, "--frames", FRAMES, "--data-dir", os.path.join(tmp, "data"),
             "--screenshot", png, "--dump", dump], env=without_display())
    if p.returncode != 0 and "no offscreen OpenGL" in p.stderr:
        raise Skipped(p.stderr.strip().splitlines()[-1])
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()}")
    check_start_screen(png, dump)


def no_display(tmp):
    png = os.path.join(tmp, "s.png")
    p = run(["--scene", "start", "--frames", FRAMES, "--data-dir", os.path.join(tmp, "data"), "--screenshot", png],
            env=without_display())
    check(p.returncode == 1, f"exit status {p.returncode}, not 1")
    errors = [line for line in p.stderr.splitlines() if line.startswith("error:")]
    check(len(errors) == 1 and "the window cannot open: no display" in errors[0] and "--headless" in errors[0],
          f"error lines {errors}")
    check(not os.path.exists(png), "a failed run wrote a screenshot")
    # A display named but not there: the message names it.
    env = dict(without_display(), DISPLAY=":987")
    p = run(["--scene", "start", "--frames", FRAMES, "--data-dir", os.path.join(tmp, "data")], env=env)
    errors = [line for line in p.stderr.splitlines() if "the window cannot open" in line]
    check(p.returncode == 1 and len(errors) == 1 and "no display (cannot reach DISPLAY=:987)" in errors[0],
          f"exit status {p.returncode}, error lines {errors}")


def mouse_play(tmp):
    if not os.environ.get("DISPLAY"):
        raise Skipped("no X display (run under xvfb-run)")
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise Skipped("xdotool is not installed (scripts/install-deps.sh installs it)")

    def x(*args):
        return subprocess.run([xdotool, *args], capture_output=True, text=True, timeout=20)

    # Where the controls are, from a headless dump of the same scene.
    layout = os.path.join(tmp, "layout.json")
    p = run(["--headless", "--scene", "start", "--frames", "1", "--data-dir", os.path.join(tmp, "layout-data"),
             "--dump", layout])
    check(p.returncode == 0, f"layout run: {p.stderr.strip()}")
    with open(layout) as f:
        objects = {o["path"]: o for o in json.load(f)["objects"]}
    height = 960
    button = find(objects, "Start/UI/Menu/ButtonStart")["position"]
    area = find(objects, "Start/UI/Progress/CrosshairArea")["position"]

    # The start scene plus an input echo, which logs the pointer's presses
    # and releases with their positions.
    with open(os.path.join(CONTENT, "scenes", "start.json")) as f:
        scene = json.load(f)
    scene["root"]["children"].append({"name": "PointerEcho", "components": [{"type": "DemoInputEcho"}]})
    scene_file = os.path.join(tmp, "start_echo.json")
    with open(scene_file, "w") as f:
        json.dump(scene, f)

    trace, dump = os.path.join(tmp, "t.jsonl"), os.path.join(tmp, "d.json")
    # Ended by SIGINT once the mouse is done: the run ends after its frame, so
    # the trace and dump are written as usual, and the command by that signal.
    # --seconds only bounds a run the test lost hold of.
    game = subprocess.Popen([RAILSHOT, "--scene", scene_file, "--seconds", "600", "--data-dir",
                             os.path.join(tmp, "data"), "--trace", trace, "--dump", dump],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    live = e2e_case.live_trace(trace, game)

    def echoed(what):
        """Waits for the input echo's line; the monotonic time it was seen."""
        e2e_case.wait_for_line(live, lambda e: e["kind"] == "log" and e["text"] == f"DemoInputEcho: pointer 0 {what}",
                               process=game)
        return time.monotonic()

    def at(column, row):  # a window point as the game sees it
        return f"({column}, {height - 1 - row})"

    try:
        found = x("search", "--sync", "--onlyvisible", "--name", "^railshot$")
        ids = found.stdout.split()
        check(found.returncode == 0 and ids, f"no railshot window: {found.stderr.strip()}")
        win = ids[0]
        # Each step waits for the game to show it took the last (the menu
        # takes clicks from its first frame on).
        e2e_case.wait_for_line(live, lambda e: e["frame"] >= 1, process=game)
        # Window points are pixels from the top-left; the game's are from the bottom-left.
        press = (round(button[0]), round(height - 1 - button[1]))
        x("mousemove", "--window", win, str(press[0]), str(press[1]), "click", "1")
        echoed(f"up at {at(*press)}")
        e2e_case.wait_for_line(live, lambda e: e["kind"] == "analytics" and e.get("status") == "start", process=game)
        down = (round(area[0]), round(height - 1 - area[1]))
        x("mousemove", "--window", win, str(down[0]), str(down[1]), "mousedown", "1")
        pressed = echoed(f"down at {at(*down)}")
        for i in range(1, 6):  # drag 50 pixels right and 50 down, then hold
            time.sleep(0.05)
            x("mousemove", "--window", win, str(down[0] + 10 * i), str(down[1] + 10 * i))
        # Held 0.85 s of real time past the frame that took the press (its
        # line was written during that frame, so it was seen after it began).
        time.sleep(max(0.0, pressed + 0.85 - time.monotonic()))
        x("mouseup", "1")
        echoed(f"up at {at(down[0] + 50, down[1] + 50)}")
        game.send_signal(signal.SIGINT)
        _, err = game.communicate(timeout=e2e_case.LIMIT)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    check(game.returncode == -signal.SIGINT, f"exit status {game.returncode}: {err.strip()}")

    with open(trace) as f:
        events = [json.loads(line) for line in f if line.strip()]
    started = [e for e in events if e["kind"] == "analytics" and e.get("status") == "start"]
    check(len(started) == 1 and started[0]["name"] == "1", f"the start button was not pressed: {started}")
    with open(dump) as f:
        state = component(find({o["path"]: o for o in json.load(f)["objects"]}, "Start/UI"), "UIManager")["curState"]
    check(state == "Play", f"state {state} after the start button")

    echo = [e for e in events if e["kind"] == "log" and e["text"].startswith("DemoInputEcho: pointer 0")]
    texts = [e["text"] for e in echo]
    want = [f"DemoInputEcho: pointer 0 down at {at(*press)}", f"DemoInputEcho: pointer 0 up at {at(*press)}",
            f"DemoInputEcho: pointer 0 down at {at(*down)}",
            f"DemoInputEcho: pointer 0 up at {at(down[0] + 50, down[1] + 50)}"]
    check(texts == want, f"pointer presses {texts}, expected {want}")
    # The release went 0.85 s of real time after the press's frame began, so
    # the frame that took it began at least that much later.
    held = echo[3]["rt"] - echo[2]["rt"]
    check(held >= 0.6, f"the drag and hold lasted {held:.2f} s of real time")


CASES = {f.__name__: f for f in (window, headless, no_display, mouse_play, lit_level)}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
