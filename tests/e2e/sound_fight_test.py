#!/usr/bin/env python3
# tests/e2e/sound_fight_test.py
# What a fight sounds like: level 1 from the start scene, played by a script.
# Level 1 without the flanker of its first pack, so that one kill clears the
# pack and pays its coins (test_levels.py puts the level in the catalogue).
# The start button; at the first pack a touch held with the crosshair high
# over the enemy, so the five bullets of the pistol's magazine miss and it
# reloads; during the reload the touch drags the crosshair onto the enemy's
# chest, and the shots after the reload hit it until it dies and its coins fly
# to the money text.
#
#   trace     headless at 1/60 s: every sound of the fight is traced at the
#             frame of its event, as the trace's other lines show it: a shot
#             with each bullet's spawn, a body hit with each hit effect, the
#             reload's start with the magazine's last shot and its end one
#             reload time later, the coins with the flight's spawn and the
#             landing with the money stored; the tap and the shield too.
#   recorded  the same fight windowed (real time), with OpenAL Soft writing
#             what it plays into a WAV file (its "wave" driver, chosen by a
#             configuration file named in ALSOFT_CONF): the recording is not
#             silent, it rises at every traced shot, and it is quiet where the
#             trace has no sound for a second and more. Skipped (77) without
#             a display or where OpenAL Soft cannot write a wave file.
#
#   music     level 1 played through by the autoplayer in a window, with its
#             music and ambience, recorded by the wave writer: the trace sets
#             the menu track, then level 1's with the harbour under it; no
#             sample of the whole level reaches 0.98 of full scale (shots,
#             blasts, hits and coins over the music); the ride between fights
#             (the stretches of a second and more with no sound playing) is
#             not silent, its RMS printed in dBFS; with "sound off" stored,
#             the same level records silence. (The recorded case plays the
#             fight without its music, so that its quiet stretches are silent.)
#
#   paused    level 1 with its music in a window, paused by the pause key on
#             the ride and resumed by it three seconds later: the music before
#             the pause and after it, silence while the pause screen is up.
#
#   named     every sound file of content/sounds is played by some component:
#             a sound field's default (--list-components) or a value that a
#             template or scene gives one; and every name so given has its file.
#   menu_switch  the main menu's sound button, clicked in one run, is stored
#             as "SoundOn" 0 and shown as "Sound: Off" by the next run; a
#             click there turns sound on again, with the tap.
#
#   sound_fight_test.py RAILSHOT trace|recorded|music|paused|named|menu_switch      exit 0 passed, 1 failed, 77 skipped
import json
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine", "audio"))
import audio_e2e_test  # noqa: E402  (its WAV reader)
sys.path.insert(0, HERE)
import test_levels  # noqa: E402
import e2e_case  # noqa: E402
from e2e_case import Failed, Skipped, check  # noqa: E402

CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(HERE, "..", "..", "content"))
RAILSHOT = ""
DT = 1 / 60
CLICK = 0.5  # the start button, seconds
PRESS = 3.5  # the touch goes down, half a second after the first pack starts
# The press is the crosshair's centre; the drag lifts it to the top edge (the
# bullets fly over the enemy), then, during the reload, brings it down to
# 80 pixels under the centre: the enemy's chest.
EVENTS = [{"t": CLICK, "click": "ButtonStart"},
          {"t": PRESS, "pointer": "down", "x": 270, "y": 380},
          {"t": 3.6, "pointer": "move", "x": 270, "y": 900},
          {"t": 6.0, "pointer": "move", "x": 270, "y": 380},
          {"t": 6.1, "pointer": "move", "x": 270, "y": 340}]
SECONDS = 10
# The level's pistol keeps the gun's own values: 5 bullets, the first shot
# 0.3 s after the press, then one every 0.4 s, a reload of 1 s.
MAGAZINE, FIRST_SHOT, INTERVAL, RELOAD = 5, 0.3, 0.4, 1.0


def frames(seconds):
    return round(seconds / DT)


def one_enemy_start(tmp):
    """The start scene with level 1 alone in its catalogue, its first pack
    holding only Enemy1, without its music; returns the scene file's path."""
    with open(os.path.join(CONTENT, "templates", "levels", "Level1.json")) as f:
        level = json.load(f)["root"]
    level["components"] = [c for c in level.get("components", []) if c.get("type") != "LevelMusic"]
    packs = next(c for c in level["children"] if c["name"] == "Packs")
    pack1 = next(c for c in packs["children"] if c["name"] == "Pack1")
    pack1["children"] = [e for e in pack1["children"] if e.get("name") == "Enemy1"]
    folder = os.path.join(tmp, "scene")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "start.json")
    with open(path, "w") as f:
        json.dump(test_levels.start_scene_with([("Level1", level)]), f)
    return path


def fight(tmp, headless, env=None, data=None, record=None):
    """Runs the fight (recorded to `record` when given, with the window's
    measured frame times); returns (trace lines, stderr)."""
    script, trace = (os.path.join(tmp, n) for n in ("input.json", "trace.jsonl"))
    data = data or os.path.join(tmp, "data")
    with open(script, "w") as f:
        json.dump({"events": EVENTS}, f)
    args = [RAILSHOT, "--scene", one_enemy_start(tmp), "--data-dir", data, "--seconds", str(SECONDS), "--input",
            script, "--trace", trace]
    if headless:
        args[1:1] = ["--headless", "--strict"]
    if record:
        args += ["--record", record]
    e = dict(os.environ)
    e.update(env or {})
    p = subprocess.run(args, capture_output=True, text=True, timeout=300, env=e)
    if not headless and p.returncode != 0 and "window" in p.stderr.lower() and "could not" in p.stderr.lower():
        raise Skipped(f"no window could be opened: {p.stderr.strip()}")
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()[-400:]}")
    with open(trace) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    errors = [l["text"] for l in lines if l["kind"] == "log" and l.get("level") == "error"]
    check(not errors, f"error lines {errors[:3]}")
    return lines, p.stderr


def sounds(lines, name):
    return [l for l in lines if l["kind"] == "sound" and l["name"] == name]


def spawn_frames(lines, name):
    return [l["frame"] for l in lines if l["kind"] == "spawn" and l["name"] == name]


def trace(tmp):
    lines, _ = fight(tmp, headless=True)
    fr = lambda ls: [l["frame"] for l in ls]  # noqa: E731

    taps = sounds(lines, "button_tap")
    check(fr(taps) == [frames(CLICK) + 1] and taps[0].get("ui") is True, f"the start button's tap: {taps}")

    # The shots: one with each bullet, at the muzzle (beside the camera), to
    # the frame of the fire loop's timing rule.
    shots = sounds(lines, "pistol_shot")
    bullets = spawn_frames(lines, "ProjectilePistol(Clone)")
    check(fr(shots) == bullets, f"shots at {fr(shots)}, bullets spawned at {bullets}")
    press = frames(PRESS)
    first = [press + frames(FIRST_SHOT + i * INTERVAL) for i in range(MAGAZINE)]
    check(fr(shots)[:MAGAZINE] == first, f"the first magazine's shots at {fr(shots)[:MAGAZINE]}, expected {first}")
    check(len(shots) >= MAGAZINE + 3, f"{len(shots)} shots")
    camera_z = shots[0]["position"][2]

    # The shield goes down with the press, up with the reload.
    downs, ups = sounds(lines, "shield_down"), sounds(lines, "shield_up")
    check(fr(downs)[:1] == [press], f"shield down at {fr(downs)}, pressed at {press}")

    # The reload: out with the magazine's last shot, in one reload time later.
    outs, ins = sounds(lines, "reload_out"), sounds(lines, "reload_in")
    check(fr(outs)[:1] == [first[-1]], f"reload out at {fr(outs)}, the last shot at {first[-1]}")
    check(fr(ins)[:1] == [first[-1] + frames(RELOAD)], f"reload in at {fr(ins)}, expected {first[-1] + frames(RELOAD)}")
    check(fr(ups)[:1] == [first[-1]], f"shield up at {fr(ups)}, the reload at {first[-1]}")

    # The hits: each body hit sounds where the enemy stands, in the frame a
    # hit effect is spawned; the shots before the reload hit nothing.
    hits = sounds(lines, "enemy_body_hit")
    effects = set(spawn_frames(lines, "HitEffect(Clone)"))
    check(len(hits) >= 1, "no hit was heard")
    check(all(h["frame"] in effects for h in hits), f"hits at {fr(hits)}, hit effects at {sorted(effects)}")
    check(all(h["frame"] > fr(ins)[0] for h in hits), f"a miss was heard as a hit: {fr(hits)}")
    check(all(h["position"][2] > camera_z + 5 for h in hits), f"hits heard at the enemy: {hits}")
    check(not sounds(lines, "enemy_head_hit"), "the chest was hit, not the head")

    # The kill: the death with the last hit, the coins with their flight, the
    # landing with the money paid.
    deaths = sounds(lines, "enemy_death")
    check(fr(deaths) == [hits[-1]["frame"]], f"death at {fr(deaths)}, the last hit at {hits[-1]['frame']}")
    flying = sounds(lines, "coins_fly")
    check(fr(flying) == spawn_frames(lines, "GetMoney(Clone)") == fr(deaths), f"coins fly at {fr(flying)}")
    paid = [l["frame"] for l in lines if l["kind"] == "prefs" and l["key"] == "CurrentMoney"]
    landing = sounds(lines, "coin_land")
    check(len(paid) == 1 and fr(landing) == paid, f"coins land at {fr(landing)}, money paid at {paid}")
    check(landing[0].get("ui") is True and "position" not in landing[0], f"the landing is an interface sound: {landing}")
    check(all("position" in l for l in shots + hits + outs + ins + deaths + flying), "world sounds have positions")


def wave_writer(tmp):
    """(WAV path, environment) for a run whose sound output is OpenAL Soft's
    wave writer (its "wave" driver, chosen by a configuration file named in
    ALSOFT_CONF)."""
    wav = os.path.join(tmp, "recording.wav")
    if os.path.exists(wav):
        os.remove(wav)
    conf = os.path.join(tmp, "alsoft.conf")
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers = wave\nfrequency = 44100\nsample-type = int16\nchannels = stereo\n"
                f"[wave]\nfile = {wav}\n")
    env = {"ALSOFT_CONF": conf}
    if "ASAN_OPTIONS" in os.environ:
        # As in tests/engine/audio/audio_e2e_test.py: GCC 12's leak checker
        # can fault reading the thread-local storage of a windowed run with an
        # open OpenAL device; ASan and UBSan still watch the run.
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    return wav, env


def read_recording(wav, lines, err):
    """(rate, mono samples, the loudest sample of either channel) of the run's WAV."""
    notes = [l["text"] for l in lines if l["kind"] == "log" and l["text"].startswith("Sound:")]
    if not os.path.exists(wav):
        if any("no sound device" in n for n in notes):
            raise Skipped(f"OpenAL Soft opened no wave writer here ({notes[0]})")
        raise Failed(f"no WAV written; sound lines {notes}; stderr {err.strip()[-300:]}")
    rate, samples = audio_e2e_test.read_wav(wav)
    return rate, samples, audio_e2e_test.channel_peak(wav)


def recorded_fight(tmp, data=None):
    """The fight windowed with OpenAL Soft's wave writer as the output; returns
    (trace lines, rate, mono samples, the loudest sample of either channel,
    frame_end). A trace line's real time is its frame's start; frame_end(line)
    is that frame's end, from the frame times the run recorded: a sound
    starts between the two, a long frame (a loaded machine) starting it late."""
    if not os.environ.get("DISPLAY"):
        raise Skipped("no display (a windowed run needs one)")
    wav, env = wave_writer(tmp)
    session = os.path.join(tmp, "session.json")
    lines, err = fight(tmp, headless=False, env=env, data=data, record=session)
    with open(session) as f:
        frame_times = json.load(f)["frameTimes"]

    def frame_end(line):
        return line["rt"] + (frame_times[line["frame"]] if line["frame"] < len(frame_times) else 0)

    return (lines, *read_recording(wav, lines, err), frame_end)


def level1_start(tmp, menu_beds=True):
    """The start scene with the whole of level 1 (its music, ambience and every
    pack) alone in its catalogue; returns the scene file's path. Without
    `menu_beds`, its music has no menu track and no ambience: only the level's
    own track, from the start button on."""
    with open(os.path.join(CONTENT, "templates", "levels", "Level1.json")) as f:
        level = json.load(f)["root"]
    if not menu_beds:
        for c in level.get("components", []):
            if c.get("type") == "LevelMusic":
                c.update(menuMusic="", ambience="")
    folder = os.path.join(tmp, "level1")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "start.json")
    with open(path, "w") as f:
        json.dump(test_levels.start_scene_with([("Level1", level)]), f)
    return path


def recorded_level1(tmp, data):
    """Level 1 played through by the autoplayer in a window, with OpenAL Soft's
    wave writer as the output; the run quits once the level is won. Returns
    (trace lines, rate, mono samples, loudest sample of either channel)."""
    if not os.environ.get("DISPLAY"):
        raise Skipped("no display (a windowed run needs one)")
    wav, env = wave_writer(tmp)
    trace = os.path.join(tmp, "level1.jsonl")
    p = subprocess.run([RAILSHOT, "--autoplay", "--seed", "1", "--scene", level1_start(tmp), "--data-dir", data,
                        "--trace", trace], capture_output=True, text=True, timeout=300, env=dict(os.environ, **env))
    if p.returncode != 0 and "window" in p.stderr.lower() and "could not" in p.stderr.lower():
        raise Skipped(f"no window could be opened: {p.stderr.strip()}")
    check(p.returncode == 0, f"level 1 by the autoplayer: exit {p.returncode}: {p.stderr.strip()[-400:]}")
    with open(trace) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    errors = [l["text"] for l in lines if l["kind"] == "log" and l.get("level") == "error"]
    check(not errors, f"error lines {errors[:3]}")
    return (lines, *read_recording(wav, lines, p.stderr))


def dbfs(level):
    return 20 * math.log10(level / 32768) if level > 0 else float("-inf")


def ride_spans(lines):
    """The ride between fights, in the trace's real time: from the start tap to
    the win, the stretches of a second and more where no sound is playing (from
    the end of every sound started before, its length from its file, to the
    next start)."""
    played = [l for l in lines if l["kind"] == "sound"]
    start = next(l["rt"] for l in played if l["name"] == "button_tap")
    win = next(l["rt"] for l in played if l["name"] == "win_sting")
    spans, ends = [], start + sound_seconds("button_tap")
    for l in played:
        if start < l["rt"] <= win:
            if l["rt"] - ends >= 1.0:
                spans.append((ends, l["rt"]))
            ends = max(ends, l["rt"] + sound_seconds(l["name"]))
    return spans


def with_music(tmp):
    data = os.path.join(tmp, "on")
    lines, rate, samples, peak = recorded_level1(tmp, data)
    beds = [(l["bed"], l["name"]) for l in lines if l["kind"] == "music"]
    check(beds[:3] == [("music", "menu"), ("ambience", "harbour"), ("music", "level1")], f"music lines {beds}")
    won = [l for l in lines if l["kind"] == "sound" and l["name"] == "win_sting"]
    check(won, "the autoplayer did not win level 1")
    seconds = len(samples) / rate
    check(seconds > won[0]["rt"], f"a recording of {seconds:.1f} s, the win at {won[0]['rt']:.1f} s")

    # The whole level, shots, blasts, hits and coins over the music: no
    # sample of either channel at or above 0.98 of full scale.
    print(f"level 1: {seconds:.1f} s recorded, peak {peak / 32767:.3f} of full scale ({dbfs(peak):.1f} dBFS)")
    check(0.02 * 32767 < peak < 0.98 * 32767, f"level 1 peaks at {peak / 32767:.3f} of full scale")

    # The ride between fights is not silent: music and ambience in every
    # quarter second of it. The file starts when the device opens, before the
    # start scene loads and its menu track starts, a load's time before the
    # trace's real time 0: a stretch's real times, read as positions in the
    # file, fall on the same part of the run or an earlier one, never past
    # the win, where the music stops; and none is taken before the file's
    # first sound (the menu track), so they stay on the music however long
    # the load took. Half a second is left off either end.
    spans = ride_spans(lines)
    check(len(spans) >= 2 and sum(b - a for a, b in spans) >= 5,
          f"the ride's quiet stretches {[(round(a, 2), round(b, 2)) for a, b in spans]}")
    window = rate // 4
    heard = audio_e2e_test.onsets(rate, samples, threshold=0.02 * 32767)
    check(heard, "nothing heard in the recording")
    for a, b in spans:
        first, last = int((max(a, heard[0]) + 0.5) * rate), int((b - 0.5) * rate)
        part = samples[first:last]
        rms = math.sqrt(sum(v * v for v in part) / max(1, len(part)))
        print(f"ride {a:.2f}-{b:.2f} s: RMS {dbfs(rms):.1f} dBFS, peak {dbfs(max(map(abs, part), default=0)):.1f} dBFS")
        check(dbfs(rms) > -45, f"the ride from {a:.2f} to {b:.2f} s is near silent: RMS {dbfs(rms):.1f} dBFS")
        for i in range(first, last - window, window):
            quiet = max(abs(v) for v in samples[i:i + window])
            check(quiet > 0.003 * 32767, f"silence on the ride at {i / rate:.2f} s of the file ({quiet})")

    # Sound off: the same level records silence, music included, while the
    # trace still has every sound.
    data = os.path.join(tmp, "off")
    p = subprocess.run([RAILSHOT, "sound", "off", "--data-dir", data], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, f"sound off: {p.returncode} {p.stderr}")
    lines, rate, samples, loudest = recorded_level1(tmp, data)
    print(f"sound off: {len(samples) / rate:.1f} s recorded, peak {loudest} ({dbfs(loudest):.1f} dBFS)")
    check(any(l["kind"] == "sound" and l["name"] == "win_sting" for l in lines), "sound off: level 1 not won")
    check(len(samples) > rate, f"sound off: a recording of {len(samples) / rate:.2f} s")
    # (The writer's dither may leave a least significant bit.)
    check(loudest < 0.001 * 32767, f"sound is off but the recording peaks at {loudest}")


def paused(tmp):
    """Level 1 with its music, paused on the ride by the pause key and resumed
    by it three seconds later: the recording is silent while the screen is up
    and the music goes on after it. The level has no menu track or ambience
    here, so that the file is silent up to the start button: the tap and the
    level's track starting with it set where the trace's real time falls in
    the file (which starts when the device opens, a load's time before the
    first frame)."""
    if not os.environ.get("DISPLAY"):
        raise Skipped("no display (a windowed run needs one)")
    wav, env = wave_writer(tmp)
    script, trace = os.path.join(tmp, "pause.json"), os.path.join(tmp, "pause.jsonl")
    session = os.path.join(tmp, "session.json")
    with open(script, "w") as f:
        json.dump({"events": [{"t": CLICK, "click": "ButtonStart"}, {"t": 2.5, "key": "Escape"},
                              {"t": 5.5, "key": "Escape"}]}, f)
    p = subprocess.run([RAILSHOT, "--scene", level1_start(tmp, menu_beds=False), "--data-dir",
                        os.path.join(tmp, "data"), "--seconds", "7.5", "--input", script, "--trace", trace,
                        "--record", session], capture_output=True, text=True, timeout=300,
                       env=dict(os.environ, **env))
    if p.returncode != 0 and "window" in p.stderr.lower() and "could not" in p.stderr.lower():
        raise Skipped(f"no window could be opened: {p.stderr.strip()}")
    check(p.returncode == 0, f"exit status {p.returncode}: {p.stderr.strip()[-400:]}")
    with open(trace) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    with open(session) as f:
        frame_times = json.load(f)["frameTimes"]
    rate, samples, _ = read_recording(wav, lines, p.stderr)
    end = lambda line: audio_e2e_test.frame_end(frame_times, line)  # noqa: E731
    pauses = [l for l in lines if l["kind"] == "pause"]
    check([l["value"] for l in pauses] == [True, False], f"pause lines {[(l['value'], l['rt']) for l in pauses]}")
    pause, resume = pauses
    beds = [(l["bed"], l["name"], l["frame"]) for l in lines if l["kind"] == "music" and l["name"]]
    taps = [l for l in lines if l["kind"] == "sound" and l["name"] == "button_tap"]
    check(taps and beds == [("music", "level1", taps[0]["frame"])], f"music lines {beds}, the tap {taps[:1]}")
    tap = taps[0]

    # The first sound in the file is the tap with the track: it was played
    # between the tap frame's start and its end, so a position in the file is
    # the trace's real time plus `offset`, give or take that frame's length.
    starts = audio_e2e_test.onsets(rate, samples, threshold=0.02 * 32767)
    check(starts, "nothing heard in the recording")
    offset = starts[0] - tap["rt"]
    slack = end(tap) - tap["rt"]

    def rms(a, b):
        a, b = a + offset, b + offset
        part = samples[max(0, int(a * rate)):int(b * rate)]
        check(len(part) > rate // 2, f"{len(part)} samples from {a:.2f} to {b:.2f} s of the file")
        return dbfs(math.sqrt(sum(v * v for v in part) / len(part)))

    # Each stretch is kept off the frames where the sound starts or stops (the
    # key's frame, from its start to its end), by the tap frame's length and
    # a third to half a second more: the output may lag a frame behind.
    before = rms(end(tap) + slack + 0.3, pause["rt"] - slack - 0.3)
    during = rms(end(pause) + slack + 0.5, resume["rt"] - slack - 0.5)
    after = rms(end(resume) + slack + 0.5, end(resume) + slack + 1.5)
    print(f"music before the pause {before:.1f} dBFS, under it {during:.1f} dBFS, after it {after:.1f} dBFS")
    check(before > -45 and after > -45, f"the music before ({before:.1f} dBFS) and after ({after:.1f} dBFS)")
    check(during < -80, f"heard under the pause screen: {during:.1f} dBFS")


def recorded(tmp):
    lines, rate, samples, _, frame_end = recorded_fight(tmp)
    full = 32767
    peak = max((abs(v) for v in samples), default=0)
    check(peak > 0.05 * full, f"the recording is silent (peak {peak})")

    played = [l for l in lines if l["kind"] == "sound"]
    shots = [l for l in played if l["name"] == "pistol_shot"]
    check(played and played[0]["name"] == "button_tap" and len(shots) >= MAGAZINE,
          f"sounds traced: {[l['name'] for l in played][:12]}")

    window = rate // 100  # 10 ms

    def level(t):
        """Loudest sample of the 10 ms window starting at t seconds of the file."""
        i = max(0, int(t * rate))
        return max((abs(v) for v in samples[i:i + window]), default=0)

    # The file starts when the device opens, before the first frame: the
    # start button's tap (after half a second of silence) sets where the
    # trace's real time falls in it.
    # The tap was played somewhere in its frame, so a position found from it
    # is good to that frame's length (`slack`) either way.
    starts = audio_e2e_test.onsets(rate, samples, threshold=0.02 * full)
    check(starts, "no sound starts in the recording")
    offset = starts[0] - played[0]["rt"]
    slack = frame_end(played[0]) - played[0]["rt"]

    # A rise at every traced shot: loud from its frame's start to 50 ms past
    # the frame's end, against the quietest moment of the 120 ms before the
    # frame's start (that start as early as the slack allows, and as late).
    for s in shots:
        at, until = s["rt"] + offset - slack, frame_end(s) + offset + slack
        loud = max(level(at - 0.01 + k * 0.01) for k in range(int(round((until - at) * 100)) + 7))
        before = min(level(at - 0.13 + k * 0.01) for k in range(int(round(slack * 100)) + 11))
        check(loud > 0.05 * full and loud > 3 * before,
              f"no peak at the shot traced at {s['rt']:.3f} s (file {at:.3f} s): {loud} after, {before} before")

    # Quiet wherever the trace says nothing plays: from the end of every
    # sound started before (its length from its file, from its frame's end)
    # to the next start, for the stretches of half a second and more.
    ends, quiet_spans = 0.0, []
    for a, b in zip(played, played[1:] + [None]):
        ends = max(ends, frame_end(a) + sound_seconds(a["name"]))
        # Kept off its ends by the tap frame's length, as the positions are.
        if b is not None and (b["rt"] - slack) - (ends + slack) >= 0.5:
            quiet_spans.append((ends + slack, b["rt"] - slack))
    check(quiet_spans, f"no quiet stretch in the fight: {[(l['name'], l['rt']) for l in played]}")
    for a, b in quiet_spans:
        quiet = max(level(t / 100) for t in range(int((a + 0.05 + offset) * 100), int((b - 0.03 + offset) * 100)))
        check(quiet < 0.01 * full, f"sound in the quiet from {a:.2f} to {b:.2f} s: {quiet}")


def sound_seconds(name):
    """Length of content/sounds/NAME.json as it renders (engine/audio/synth.h)."""
    with open(os.path.join(CONTENT, "sounds", name + ".json")) as f:
        p = json.load(f)
    one = p.get("attack", 0) + p.get("sustain", 0.1) + p.get("decay", 0.1)
    repeat = p.get("repeat", 1)
    return repeat * one + (repeat - 1) * p.get("repeatGap", 0)


def named(tmp):
    p = subprocess.run([RAILSHOT, "--list-components"], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, f"--list-components: exit {p.returncode}")
    sound_fields, names = set(), set()
    components = json.loads(p.stdout)["components"]
    types = {c["name"] for c in components}
    for c in components:
        for f in c.get("fields", []):
            if isinstance(f.get("type"), dict) and f["type"].get("type") == "sound":
                sound_fields.add((c["name"], f["name"]))
                if f.get("default"):
                    names.add(f["default"])

    def given(v, component=None):
        if isinstance(v, dict):
            component = v.get("type", component)
            for k, x in v.items():
                if isinstance(x, str) and (component, k) in sound_fields:
                    names.add(x)
                # An override names its component by key: {"Enemy": {"shotSound": ...}}.
                given(x, k if k in types else component)
        elif isinstance(v, list):
            for x in v:
                given(x, component)

    for folder in ("scenes", "templates"):
        for root, _, files in os.walk(os.path.join(CONTENT, folder)):
            for name in files:
                if name.endswith(".json"):
                    with open(os.path.join(root, name)) as f:
                        given(json.load(f))
    files = {n[:-5] for n in os.listdir(os.path.join(CONTENT, "sounds")) if n.endswith(".json")}
    check(names - files == set(), f"named without a file: {sorted(names - files)}")
    check(files - names == set(), f"sound files no component plays: {sorted(files - names)}")


def menu_switch(tmp):
    data = os.path.join(tmp, "data")
    script = os.path.join(tmp, "click.json")
    with open(script, "w") as f:
        json.dump({"events": [{"t": 0.5, "click": "ButtonSound"}]}, f)

    def run(n):
        trace, dump = os.path.join(tmp, f"t{n}.jsonl"), os.path.join(tmp, f"d{n}.json")
        p = subprocess.run([RAILSHOT, "--headless", "--strict", "--scene", "start", "--data-dir", data, "--seconds", "1",
                            "--input", script, "--trace", trace, "--dump", dump],
                           capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"run {n}: exit {p.returncode}: {p.stderr.strip()[-300:]}")
        with open(trace) as f:
            lines = [json.loads(line) for line in f if line.strip()]
        with open(dump) as f:
            caption = next(c["fields"]["text"] for o in json.load(f)["objects"] if o["path"].endswith("ButtonSound/Caption")
                           for c in o["components"] if c["type"] == "Text")
        stored = [l["value"] for l in lines if l["kind"] == "prefs" and l["key"] == "SoundOn"]
        return [l["name"] for l in lines if l["kind"] == "sound"], stored, caption

    heard, stored, caption = run(1)
    check((heard, stored, caption) == ([], [0], "Sound: Off"), f"first click: {heard} {stored} {caption}")
    p = subprocess.run([RAILSHOT, "debug", "show", "--data-dir", data], capture_output=True, text=True, timeout=60)
    check(json.loads(p.stdout).get("SoundOn") == 0, f"stored settings: {p.stdout}")
    heard, stored, caption = run(2)
    check((heard, stored, caption) == (["button_tap"], [1], "Sound: On"), f"second run's click: {heard} {stored} {caption}")


CASES = {"trace": trace, "recorded": recorded, "music": with_music, "paused": paused, "named": named,
         "menu_switch": menu_switch}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
