#!/usr/bin/env bash
# Longer fuzzing runs: builds the libFuzzer targets (clang, ASan, UBSan) in
# build-fuzz and runs each for RUNS executions, spread over parallel jobs.
#   bash scripts/fuzz.sh [TARGET|all] [RUNS]     (default: all, 10000000)
# TARGET is script, clip, audio or picture. FUZZ_JOBS sets the number of
# parallel jobs (default: one per core but one, between 2 and 15);
# FUZZ_SECONDS, if set, also ends each job after that many seconds.
# Each run grows the target's corpus in build-fuzz/tests/fuzz/corpus/TARGET;
# inputs that crash or hang are kept in build-fuzz/fuzz-crashes/TARGET/.
# Keep such an input in tests/fuzz/regressions/TARGET/ under a short name
# and fix the fault; every CTest run then replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-all}
runs=${2:-10000000}
all_targets=(script clip audio picture)
case "$target" in
  all) targets=("${all_targets[@]}") ;;
  script | clip | audio | picture) targets=("$target") ;;
  *) echo "fuzz.sh: unknown target '$target' (script, clip, audio, picture or all)" >&2; exit 2 ;;
esac
if ! [[ "$runs" =~ ^[0-9]+$ ]] || [ "$runs" -lt 1 ]; then
  echo "fuzz.sh: RUNS must be a positive number" >&2
  exit 2
fi

cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores - 1))}
[ "$jobs" -lt 2 ] && jobs=2
[ "$jobs" -gt 15 ] && jobs=15

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
build_targets=(fuzz_seeds)
for t in "${targets[@]}"; do build_targets+=("fuzz_$t" "fuzz_${t}_corpus"); done
cmake --build build-fuzz --target "${build_targets[@]}" >/dev/null

source=$PWD
build=$PWD/build-fuzz
failed=0
for t in "${targets[@]}"; do
  crashes=$build/fuzz-crashes/$t
  logs=$build/fuzz-logs/$t
  mkdir -p "$crashes" "$logs"
  rm -f "$logs"/fuzz-*.log
  # The target's usual options, with the crash folder moved out of the way
  # of the short CTest runs.
  read -r -a options < <(tr ';' ' ' < "$build/tests/fuzz/fuzz_$t.options" | sed "s|-artifact_prefix=[^ ]*|-artifact_prefix=$crashes/|") || true
  per_job=$(( (runs + jobs - 1) / jobs ))
  [ -n "${FUZZ_SECONDS:-}" ] && options+=(-max_total_time="$FUZZ_SECONDS")
  echo "fuzz.sh: $t: $jobs jobs x $per_job runs; logs in $logs"
  before=$(find "$crashes" -type f | wc -l)
  start=$(date +%s)
  (cd "$logs" && "$build/bin/fuzz_$t" "${options[@]}" -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
     -print_final_stats=1 "$build/tests/fuzz/corpus/$t" "$source/tests/fuzz/regressions/$t" \
     >/dev/null 2>&1) || true
  seconds=$(( $(date +%s) - start ))
  executed=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  rates=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::average_exec_per_sec: *//p' | awk '{s += $1; n++} END {if (n) printf "%d", s / n; else print 0}')
  found=$(( $(find "$crashes" -type f | wc -l) - before ))
  total_rate=$(( executed / (seconds > 0 ? seconds : 1) ))
  echo "fuzz.sh: $t: $executed executions in ${seconds} s (${total_rate}/s in all, ${rates}/s per job)," \
    "$found new crash or hang input(s) in $crashes"
  [ "$found" -gt 0 ] && failed=1
done
exit $failed
