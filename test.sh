#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice:
#   build/release  optimised, assertions on, warnings as errors
#   build/asan     AddressSanitizer + UndefinedBehaviorSanitizer, -O1
# and builds the browser page (build/web, through ./web.sh, alongside the
# two desktop builds) and tests it in headless Chromium.
# Both folders are kept and reused by the next run. Tests that draw run under
# a virtual X screen when there is no display. Stops at the first failing
# step with a non-zero status. Each phase prints its wall time as it ends,
# and all of them again before the summary, which is the last line.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/build-common.sh"
cd "$RAILSHOT_ROOT"

# Wall time of each phase, printed as it ends and again before the summary.
phase_times=()
phase_start=$SECONDS
phase_name="installing packages"
"$RAILSHOT_ROOT/scripts/install-deps.sh" || rs_fail "installing dependencies"
"$RAILSHOT_ROOT/scripts/install-web-deps.sh" "$RAILSHOT_ROOT/build/web-deps" || rs_fail "installing the browser build's dependencies"

# Without a display, the whole ctest run goes under one Xvfb screen the size
# of the game's portrait window. -noreset: by default an X server resets
# whenever its last client disconnects and refuses connections meanwhile, so
# with tests opening and closing windows in parallel a window could find no
# display right after its test saw one.
run_tests=()
if [[ -z "${DISPLAY:-}" ]]; then
    run_tests=(xvfb-run -a -s "-screen 0 540x960x24 -noreset")
fi

# Every test binary also runs whole, twice, in shuffled order; new seeds each
# run (RAILSHOT_SHUFFLE_SEEDS="A;B" repeats a run).
if [[ -z "${RAILSHOT_SHUFFLE_SEEDS:-}" ]]; then
    seed_a=$((RANDOM + 1))
    RAILSHOT_SHUFFLE_SEEDS="$seed_a;$((seed_a + 1 + RANDOM % 1000))"
fi
echo "test.sh: shuffled test runs use seeds ${RAILSHOT_SHUFFLE_SEEDS/;/ and }"
shuffle_args=("-DRAILSHOT_SHUFFLE_SEEDS=$RAILSHOT_SHUFFLE_SEEDS")

total_passed=0
total_failed=0
total_skipped=0

# test_build DIR [ENV=VALUE...]: run DIR's ctest, add its counts to the
# totals, and stop with the summary if anything failed.
test_build() {
    local dir=$1
    shift
    local log="$dir/ctest-output.log"
    local status=0
    # No test runs longer than 10 minutes, so a hung one cannot eat the CI budget.
    env "$@" "${run_tests[@]}" ctest --test-dir "$dir" --output-on-failure -j"$RAILSHOT_JOBS" --timeout 600 \
        2>&1 | tee "$log" || status=$?

    local line total=0 failed=0 skipped
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [[ -n "$line" ]]; then
        failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
        total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fi
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\((Skipped|Disabled)\)[[:space:]]*$' "$log" || true)
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
    total_passed=$((total_passed + total - failed - skipped))

    if ((status != 0)); then
        echo "test.sh: tests failed in $dir (ctest exit status $status)"
        summary FAILED
        exit 1
    fi
}

# phase NAME: the phase before it ends (its wall time printed and kept for
# the summary) and NAME begins; "" ends the last one.
phase() {
    local now=$SECONDS
    if [[ -n "$phase_name" ]]; then
        echo "test.sh: phase '$phase_name' took $((now - phase_start)) s"
        phase_times+=("$phase_name $((now - phase_start)) s")
    fi
    phase_name=$1
    phase_start=$now
}

summary() {
    phase ""
    if ((${#phase_times[@]} > 0)); then
        local joined
        joined=$(printf '%s, ' "${phase_times[@]}")
        echo "test.sh: wall time by phase: ${joined%, } (all $SECONDS s)"
    fi
    local line="$1: $total_passed passed, $total_failed failed"
    if ((total_skipped > 0)); then
        line+=", $total_skipped skipped"
    fi
    echo "$line"
}

# --- build/web, in the background ---------------------------------------------
# The page builds (incrementally, reusing build/web) while the desktop builds
# and tests run; the browser test at the end waits for it.
mkdir -p build
web_log=build/web-build.log
"$RAILSHOT_ROOT/web.sh" --build-only >"$web_log" 2>&1 &
web_pid=$!
web_start=$SECONDS

# --- build/release -----------------------------------------------------------
phase "build/release build"
rs_configure build/release "${RAILSHOT_RELEASE_ARGS[@]}" "${shuffle_args[@]}" || rs_fail "configuring build/release"
cmake --build build/release -j"$RAILSHOT_JOBS" || rs_fail "building build/release"
phase "build/release tests"
test_build build/release

# --- build/asan --------------------------------------------------------------
phase "build/asan build"
rs_configure build/asan -DCMAKE_BUILD_TYPE=Debug -DRAILSHOT_SANITIZE=ON -DRAILSHOT_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "${shuffle_args[@]}" || rs_fail "configuring build/asan"
cmake --build build/asan -j"$RAILSHOT_JOBS" || rs_fail "building build/asan"

# LeakSanitizer needs to stop and inspect the process (ptrace); some sandboxes
# forbid that, and then every test would die in LSan itself. A one-line
# program tells: where leak checking cannot run, it is turned off (ASan and
# UBSan still run) and this says so.
detect_leaks=1
probe=build/asan/lsan-probe
if ! { echo 'int main(void) { return 0; }' | cc -x c -fsanitize=address -o "$probe" - &&
    ASAN_OPTIONS=detect_leaks=1 "$probe"; } >/dev/null 2>&1; then
    detect_leaks=0
    echo "test.sh: LeakSanitizer cannot run on this machine; leak checks are off (detect_leaks=0)"
fi
# intercept_tls_get_addr=0: with the Mesa GL driver loaded (headless
# screenshots), the sanitizer's record of dynamic thread-local blocks can hold
# garbage, and the leak check at exit then crashes in its own tracer
# ("Tracer caught signal 11" after "DTLS ... at 0x..."), depending only on
# where the heap happens to lie (the length of a temporary folder's name is
# enough to flip it). Without that record LSan still scans stacks, static TLS
# and globals.
phase "build/asan tests"
test_build build/asan \
    "ASAN_OPTIONS=detect_leaks=$detect_leaks:abort_on_error=1:intercept_tls_get_addr=0" \
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"

# --- fuzz smoke (build/asan) --------------------------------------------------
phase "fuzz smoke"
# A short seeded run of every fuzz target under the sanitizers: the same
# inputs each time, so a failure here is a reproducible bad-data bug.
# ./fuzz.sh N runs the targets longer.
if ! ASAN_OPTIONS="detect_leaks=$detect_leaks:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    tests/fuzz/run.sh build/asan "${RAILSHOT_FUZZ_SMOKE_RUNS:-400}" 1 2; then
    echo "test.sh: the fuzz smoke failed (inputs kept in build/asan/fuzz-findings)"
    total_failed=$((total_failed + 1))
    summary FAILED
    exit 1
fi

# --- the page in a browser ---------------------------------------------------
phase "waiting for build/web"
if ! wait "$web_pid"; then
    tail -n 40 "$web_log"
    echo "test.sh: building build/web failed (log: $web_log)"
    summary FAILED
    exit 1
fi
echo "test.sh: build/web ready $((SECONDS - web_start)) s after it started: $(grep '^web.sh:' "$web_log" | tail -n 1)"
# The browser test plays the page in headless Chromium: menu, start, aim,
# a level won by the autoplay player, the stored progress after a reload.
# Each of its waits is bounded; the whole test gets 20 minutes at most, so a
# hung browser cannot eat the CI budget. RAILSHOT_BROWSER_TEST=0 skips it
# (the page is still built above, warnings as errors).
if [[ "${RAILSHOT_BROWSER_TEST:-1}" != 0 ]]; then
    phase "browser test"
    browser_log=build/web-test.log
    browser_status=0
    NODE_PATH="$RAILSHOT_ROOT/web/test/node_modules" timeout --kill-after=30 1200 \
        node "$RAILSHOT_ROOT/web/test/page_test.js" build/web 2>&1 | tee "$browser_log" || browser_status=$?
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$browser_log" | tail -n 1 || true)
    if [[ -n "$line" ]]; then
        total_passed=$((total_passed + $(cut -d' ' -f1 <<<"$line")))
        total_failed=$((total_failed + $(cut -d' ' -f3 <<<"$line")))
    fi
    if ((browser_status != 0)) || [[ -z "$line" ]]; then
        ((browser_status == 124)) && echo "test.sh: the browser test did not finish within 20 minutes"
        [[ -z "$line" ]] && total_failed=$((total_failed + 1))
        echo "test.sh: the browser test failed (log: $browser_log)"
        summary FAILED
        exit 1
    fi
else
    echo "test.sh: the browser test is off (RAILSHOT_BROWSER_TEST=0)"
fi

echo "test.sh: build/release, build/asan and build/web built, all tests passed in $SECONDS s"
summary summary
