#!/usr/bin/env python3
# tests/engine/audio/audio_e2e_test.py
# Sound through the railshot command, on tests/fixtures/audio/beeps.json: a
# scene whose AudioSources play a shot, a head hit, a barrel blast and a
# button tap at 0.5, 1.2, 2.0 and 3.2 s.
#   recorded        a windowed run with OpenAL Soft's wave writer as the
#                   output (chosen by its configuration file, ALSOFT_CONF):
#                   each sound is played in the first frame at or past its
#                   time; the WAV is not silent and its sounds start where
#                   the trace's sound lines are, relative to each other, each
#                   within the frame it was played in (the frame times the
#                   run recorded, so that long frames on a loaded machine
#                   move the window rather than fail it)
#   headless_trace  a headless run traces the four sounds at their frames,
#                   with positions, and opens no device (one info line)
#   switch_off      "railshot sound off" is stored; the next windowed run
#                   records silence but still traces the sounds
#   bad_sound       a scene naming a bad sound file is refused: exit 2,
#                   the message names the sound file, the key and the field
#
#   audio_e2e_test.py RAILSHOT CASE     exit 0 passed, 1 failed, 77 skipped
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import e2e_case  # noqa: E402
from e2e_case import Failed, Skipped, check  # noqa: E402

RAILSHOT = ""
FIXTURES = os.environ.get("RAILSHOT_FIXTURES", os.path.join(os.path.dirname(__file__), "..", "..", "fixtures"))
CONTENT = os.environ.get("RAILSHOT_CONTENT_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "content"))
SCENE = os.path.join(FIXTURES, "audio", "beeps.json")
EXPECTED = [("pistol_shot", 0.5), ("enemy_head_hit", 1.2), ("barrel_blast", 2.0), ("button_tap", 3.2)]


def run(args, env=None, timeout=120):
    e = dict(os.environ)
    e.update(env or {})
    p = subprocess.run([RAILSHOT] + args, capture_output=True, text=True, timeout=timeout, env=e)
    return p.returncode, p.stdout, p.stderr


def read_trace(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def channel_peak(path):
    """The loudest sample of any channel of a 16-bit WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    check(at >= 0, f"{path}: no data chunk")
    body = data[at + 8:]
    values = struct.unpack(f"<{len(body) // 2}h", body[:len(body) // 2 * 2])
    return max((abs(v) for v in values), default=0)


def read_wav(path):
    """(rate, mono samples as ints): channels averaged. 16-bit PCM, plain or extensible."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path} is not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        kind, length = struct.unpack("<4sI", data[pos:pos + 8])
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif kind == b"data":
            # The writer fixes the length when the device closes; read to the
            # end in case it did not.
            body = data[pos + 8:]
            break
        pos += 8 + length + (length & 1)
    check(fmt is not None and body is not None, f"{path}: no fmt or data chunk")
    _, channels, rate, _, _, bits = fmt
    check(bits == 16, f"{path}: {bits}-bit samples (16 expected)")
    count = len(body) // (2 * channels)
    values = struct.unpack(f"<{count * channels}h", body[:count * channels * 2])
    mono = [sum(values[i * channels:(i + 1) * channels]) // channels for i in range(count)]
    return rate, mono


def onsets(rate, samples, threshold, quiet=0.1):
    """Times (s) where the level rises above threshold after `quiet` seconds below it (10 ms windows)."""
    window = rate // 100
    found, below = [], quiet
    for start in range(0, len(samples) - window, window):
        level = max(abs(v) for v in samples[start:start + window])
        if level >= threshold:
            if below >= quiet:
                found.append(start / rate)
            below = 0
        else:
            below += window / rate
    return found


def windowed_run(tmp, data_dir):
    if not os.environ.get("DISPLAY"):
        raise Skipped("no display (a windowed run needs one)")
    wav = f"{tmp}/out.wav"
    conf = f"{tmp}/alsoft.conf"
    with open(conf, "w") as f:
        f.write(f"[general]\ndrivers = wave\nfrequency = 44100\nsample-type = int16\nchannels = stereo\n"
                f"[wave]\nfile = {wav}\n")
    trace, session = f"{tmp}/t.jsonl", f"{tmp}/session.json"
    env = {"ALSOFT_CONF": conf}
    if "ASAN_OPTIONS" in os.environ:
        # In the sanitizer build, GCC 12's LeakSanitizer can fault while it
        # reads the dynamic thread-local storage of a windowed run with an
        # open OpenAL device ("Tracer caught signal 11"): a fault of the leak
        # checker's own, not a leak. These two runs go without the leak check;
        # AddressSanitizer and UBSan still watch them.
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    # The sounds are timed in game time, which falls behind the real time
    # of --seconds when frames are longer than the engine's largest step: 8
    # real seconds reach the last sound's 3.2 s at well under half speed.
    code, _, err = run(["--scene", SCENE, "--seconds", "8", "--trace", trace, "--data-dir", data_dir,
                        "--record", session], env=env)
    if code != 0 and "window" in err.lower() and "could not" in err.lower():
        raise Skipped(f"no window could be opened: {err.strip()}")
    check(code == 0, f"exit {code}: {err}")
    check(os.path.exists(wav), f"no WAV written (stderr: {err})")
    with open(session) as f:
        frame_times = json.load(f)["frameTimes"]
    return read_trace(trace), read_wav(wav), frame_times


def frame_length(frame_times, frame):
    """Real seconds of frame FRAME (counted from 1, as trace lines count
    them), from a recorded session's frame times: its line's real time is the
    frame's start, the previous frame's real time plus this length."""
    return frame_times[frame - 1] if 0 < frame <= len(frame_times) else 0.0


def frame_end(frame_times, line):
    """Real time at which the frame of a trace line ended (the next frame's
    start): what the frame does, such as playing a sound, happens between the
    line's real time and this."""
    return line["rt"] + frame_length(frame_times, line["frame"] + 1)


def sound_lines(lines):
    return [l for l in lines if l["kind"] == "sound"]


def recorded(tmp):
    lines, (rate, samples), frame_times = windowed_run(tmp, f"{tmp}/data")
    sounds = sound_lines(lines)
    check([s["name"] for s in sounds] == [n for n, _ in EXPECTED], f"sound lines {sounds}")
    for s, (_, at) in zip(sounds, EXPECTED):
        # Played in the first frame at or after its time: the frame's clock
        # has reached it, the previous frame's (less by at most this frame's
        # real length) had not. A world sound waits in game time, an
        # interface sound (the tap) in real time.
        clock = "rt" if s.get("ui") else "t"
        step = frame_length(frame_times, s["frame"])
        check(at - 1e-6 <= s[clock] < at + step + 1e-6,
              f"{s['name']} at {s[clock]:.4f} s ({clock}) in a frame of {step:.4f} s, expected at {at} s")
    peak = max(abs(v) for v in samples)
    check(peak > 0.05 * 32767, f"the recording is silent (peak {peak})")
    starts = onsets(rate, samples, threshold=0.02 * 32767)
    check(len(starts) == len(EXPECTED), f"{len(starts)} sounds heard at {starts}, expected {len(EXPECTED)}")
    # The file starts when the device opens, before the first frame: compare
    # each start with the first, as the trace's times are. A sound is played
    # somewhere in its frame, between the line's real time and the frame's
    # end; past those, 60 ms for the mixer's period and the 10 ms windows.
    first = sounds[0]
    for s, heard in zip(sounds, starts):
        got = heard - starts[0]
        low = s["rt"] - frame_end(frame_times, first) - 0.06
        high = frame_end(frame_times, s) - first["rt"] + 0.06
        check(low <= got <= high, f"{s['name']} heard {got:.3f} s after the first, traced "
              f"{s['rt'] - first['rt']:.3f} s (played {low + 0.06:.3f} to {high - 0.06:.3f} s after it)")
    # Silence before the first sound.
    check(max(abs(v) for v in samples[:int(starts[0] * rate) - rate // 100]) < 0.02 * 32767,
          "sound before the first play")


def headless_trace(tmp):
    trace = f"{tmp}/t.jsonl"
    code, _, err = run(["--headless", "--scene", SCENE, "--seconds", "4", "--trace", trace, "--data-dir", f"{tmp}/d"])
    check(code == 0, f"exit {code}: {err}")
    lines = read_trace(trace)
    sounds = sound_lines(lines)
    # 1/60 s frames: 0.5 s is frame 30, 1.2 s frame 72, 2 s frame 120, 3.2 s frame 192.
    got = [(s["name"], s["frame"]) for s in sounds]
    check(got == [("pistol_shot", 30), ("enemy_head_hit", 72), ("barrel_blast", 120), ("button_tap", 192)],
          f"sound lines {got}")
    check([round(v, 4) for v in sounds[0]["position"]] == [1, 1, 6], f"shot position {sounds[0]}")
    check(sounds[3].get("ui") is True and "position" not in sounds[3], f"the tap is an interface sound: {sounds[3]}")
    infos = [l["text"] for l in lines if l["kind"] == "log" and l["text"].startswith("Sound:")]
    check(infos == ["Sound: headless run, no sound device opened"], f"sound log lines {infos}")


def switch_off(tmp):
    data = f"{tmp}/data"
    code, out, err = run(["sound", "off", "--data-dir", data])
    check(code == 0 and out.strip() == "sound off", f"sound off: exit {code}: {out} {err}")
    code, out, _ = run(["debug", "show", "--data-dir", data])
    check(json.loads(out).get("SoundOn") == 0, f"stored switch: {out}")
    lines, (rate, samples), _ = windowed_run(tmp, data)
    check(len(sound_lines(lines)) == len(EXPECTED), "the sounds are still traced")
    peak = max([abs(v) for v in samples] or [0])
    check(peak < 0.01 * 32767, f"sound is off but the recording peaks at {peak}")
    code, out, _ = run(["sound", "on", "--data-dir", data])
    check(code == 0, "sound on")
    code, out, _ = run(["debug", "show", "--data-dir", data])
    check(json.loads(out).get("SoundOn") == 1, f"stored switch: {out}")


def bad_sound(tmp):
    # The bundled content, with the test sounds (one of them broken) as its sounds.
    content = f"{tmp}/content"
    os.mkdir(content)
    for entry in os.listdir(CONTENT):
        if entry != "sounds":
            os.symlink(os.path.join(CONTENT, entry), os.path.join(content, entry))
    os.symlink(os.path.join(FIXTURES, "audio", "sounds"), os.path.join(content, "sounds"))
    code, _, err = run(["--headless", "--scene", os.path.join(FIXTURES, "audio", "bad_sound.json"), "--frames", "1",
                        "--data-dir", f"{tmp}/d"],
                       env={"RAILSHOT_CONTENT_DIR": content})
    check(code == 2, f"exit {code} (2 expected): {err}")
    for part in ("broken.json: decay: must be from 0 to 10 seconds", "Bad/Gun", "AudioSource.sound"):
        check(part in err, f"'{part}' not in the message: {err}")


CASES = {"recorded": recorded, "headless_trace": headless_trace, "switch_off": switch_off, "bad_sound": bad_sound}


if __name__ == "__main__":
    sys.exit(e2e_case.run(CASES, globals()))
