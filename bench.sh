#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (build/bench, Release,
# tests off) and runs every bench_* executable under build/bench/bench/.
# Arguments go to each benchmark, e.g. ./bench.sh --benchmark_filter=Frame
# Benchmarks are not tests: test.sh never runs them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/build-common.sh"
cd "$RAILSHOT_ROOT"

"$RAILSHOT_ROOT/scripts/install-deps.sh" || rs_fail "installing dependencies"

rs_configure build/bench -DCMAKE_BUILD_TYPE=Release -DRAILSHOT_BENCH=ON -DRAILSHOT_TESTS=OFF \
    -DRAILSHOT_WERROR=ON -DRAILSHOT_SANITIZE=OFF || rs_fail "configuring build/bench"
cmake --build build/bench -j"$RAILSHOT_JOBS" || rs_fail "building build/bench"

benches=()
if [[ -d build/bench/bench ]]; then
    mapfile -t benches < <(find build/bench/bench -name CMakeFiles -prune -o \
        -type f -name 'bench_*' -perm -u+x -print | sort)
fi
if ((${#benches[@]} == 0)); then
    echo "bench.sh: no benchmarks built (no build/bench/bench/bench_* executables); nothing to run"
    exit 0
fi

# Every benchmark's output goes to the screen and to a log; the
# "bench <name> <value> <unit>" lines are gathered again at the end.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for b in "${benches[@]}"; do
    echo "=== $b"
    "$b" "$@" 2>&1 | tee -a "$log" || failed+=("$b")
done

echo "=== figures"
grep -E '^bench [^ ]+ [^ ]+ [^ ]+$' "$log" || echo "bench.sh: no figures printed"

if ((${#failed[@]} > 0)); then
    echo "bench.sh: ${#failed[@]} of ${#benches[@]} benchmarks failed: ${failed[*]}" >&2
    exit 1
fi
echo "bench.sh: ran ${#benches[@]} benchmarks"
