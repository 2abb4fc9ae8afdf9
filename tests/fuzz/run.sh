#!/usr/bin/env bash
# tests/fuzz/run.sh BUILD_DIR RUNS [SEED] [JOBS]: runs every fuzz target of
# BUILD_DIR with RUNS mutated inputs each (seeded, so the same SEED gives the
# same inputs), JOBS processes at a time. Prints one line per process;
# findings (crashing or hanging inputs) go to BUILD_DIR/fuzz-findings. Exits
# 1 when any target failed.
#   RAILSHOT_FUZZ_TARGETS="play ..."  only these targets (default: all)
#   RAILSHOT_FUZZ_SHARDS=K            each target's RUNS split over K processes,
#                                     seeded SEED*1000+1 .. SEED*1000+K (default 1:
#                                     one process seeded SEED)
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

targets=${RAILSHOT_FUZZ_TARGETS:-scene template asset input prefs play}
shards=${RAILSHOT_FUZZ_SHARDS:-1}

# run_target TARGET RUNS SEED NAME: one process of one target.
run_target() {
    local t=$1 n=$2 s=$3 log="$findings/$4.log" start=$SECONDS status=0
    local -n seeds="seeds_$t"
    "$build/tests/fuzz/railshot_fuzz_$t" --runs "$n" --seed "$s" --hang-seconds 20 \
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
for t in $targets; do
    for ((k = 1; k <= shards; k++)); do
        n=$((runs / shards + (k <= runs % shards ? 1 : 0)))
        if ((shards == 1)); then s=$seed name=$t; else s=$((seed * 1000 + k)) name=$t-$k; fi
        while (($(jobs -rp | wc -l) >= jobs)); do wait -n || failed=1; done
        run_target "$t" "$n" "$s" "$name" &
        pids+=($!)
    done
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
