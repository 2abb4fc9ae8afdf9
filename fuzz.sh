#!/usr/bin/env bash
# ./fuzz.sh [N] [SEED]: builds build/asan (AddressSanitizer + UBSan) and runs
# every fuzz target on N mutated inputs (default 100000), 2 targets at a
# time (RAILSHOT_JOBS sets the build jobs and at most that many processes).
# RAILSHOT_FUZZ_TARGETS="play" runs only the named targets and
# RAILSHOT_FUZZ_SHARDS=K splits each target's N inputs over K processes
# (tests/fuzz/run.sh).
# One line per target with its figures; a crash, a hang over 20 s or a
# sanitizer report fails the run and keeps the input in
# build/asan/fuzz-findings. The test suite runs the same targets briefly.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/build-common.sh"
cd "$RAILSHOT_ROOT"
runs=${1:-100000}
seed=${2:-1}
rs_configure build/asan -DCMAKE_BUILD_TYPE=Debug -DRAILSHOT_SANITIZE=ON -DRAILSHOT_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" >/dev/null || rs_fail "configuring build/asan"
cmake --build build/asan -j"$RAILSHOT_JOBS" || rs_fail "building build/asan"
jobs=$((RAILSHOT_JOBS < 5 ? RAILSHOT_JOBS : 5))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
tests/fuzz/run.sh build/asan "$runs" "$seed" "$jobs" || rs_fail "fuzzing found a problem (see build/asan/fuzz-findings)"
echo "fuzz.sh: $runs inputs per target, no crash, hang or sanitizer report"
