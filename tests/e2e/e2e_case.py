# tests/e2e/e2e_case.py
# What end-to-end scripts share: the failure and skip of a case, the check,
# and the runner. A script is called as `SCRIPT RAILSHOT CASE`; the runner
# gives the case a fresh temporary folder and prints one line:
#   ok   CASE          exit status 0
#   FAIL CASE: why     exit status 1
#   skip CASE: why     exit status 77 (ctest's SKIP_RETURN_CODE)
# A wrong command line prints the usage and exits 2.
#
# A test that drives a running game (a window under a real mouse, a file
# edited while it plays) waits on what the game's trace says, never on a
# sleep: live_trace() names the file a trace grows in while its run plays,
# wait_for_line() polls it with a limit far past what a loaded machine needs.
import json
import os
import sys
import tempfile
import time

SKIP = 77
LIMIT = 120  # seconds a wait for the game may take before it fails


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def live_trace(trace, process):
    """Where the trace of a running game grows until its run ends (then it
    is renamed to `trace`)."""
    return f"{trace}.tmp-{process.pid}"


def trace_lines(path):
    """The whole lines of a trace that may still be growing (none before the
    file is made; a line being written is left for the next look)."""
    if not os.path.exists(path):
        return []
    out = []
    with open(path) as f:
        for line in f:
            if not line.endswith("\n"):
                break
            try:
                out.append(json.loads(line))
            except json.JSONDecodeError:
                break
    return out


def wait_for_line(path, what, start=0, process=None, limit=LIMIT):
    """(index, line) of the first line of a growing trace, from index `start`
    on, that what(line) accepts. Fails after `limit` seconds, or at once when
    `process` (the game) has ended without writing it."""
    deadline = time.monotonic() + limit
    while True:
        ended = process is not None and process.poll() is not None
        lines = trace_lines(path)
        for i in range(start, len(lines)):
            if what(lines[i]):
                return i, lines[i]
        if ended:
            raise Failed(f"the game ended (exit status {process.returncode}) without such a trace line; the last: "
                         f"{lines[-3:]}")
        if time.monotonic() > deadline:
            raise Failed(f"no such trace line within {limit} s; the last: {lines[-3:]}")
        time.sleep(0.02)


def run(cases, script_globals, argv=None):
    """Runs the case named on the command line; returns the exit status. The
    script's RAILSHOT (in script_globals) becomes the railshot command's
    absolute path."""
    argv = sys.argv if argv is None else argv
    script = os.path.basename(argv[0])
    if len(argv) != 3 or argv[2] not in cases:
        print(f"usage: {script} RAILSHOT {'|'.join(cases)}", file=sys.stderr)
        return 2
    script_globals["RAILSHOT"] = os.path.abspath(argv[1])
    name = argv[2]
    with tempfile.TemporaryDirectory(prefix=f"railshot-{name}-") as tmp:
        try:
            cases[name](tmp)
        except Skipped as e:
            print(f"skip {name}: {e}")
            return SKIP
        except Failed as e:
            print(f"FAIL {name}: {e}")
            return 1
    print(f"ok   {name}")
    return 0
