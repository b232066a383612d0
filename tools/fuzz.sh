#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# RUNS inputs (default 20000), starting from its committed corpus, with a fixed
# seed so that a run is repeatable. Prints one line per target with the runs
# done. Inputs found on the way stay in build-fuzz/corpus/TARGET; a crash stops
# the script and leaves its input in build-fuzz/crashes/TARGET/.
#
#   tools/fuzz.sh            # the short run of the test command
#   tools/fuzz.sh 1000000    # a longer search
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
case $runs in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [RUNS]" >&2; exit 2 ;; esac

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVELA_FUZZ=ON \
  -DORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target orvela_fuzz

# The targets run side by side; each prints its line when all have ended.
# The index target replays each input through several whole indexes, and the
# search target through several whole searches, so they run far slower than
# the others; they take a fifth and a tenth of the runs, so that no target
# holds the test command up.
runs_for() {
  case $1 in index) echo $(((runs + 4) / 5)) ;; search) echo $(((runs + 9) / 10)) ;; *) echo "$runs" ;; esac
}

run_target() {
  local target=$1 seeds=$2
  local work="$build/corpus/$target" crashes="$build/crashes/$target"
  # A fresh working corpus each time: the same seeds and seed give the same run.
  rm -rf "$work" "$crashes"
  mkdir -p "$work" "$crashes"
  "$build/bin/fuzz_$target" -runs="$(runs_for "$target")" -seed=1 -max_len=8192 -timeout=30 \
    -artifact_prefix="$crashes/" "$work" "$seeds" >"$build/fuzz-$target.log" 2>&1
}

targets=()
pids=()
for seeds in "$root"/tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  targets+=("$target")
  run_target "$target" "$seeds" &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$build/fuzz-$target.log"
  if wait "${pids[$i]}"; then
    done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1)
    printf 'fuzz %-16s %s (corpus %d inputs)\n' "$target" "${done_line:-no run count in $log}" \
      "$(find "$build/corpus/$target" -type f | wc -l)"
  else
    status=1
    echo "fuzz $target: FAILED; input kept in $build/crashes/$target/, log in $log" >&2
    grep -E 'ERROR|check failed|SUMMARY|^  ' "$log" | head -20 >&2 || true
  fi
done
exit $status
