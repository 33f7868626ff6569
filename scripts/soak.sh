#!/usr/bin/env bash
# Soak of the exchange path: polls over TCP (a slave answering 5 % of the requests late) and over
# the simulated serial line (5 % of the answers delayed past the time-out or duplicated) at once,
# for SOAK_MINUTES (10 unless set), with the stress program of bench/stress in its timed mode.
# Samples each run's resident memory (VmRSS) every SOAK_SAMPLE_SECONDS (5) and fails on a crash,
# on a run whose own checks fail (a value stored from another request's answer, counters that do
# not add up) or on memory that grows more than 10 % over its level at the end of the warm-up
# (the first minute, or the first third of a shorter soak).
#
#   SOAK_MINUTES=3 scripts/soak.sh [build folder]   (default: build/release, built if needed)
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
minutes=${SOAK_MINUTES:-10}
sample=${SOAK_SAMPLE_SECONDS:-5}
program=$build/bench/stress/vorbel_stress_exchanges
if ! [[ $minutes =~ ^[1-9][0-9]*$ && $sample =~ ^[1-9][0-9]*$ ]]; then
  echo "soak: SOAK_MINUTES and SOAK_SAMPLE_SECONDS take whole numbers above 0" >&2
  exit 2
fi
if [[ ! -x $program ]]; then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
  fi
  cmake --build "$build" --target vorbel_stress_exchanges >/dev/null || exit 2
fi

seconds=$((minutes * 60))
warmup=$((seconds >= 180 ? 60 : seconds / 3))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export QT_QPA_PLATFORM=offscreen

links=(tcp serial)
declare -A pid base peak status
for link in "${links[@]}"; do
  "$program" --link "$link" --late-percent 5 --seconds "$seconds" >"$logs/$link.out" 2>&1 &
  pid[$link]=$!
  base[$link]=0
  peak[$link]=0
done

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
exchanges() { grep -o 'exchanges=[0-9]*' "$logs/$1.out" 2>/dev/null | tail -n 1 | cut -d= -f2; }

printf '%8s  %12s %12s  %12s %12s\n' seconds tcp_rss_kB tcp_exch serial_rss_kB serial_exch
start=$SECONDS
while :; do
  sleep "$sample"
  elapsed=$((SECONDS - start))
  running=0
  row=$(printf '%8d ' "$elapsed")
  for link in "${links[@]}"; do
    kb=$(rss "${pid[$link]}")
    if [[ -n $kb ]]; then
      running=1
      if ((elapsed <= warmup)); then
        ((kb > base[$link])) && base[$link]=$kb
      else
        ((kb > peak[$link])) && peak[$link]=$kb
      fi
    fi
    row+=$(printf ' %12s %12s' "${kb:--}" "$(exchanges "$link")")
  done
  echo "$row"
  ((running)) || break
done

verdict=PASS
for link in "${links[@]}"; do
  wait "${pid[$link]}"
  status[$link]=$?
  echo "--- $link"
  grep -E '^(result|check|slave|verdict|violation|error line|serial line)' "$logs/$link.out"
  if ((status[$link] != 0)); then
    ((status[$link] > 128)) && echo "$link: ended by signal $((status[$link] - 128))"
    echo "$link: the run failed (exit ${status[$link]})"
    verdict=FAIL
  fi
  limit=$((base[$link] + base[$link] / 10))
  if ((base[$link] == 0 || peak[$link] == 0)); then
    echo "$link: too few memory samples after the warm-up"
    verdict=FAIL
  elif ((peak[$link] > limit)); then
    echo "$link: memory grew to ${peak[$link]} kB, over ${limit} kB (warm-up level ${base[$link]} kB + 10 %)"
    verdict=FAIL
  else
    echo "$link: memory after the warm-up at most ${peak[$link]} kB, warm-up level ${base[$link]} kB, bound ${limit} kB"
  fi
done
echo "soak verdict: $verdict"
[[ $verdict == PASS ]]
