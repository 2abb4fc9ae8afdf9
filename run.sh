#!/usr/bin/env bash
# Installs what is missing, builds the game (build/release, shared with
# test.sh) and runs it with the given arguments. Without a display it runs
# headless with the autoplayer for 30 seconds instead of opening a window.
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
    # A length given on the command line wins over the 30 s default (the
    # command refuses --frames and --seconds together).
    length=(--seconds 30)
    for arg in "$@"; do
        case "$arg" in
        --frames | --frames=* | --seconds | --seconds=*) length=() ;;
        esac
    done
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY unset): running headless with autoplay${length:+ for 30 s}"
    exec "$railshot" --headless --autoplay "${length[@]}" "$@"
fi
exec "$railshot" "$@"
