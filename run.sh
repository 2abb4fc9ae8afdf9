#!/usr/bin/env bash
# Installs what is missing, builds the game (build/release, shared with
# test.sh) and runs it with the given arguments. Without a display it runs
# headless with the autoplayer, on a fresh temporary data folder, instead of
# opening a window.
# Arguments are passed on unchanged and relative paths in them are taken
# from the folder run.sh was called from.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/build-common.sh"

"$RAILSHOT_ROOT/scripts/install-deps.sh" || rs_fail "installing dependencies"

build="$RAILSHOT_ROOT/build/release"
rs_configure "$build" "${RAILSHOT_RELEASE_ARGS[@]}" >/dev/null || rs_fail "configuring build/release"
cmake --build "$build" --target railshot -j"$RAILSHOT_JOBS" || rs_fail "building railshot"

railshot="$build/app/railshot"
[[ -x "$railshot" ]] || rs_fail "$railshot was not built"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    # The autoplayer plays the catalogue through and quits after the last
    # level, on a fresh data folder of its own unless one is given.
    data=()
    given=no
    for arg in "$@"; do
        case "$arg" in
        --data-dir | --data-dir=*) given=yes ;;
        esac
    done
    if [[ $given == no ]]; then
        tmp=$(mktemp -d "${TMPDIR:-/tmp}/railshot-run.XXXXXX")
        trap 'rm -rf "$tmp"' EXIT
        data=(--data-dir "$tmp/data")
    fi
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY unset): running headless with autoplay"
    "$railshot" --headless --autoplay "${data[@]}" "$@"
    exit $?
fi
exec "$railshot" "$@"
