# shellcheck shell=bash
# Sourced by test.sh, run.sh and bench.sh: where the repository is, how many
# build jobs to use, and how to configure a build folder the same way each
# time so that folders are reused between runs.

RAILSHOT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# RAILSHOT_JOBS overrides the job count (default: every core).
RAILSHOT_JOBS=${RAILSHOT_JOBS:-$(nproc)}

# The options of build/release, shared by test.sh and run.sh so that either
# one reuses what the other built.
# shellcheck disable=SC2034  # used by the scripts that source this file
RAILSHOT_RELEASE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAILSHOT_WERROR=ON -DRAILSHOT_SANITIZE=OFF)

# rs_configure DIR [CMAKE_ARGS...]: configure DIR from the repository root.
# A new folder uses Ninja when it is installed, Makefiles otherwise; a folder
# configured before keeps the generator it has, since CMake refuses to switch.
rs_configure() {
    local dir=$1
    shift
    local generator=()
    if [[ ! -f "$dir/CMakeCache.txt" ]]; then
        if command -v ninja >/dev/null 2>&1; then
            generator=(-G Ninja)
        else
            generator=(-G "Unix Makefiles")
        fi
    fi
    cmake -S "$RAILSHOT_ROOT" -B "$dir" "${generator[@]}" "$@"
}

# rs_fail MESSAGE: one line naming the step that failed, then exit 1.
rs_fail() {
    echo "$(basename "$0"): FAILED: $*" >&2
    exit 1
}
