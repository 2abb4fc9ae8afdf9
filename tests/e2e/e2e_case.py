# tests/e2e/e2e_case.py
# What end-to-end scripts share: the failure and skip of a case, the check,
# and the runner. A script is called as `SCRIPT RAILSHOT CASE`; the runner
# gives the case a fresh temporary folder and prints one line:
#   ok   CASE          exit status 0
#   FAIL CASE: why     exit status 1
#   skip CASE: why     exit status 77 (ctest's SKIP_RETURN_CODE)
# A wrong command line prints the usage and exits 2.
import os
import sys
import tempfile

SKIP = 77


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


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
