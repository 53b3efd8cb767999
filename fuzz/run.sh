#!/usr/bin/env bash
# Runs fuzz targets on their seed corpora for a while each:
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# BUILD_DIR is a build made with -DPRUEFPLATZ_FUZZ=ON. New inputs go to a
# scratch corpus under BUILD_DIR/fuzz/corpus (the committed seeds are only
# read); a crash or a broken invariant leaves its input in
# BUILD_DIR/fuzz/crash-* and makes the script fail. The targets run side by
# side. FUZZ_RUNS=N ends a target after N executions if that comes first;
# FUZZ_CPUS="0 1 2" pins the targets to those cores in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/corpus/*/; do targets+=("$(basename "$f")"); done
fi
logs="$build/fuzz/logs"
mkdir -p "$logs"
read -r -a cpus <<<"${FUZZ_CPUS:-}"

run_one() {
  local t=$1 pin=()
  local scratch="$build/fuzz/corpus/$t"
  mkdir -p "$scratch"
  if [[ -n ${2:-} ]]; then pin=(taskset -c "$2"); fi
  "${pin[@]}" "$build/fuzz/fuzz_$t" "$scratch" "fuzz/corpus/$t" -max_total_time="$seconds" \
    -runs="${FUZZ_RUNS:--1}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crash-$t-" >"$logs/$t.log" 2>&1
}

pids=()
names=()
status=0
for t in "${targets[@]}"; do
  cpu=""
  if ((${#cpus[@]} > 0)); then cpu=${cpus[${#pids[@]} % ${#cpus[@]}]}; fi
  run_one "$t" "$cpu" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log")
    took=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$logs/$t.log")
    printf 'fuzz %-14s ok   %s runs in %s s\n' "$t" "${runs:-?}" "${took:-$seconds}"
  else
    printf 'fuzz %-14s FAILED, see %s\n' "$t" "$logs/$t.log"
    tail -n 30 "$logs/$t.log"
    status=1
  fi
done
exit $status
