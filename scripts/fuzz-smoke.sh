#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each
# one briefly from its seed corpus, all at once; fails when any of them crashes or breaks an
# invariant. The inputs found go to a scratch folder, never into the seeds of the repository.
#   FUZZ_SECONDS  time per target (default 20)
#   FUZZ_RUNS     most inputs per target (default 2000000)
# Arguments: the targets to run (default all), named as in fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

seconds=${FUZZ_SECONDS:-20}
runs=${FUZZ_RUNS:-2000000}
build=build/fuzz

if cmake --list-presets 2>/dev/null | grep -q '"fuzz"'; then
  cmake --preset fuzz >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORBEL_BUILD_FUZZ=ON -DVORBEL_BUILD_GUI=OFF -DVORBEL_BUILD_TESTS=OFF \
    -DVORBEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

scratch="$build/smoke"
rm -rf "$scratch"
declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target/corpus" "$scratch/$target/artifacts"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/$target/artifacts/" \
    "$scratch/$target/corpus" "fuzz/corpus/$target" >"$scratch/$target/log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "fuzz_$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$target/log" | tail -1)"
  else
    failed=1
    echo "fuzz_$target FAILED; its log:" >&2
    grep -E -A30 'invariant broken|ERROR: |runtime error' "$scratch/$target/log" | head -60 >&2
    ls "$scratch/$target/artifacts/" >&2
  fi
done
exit "$failed"
