#!/usr/bin/env bash
# A fuzzing campaign: every target at once, each for FUZZ_SECONDS (default one hour) with
# FUZZ_WORKERS processes of its own (default 1), so the default is one CPU-hour per target. A crash
# does not end a target's run: every finding is kept and the run goes on. The corpora grow in
# build/fuzz/campaign/<target>/corpus, from the seeds of fuzz/corpus/<target>, and carry over to
# the next campaign. Fails when any target found something.
# Arguments: the targets to run (default all), named as in fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-3600}
workers=${FUZZ_WORKERS:-1}
build=build/fuzz

if [[ ! -d "$build/fuzz" ]]; then
  echo "Build the fuzz targets first: bash scripts/fuzz-smoke.sh (or cmake --preset fuzz)" >&2
  exit 2
fi
cmake --build "$build" -j "$(nproc)"

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

campaign="$build/campaign"
declare -A pids
for target in "${targets[@]}"; do
  work="$campaign/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  # -fork keeps going after a crash with -ignore_crashes; time-outs and running out of memory
  # are findings too.
  "$build/fuzz/fuzz_$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=0 \
    -ignore_ooms=0 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1 &
  pids[$target]=$!
done

found=0
for target in "${targets[@]}"; do
  wait "${pids[$target]}" || true
  work="$campaign/$target"
  findings=$(find "$work/artifacts" -type f | wc -l)
  corpus=$(find "$work/corpus" -type f | wc -l)
  echo "fuzz_$target: $(grep -E '^#[0-9]+' "$work/log" | tail -1)"
  echo "  corpus $corpus inputs, findings $findings (in $work/artifacts)"
  [[ $findings -eq 0 ]] || found=1
done
exit "$found"
