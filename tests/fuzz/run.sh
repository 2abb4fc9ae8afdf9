#!/usr/bin/env bash
# tests/fuzz/run.sh BUILD_DIR RUNS [SEED] [JOBS]: runs every fuzz target of
# BUILD_DIR with RUNS mutated inputs each (seeded, so the same SEED gives the
# same inputs), JOBS targets at a time. Prints one line per target; findings
# (crashing or hanging inputs) go to BUILD_DIR/fuzz-findings. Exits 1 when
# any target failed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
runs=$2
seed=${3:-1}
jobs=${4:-2}
findings="$build/fuzz-findings"
mkdir -p "$findings"
export RAILSHOT_CONTENT_DIR="$root/content"

# The seeds of each target: real content, the test fixtures and the
# regression corpus of bad files.
seeds_scene=("$root/content/scenes" "$root/tests/fixtures")
seeds_template=("$root/content/templates" "$root/tests/fixtures/baddata")
seeds_asset=("$root/content/resources" "$root/tests/fixtures/baddata")
seeds_input=("$root/tests/fixtures/e2e/input.json" "$root/tests/fixtures/e2e/click_nothing.json"
    "$root/tests/fixtures/e2e/bad_input.json" "$root/tests/fixtures/baddata")
seeds_prefs=("$root/tests/fixtures/baddata")
# The playing target's seeds: the shipped content files and settings, wrapped with their names.
python3 "$root/tests/fuzz/play_seeds.py" "$root/content" "$build/fuzz-seeds-play" || exit 1
seeds_play=("$build/fuzz-seeds-play")

run_target() {
    local t=$1 log="$findings/$1.log" start=$SECONDS status=0
    local -n seeds="seeds_$t"
    "$build/tests/fuzz/railshot_fuzz_$t" --runs "$runs" --seed "$seed" --hang-seconds 20 \
        --findings "$findings" "${seeds[@]}" >"$log" 2>&1 || status=$?
    if ((status == 0)); then
        echo "$(tail -n 1 "$log") in $((SECONDS - start)) s"
    else
        echo "railshot-fuzz $t: FAILED (exit status $status); see $log and $findings"
        tail -n 30 "$log"
    fi
    return $status
}

failed=0
pids=()
for t in scene template asset input prefs play; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || failed=1; done
    run_target "$t" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
