#!/usr/bin/env bash
# Side-by-side comparison of Vorbel with other Modbus masters: how fast each polls 10 holding
# registers over Modbus TCP on the loopback, against the libmodbus test slave, and how much CPU
# the window takes when idle. Prints ratios against the other tools and the goals they meet.
#   bench/compare.sh [--exchanges N] [--rounds R] [--mbpoll-seconds S] [--idle-seconds S]
#                    [--cpus SLAVE,TOOLS]
# (defaults: 20000 exchanges per tool and round, 3 rounds, mbpoll 3 s, 10 s of each idle state;
# --cpus runs the slave on one CPU and every TCP tool on another, or the same, one)
# Builds what it needs in build/release and installs the Debian packages it uses when missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/compare
root=$(cd "$here/../.." && pwd)
build="$root/build/release"
exchanges=20000
mbpoll_seconds=3
rounds=3
idle_seconds=10
cpus=""

while [[ $# -gt 0 ]]; do
  case "$1" in
    --exchanges) exchanges=$2; shift 2 ;;
    --mbpoll-seconds) mbpoll_seconds=$2; shift 2 ;;
    --idle-seconds) idle_seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    -h | --help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for n in "$exchanges" "$mbpoll_seconds" "$idle_seconds" "$rounds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "counts and seconds are positive whole numbers" >&2; exit 2; }
done
# Where the slave and the tools run decides what the TCP figures show. On one CPU an exchange
# costs the two processes' work and two switches between them; on two CPUs each side wakes the
# other across CPUs, which on some machines (virtual ones above all) costs tens of microseconds
# and outweighs the work. Left to the scheduler, the placement can change from run to run.
pin_slave=()
pin_tool=()
placement="CPUs as the scheduler placed them"
if [[ -n "$cpus" ]]; then
  [[ "$cpus" =~ ^([0-9]+),([0-9]+)$ ]] || { echo "--cpus takes SLAVE,TOOLS, two CPU numbers" >&2; exit 2; }
  pin_slave=(taskset -c "${BASH_REMATCH[1]}")
  pin_tool=(taskset -c "${BASH_REMATCH[2]}")
  placement="slave on CPU ${BASH_REMATCH[1]}, tools on CPU ${BASH_REMATCH[2]}"
fi

# --- Packages -----------------------------------------------------------------------------------
bash "$root/scripts/install-deps.sh" bench

# --- Build --------------------------------------------------------------------------------------
echo "Building in $build ..."
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$build" --target vorbel-cli vorbel_modbus_slave vorbel \
  vorbel_compare_libmodbus_client vorbel_compare_idle_window vorbel_compare_tcp_ping_pong >/dev/null
cli="$build/src/cli/vorbel-cli"
slave_program="$build/tests/peers/vorbel_modbus_slave"
window="$build/src/gui/vorbel"
client="$build/bench/compare/vorbel_compare_libmodbus_client"
ping_pong="$build/bench/compare/vorbel_compare_tcp_ping_pong"
idle_window="$build/bench/compare/vorbel_compare_idle_window"
python=/usr/bin/python3

# --- The slave ----------------------------------------------------------------------------------
slave_pid=""
window_pid=""
pong_pid=""
cleanup() {
  [[ -n "$slave_pid" ]] && kill "$slave_pid" 2>/dev/null
  [[ -n "$pong_pid" ]] && kill "$pong_pid" 2>/dev/null
  [[ -n "$window_pid" ]] && kill "$window_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

coproc SLAVE { exec "${pin_slave[@]}" "$slave_program" tcp 0; }
# shellcheck disable=SC2153  # set by coproc
slave_pid=$SLAVE_PID
slave_out=${SLAVE[0]}
read -r -t 10 ready <&"$slave_out" || { echo "the slave did not start" >&2; exit 1; }
port=${ready#READY }

# The physical limit: a bare TCP ping-pong of the same frame sizes, where the slave runs.
coproc PONG { exec "${pin_slave[@]}" "$ping_pong" serve; }
# shellcheck disable=SC2153  # set by coproc
pong_pid=$PONG_PID
read -r -t 10 pong_ready <&"${PONG[0]}" || { echo "the ping-pong server did not start" >&2; exit 1; }
pong_port=${pong_ready#READY }

# The slave's report since the last one: "<gaps> <median gap> <p90 gap> <longest gap> <median
# service> <p99 gap>", all in ns. A gap is the master's turnaround; gap + service is one exchange as the
# slave sees it.
slave_stats() {
  kill -USR1 "$slave_pid"
  local line
  read -r -t 5 line <&"$slave_out" || { echo "the slave gave no report" >&2; exit 1; }
  echo "${line#STATS }"
}
now_ns() { date +%s%N; }
micro() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1000 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Other work on the machine comes and goes: the tools take turns, round after round, and each
# figure is the median of its rounds.
declare -A rates p50s p99s
vorbel_p90s=()
vorbel_tops=()
slave_stats >/dev/null
for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds: vorbel-cli, libmodbus loop, pymodbus loop, TCP ping-pong, $exchanges exchanges each ..."
  summary=$("${pin_tool[@]}" "$cli" -l "127.0.0.1:$port" read 3 0 10 --polls "$exchanges" --period 0 --quiet)
  read -r _ gap50 gap90 gapmax service50 gap99 <<<"$(slave_stats)"
  rates[vorbel]+=" $(awk '{ for (i = 1; i <= NF; ++i) if ($i == "exchanges/s") print $(i - 1) }' <<<"$summary")"
  p50s[vorbel]+=" $((gap50 + service50))"
  vorbel_p90s+=("$((gap90 + service50))")
  p99s[vorbel]+=" $((gap99 + service50))"
  vorbel_tops+=("$((gapmax + service50))")

  read -r _ count seconds n50 n99 <<<"$("${pin_tool[@]}" "$client" 127.0.0.1 "$port" "$exchanges")"
  slave_stats >/dev/null
  rates[libmodbus]+=" $(awk -v c="$count" -v s="$seconds" 'BEGIN { printf "%.1f", c / s }')"
  p50s[libmodbus]+=" $n50"
  p99s[libmodbus]+=" $n99"

  read -r _ count seconds n50 n99 <<<"$("${pin_tool[@]}" "$python" "$here/pymodbus_client.py" 127.0.0.1 "$port" "$exchanges")"
  slave_stats >/dev/null
  rates[pymodbus]+=" $(awk -v c="$count" -v s="$seconds" 'BEGIN { printf "%.1f", c / s }')"
  p50s[pymodbus]+=" $n50"
  p99s[pymodbus]+=" $n99"

  read -r _ count seconds n50 n99 <<<"$("${pin_tool[@]}" "$ping_pong" 127.0.0.1 "$pong_port" "$exchanges")"
  rates[pingpong]+=" $(awk -v c="$count" -v s="$seconds" 'BEGIN { printf "%.1f", c / s }')"
  p50s[pingpong]+=" $n50"
  p99s[pingpong]+=" $n99"
done
kill "$pong_pid" 2>/dev/null || true
wait "$pong_pid" 2>/dev/null || true
pong_pid=""

# mbpoll has no count and polls at most every 10 ms: it runs for a while at that rate and the
# slave counts its exchanges. Its gaps hold the 10 ms pause, so its time per exchange is not
# its own.
echo "mbpoll: ${mbpoll_seconds} s at its 10 ms poll rate ..."
start=$(now_ns)
timeout "$mbpoll_seconds" "${pin_tool[@]}" mbpoll -m tcp -a 1 -t 4 -0 -r 0 -c 10 -l 10 -p "$port" 127.0.0.1 \
  >/dev/null 2>&1 || true
finish=$(now_ns)
read -r gaps _ _ _ _ <<<"$(slave_stats)"
rates[mbpoll]=$(awk -v c="$((gaps + 1))" -v ns="$((finish - start))" 'BEGIN { printf "%.1f", c * 1e9 / ns }')

kill "$slave_pid" 2>/dev/null || true
wait "$slave_pid" 2>/dev/null || true
slave_pid=""

declare -A rate p50 p99 note
for tool in vorbel libmodbus pymodbus mbpoll pingpong; do
  # shellcheck disable=SC2086
  rate[$tool]=$(median ${rates[$tool]})
  if [[ -n "${p50s[$tool]:-}" ]]; then
    # shellcheck disable=SC2086
    p50[$tool]=$(micro "$(median ${p50s[$tool]})")
  fi
  if [[ -n "${p99s[$tool]:-}" ]]; then
    # shellcheck disable=SC2086
    p99[$tool]=$(micro "$(median ${p99s[$tool]})")
  fi
done
vorbel_p90_us=$(micro "$(median "${vorbel_p90s[@]}")")
vorbel_max_us=$(micro "$(median "${vorbel_tops[@]}")")
note[vorbel]="slave: gap + median service; p90 $vorbel_p90_us us, longest $vorbel_max_us us"
note[libmodbus]="own clock"
note[pymodbus]="own clock"
note[mbpoll]="10 ms poll rate floor; time per exchange not its own"
note[pingpong]="own clock; bare TCP, 12 bytes out, 29 back: the limit"

# --- Idle window --------------------------------------------------------------------------------
# CPU time of a process in clock ticks (utime + stime, fields 14 and 15, after the name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
echo "window offline: ${idle_seconds} s idle ..."
QT_QPA_PLATFORM=offscreen "$window" >/dev/null 2>&1 &
window_pid=$!
# Starting up is not idling: the count begins once the window has settled.
sleep 2
kill -0 "$window_pid" 2>/dev/null || { echo "the window did not start" >&2; exit 1; }
before=$(cpu_ticks "$window_pid")
start=$(now_ns)
sleep "$idle_seconds"
after=$(cpu_ticks "$window_pid")
finish=$(now_ns)
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
window_pid=""
ticks_per_second=$(getconf CLK_TCK)
idle_offline=$(awk -v t="$((after - before))" -v hz="$ticks_per_second" -v ns="$((finish - start))" \
  'BEGIN { printf "%.2f", 100 * t / hz / (ns / 1e9) }')
idle_resolution=$(awk -v hz="$ticks_per_second" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 / hz / s }')

echo "window in the test rig: ${idle_seconds} s offline, then ${idle_seconds} s online with nothing to poll ..."
read -r _ rig_offline rig_online rig_exchanges <<<"$(QT_QPA_PLATFORM=offscreen "$idle_window" "$idle_seconds" 2>/dev/null)"

# --- Table --------------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v c="$1" 'BEGIN { print (c ? "met" : "MISSED") }'; }
echo
echo "Modbus TCP on 127.0.0.1, read 10 holding registers: median of $rounds rounds of $exchanges exchanges (mbpoll ${mbpoll_seconds} s); $placement"
printf '%-11s %14s %10s %10s  %s\n' "tool" "exchanges/s" "p50 us" "p99 us" "timed by"
for tool in vorbel libmodbus pymodbus mbpoll pingpong; do
  printf '%-11s %14s %10s %10s  %s\n' "$tool" "${rate[$tool]}" "${p50[$tool]:--}" "${p99[$tool]:--}" "${note[$tool]}"
done
echo
printf '%-46s %16s  %-16s %s\n' "figure" "value" "goal" "result"
printf '%-46s %16s  %-16s %s\n' "Vorbel / libmodbus loop, exchanges/s" \
  "$(ratio "${rate[vorbel]}" "${rate[libmodbus]}")" ">= 1.05" \
  "$(verdict "$(awk -v a="${rate[vorbel]}" -v b="${rate[libmodbus]}" 'BEGIN { print (a >= 1.05 * b) }')")"
printf '%-46s %16s  %-16s %s\n' "Vorbel / raw TCP ping-pong, exchanges/s" \
  "$(ratio "${rate[vorbel]}" "${rate[pingpong]}")" "(for reference)" "the physical limit"
printf '%-46s %16s  %-16s %s\n' "libmodbus loop / raw TCP ping-pong" \
  "$(ratio "${rate[libmodbus]}" "${rate[pingpong]}")" "(for reference)" ""
printf '%-46s %16s  %-16s %s\n' "Vorbel / pymodbus loop, exchanges/s" \
  "$(ratio "${rate[vorbel]}" "${rate[pymodbus]}")" "(for reference)" ""
printf '%-46s %16s  %-16s %s\n' "Vorbel / mbpoll, exchanges/s" \
  "$(ratio "${rate[vorbel]}" "${rate[mbpoll]}")" "(for reference)" ""
printf '%-46s %16s  %-16s %s\n' "Vorbel p50 / libmodbus loop p50" \
  "$(ratio "${p50[vorbel]}" "${p50[libmodbus]}")" "(for reference)" ""
printf '%-46s %16s  %-16s %s\n' "Vorbel p50 / pymodbus loop p50" \
  "$(ratio "${p50[vorbel]}" "${p50[pymodbus]}")" "(for reference)" ""
# Vorbel's p99 is the slave's: the 99th percentile turnaround gap plus the median service time.
printf '%-46s %16s  %-16s %s\n' "Vorbel p99 per exchange, us" "${p99[vorbel]}" "< 150" \
  "$(verdict "$(awk -v a="${p99[vorbel]}" 'BEGIN { print (a < 150) }')")"
printf '%-46s %16s  %-16s %s\n' "Vorbel p99 / libmodbus loop p99" \
  "$(ratio "${p99[vorbel]}" "${p99[libmodbus]}")" "<= 1.0" \
  "$(verdict "$(awk -v a="${p99[vorbel]}" -v b="${p99[libmodbus]}" 'BEGIN { print (a <= b) }')")"
printf '%-46s %16s  %-16s %s\n' "window idle offline, % of one core" "$idle_offline" "< 0.5" \
  "$(verdict "$(awk -v a="$idle_offline" 'BEGIN { print (a < 0.5) }')") (resolution ${idle_resolution} %)"
printf '%-46s %16s  %-16s %s\n' "window in the rig, idle offline, % of a core" "${rig_offline:--}" \
  "(the rig's own)" "the rig's timers included"
printf '%-46s %16s  %-16s %s\n' "window in the rig, online, nothing to poll, %" "${rig_online:--}" \
  "(for reference)" "${rig_exchanges:-?} exchanges meanwhile"
