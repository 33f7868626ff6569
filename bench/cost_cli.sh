#!/usr/bin/env bash
# Cost as work grows, for vorbel-cli: CPU time per exchange and per poll, and peak memory, for
# reads of 10, 100, 1,000 and 10,000 holding registers over Modbus TCP on the loopback, polled
# back to back from the wide libmodbus slave (which holds all 65536 registers).
#   bench/cost_cli.sh [--exchanges N] [--cli PROGRAM] [--cpus SLAVE,TOOL]
# (defaults: about 20000 exchanges per size, the vorbel-cli of build/release; --cpus pins the
# slave and the tool as bench/compare.sh does; --cli measures another build of the program, an
# earlier one for a before-and-after table)
# A read takes at most 112 registers, so a poll of N registers is ceil(N / 112) exchanges.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
exchanges=20000
cli=""
cpus=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --exchanges) exchanges=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    -h | --help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ "$exchanges" =~ ^[1-9][0-9]*$ ]] || { echo "the count of exchanges is a positive whole number" >&2; exit 2; }
pin_slave=()
pin_tool=()
if [[ -n "$cpus" ]]; then
  [[ "$cpus" =~ ^([0-9]+),([0-9]+)$ ]] || { echo "--cpus takes SLAVE,TOOL, two CPU numbers" >&2; exit 2; }
  pin_slave=(taskset -c "${BASH_REMATCH[1]}")
  pin_tool=(taskset -c "${BASH_REMATCH[2]}")
fi

bash "$root/scripts/install-deps.sh" bench
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$build" --target vorbel-cli vorbel_compare_wide_slave >/dev/null
[[ -n "$cli" ]] || cli="$build/src/cli/vorbel-cli"
slave_program="$build/bench/compare/vorbel_compare_wide_slave"

slave_pid=""
trap '[[ -n "$slave_pid" ]] && kill "$slave_pid" 2>/dev/null; true' EXIT
coproc SLAVE { exec "${pin_slave[@]}" "$slave_program" 0; }
# shellcheck disable=SC2153  # set by coproc
slave_pid=$SLAVE_PID
read -r -t 10 ready <&"${SLAVE[0]}" || { echo "the slave did not start" >&2; exit 1; }
port=${ready#READY }

echo "vorbel-cli: $cli"
printf '%-10s %8s %10s %14s %12s %12s\n' "registers" "polls" "exchanges" "exchanges/s" "CPU us/exch" "peak RSS MB"
for count in 10 100 1000 10000; do
  per_poll=$(((count + 111) / 112))
  polls=$(((exchanges + per_poll - 1) / per_poll))
  # GNU time: user and system seconds, and the peak resident set in kB.
  out=$( { /usr/bin/time -f "TIME %U %S %M" "${pin_tool[@]}" "$cli" -l "127.0.0.1:$port" \
           read 3 0 "$count" --polls "$polls" --period 0 --quiet; } 2>&1 )
  summary=$(grep "exchanges/s" <<<"$out")
  read -r _ user system peak <<<"$(grep '^TIME' <<<"$out")"
  done_exchanges=$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "exchanges,") print $(i - 1) }' <<<"$summary")
  rate=$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "exchanges/s") print $(i - 1) }' <<<"$summary")
  awk -v c="$count" -v p="$polls" -v e="$done_exchanges" -v r="$rate" -v u="$user" -v s="$system" -v m="$peak" \
    'BEGIN { printf "%-10s %8d %10d %14s %12.1f %12.1f\n", c, p, e, r, (u + s) * 1e6 / e, m / 1024 }'
done
