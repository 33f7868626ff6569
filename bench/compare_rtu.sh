#!/usr/bin/env bash
# Modbus RTU over the serial line simulator: how fast Vorbel and a bare libmodbus loop poll 10
# holding registers of the libmodbus test slave at 9600 and 115200 bit/s, 8N1 and 8E1, against
# the line limit of the exchange, and the silences they leave between frames. Prints a table of
# the figures and the goals they meet.
#   bench/compare_rtu.sh [--exchanges N] [--rounds R]
# (defaults: 300 exchanges per tool, line setting and round, 3 rounds: about three minutes)
# Builds what it needs in build/release and installs the Debian packages it uses when missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/compare
root=$(cd "$here/../.." && pwd)
build="$root/build/release"
exchanges=300
rounds=3

while [[ $# -gt 0 ]]; do
  case "$1" in
    --exchanges) exchanges=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -h | --help) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for n in "$exchanges" "$rounds"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "counts are positive whole numbers" >&2; exit 2; }
done
[[ "$exchanges" -ge 2 ]] || { echo "at least 2 exchanges: the line's rate runs between requests" >&2; exit 2; }

# --- Packages -----------------------------------------------------------------------------------
bash "$root/scripts/install-deps.sh" bench

# --- Build --------------------------------------------------------------------------------------
echo "Building in $build ..."
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$build" --target vorbel-cli vorbel_modbus_slave vorbel_line_sim \
  vorbel_compare_libmodbus_rtu_client >/dev/null
cli="$build/src/cli/vorbel-cli"
slave_program="$build/tests/peers/vorbel_modbus_slave"
line_program="$build/tests/peers/vorbel_line_sim"
client="$build/bench/compare/vorbel_compare_libmodbus_rtu_client"

# --- The line and the slave ---------------------------------------------------------------------
work=$(mktemp -d)
line_pid=""
slave_pid=""
stop_peers() {
  local pid
  for pid in "$slave_pid" "$line_pid"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  slave_pid=""
  line_pid=""
  return 0
}
cleanup() {
  stop_peers
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a line of the file that begins with the prefix, and prints it.
wait_for_line() {
  local file=$1 prefix=$2 line
  for ((tries = 0; tries < 200; ++tries)); do
    line=$(grep -m 1 "^$prefix" "$file" 2>/dev/null || true)
    [[ -n "$line" ]] && { echo "$line"; return 0; }
    sleep 0.05
  done
  return 1
}

# A fresh simulator for each run, so that its report holds that run's frames only, with the
# slave on the peer's end. Sets program_device.
start_peers() {
  local baud=$1 parity=$2 frames=$3 ready
  local parity_flag=()
  [[ "$parity" == E ]] && parity_flag=(--parity)
  "$line_program" --baud "$baud" "${parity_flag[@]}" --times >"$frames" &
  line_pid=$!
  ready=$(wait_for_line "$frames" "READY ") || { echo "the line simulator did not start" >&2; exit 1; }
  read -r _ program_device peer_device <<<"$ready"
  "$slave_program" rtu "$peer_device" "$baud" "$parity" >"$work/slave.out" 2>&1 &
  slave_pid=$!
  wait_for_line "$work/slave.out" "READY " >/dev/null || { echo "the slave did not start" >&2; exit 1; }
}

# The simulator reports a frame once the silence after it has passed, a little after the master
# has taken the last answer: wait until all of them are in before it stops.
wait_for_answers() {
  local frames=$1 count=$2
  for ((tries = 0; tries < 100; ++tries)); do
    [[ $(grep -c "^answer " "$frames" || true) -ge "$count" ]] && return 0
    sleep 0.05
  done
  echo "only $(grep -c "^answer " "$frames" || true) of $count answers went over the line" >&2
  exit 1
}

# What the simulator saw, from its frame lines "<direction> +<chars> <start ns> <end ns> <bytes>":
# "<exchanges/s between the first and the last request> <odd frames>" (frames that are neither an
# 8-byte request nor a 25-byte answer, and requests without an answer), and the silences in ns
# before each request that follows an answer (the master's) and before each answer that follows
# a request (the slave's) into the two files.
read_frames() {
  local frames=$1 master=$2 slave=$3
  grep -E "^(request|answer) " "$frames" | sort -k3,3n | awk -v master="$master" -v slave="$slave" '
    {
      size = NF - 4
      if (($1 == "request" && size != 8) || ($1 == "answer" && size != 25)) ++odd
      if ($1 == "request") {
        if (requests == 0) first = $3
        last = $3
        ++requests
        if (previous == "answer") print $3 - previousEnd > master
      } else {
        ++answers
        if (previous == "request") print $3 - previousEnd > slave
      }
      previous = $1
      previousEnd = $4
    }
    END {
      if (requests > answers) odd += requests - answers
      printf "%.2f %d\n", (requests - 1) * 1e9 / (last - first), odd + 0
    }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
file_median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
file_least() { sort -g "$1" | head -n 1; }

# --- Runs ---------------------------------------------------------------------------------------
settings=("9600 N" "9600 E" "115200 N" "115200 E")
declare -A own_rates line_rates master_least master_median slave_least slave_median odd_frames
for ((round = 1; round <= rounds; ++round)); do
  for setting in "${settings[@]}"; do
    read -r baud parity <<<"$setting"
    echo "round $round of $rounds, $baud 8${parity}1: vorbel-cli, libmodbus loop, $exchanges exchanges each ..."
    for tool in vorbel libmodbus; do
      key="$setting $tool"
      frames="$work/frames"
      start_peers "$baud" "$parity" "$frames"
      if [[ "$tool" == vorbel ]]; then
        vorbel_parity=none
        [[ "$parity" == E ]] && vorbel_parity=even
        summary=$("$cli" -l "$program_device" --speed "$baud" --parity "$vorbel_parity" \
          read 3 0 10 --polls "$exchanges" --period 0 --quiet) ||
          { echo "vorbel-cli failed at $baud 8${parity}1" >&2; exit 1; }
        rate=$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "exchanges/s") print $(i - 1) }' <<<"$summary")
      else
        result=$("$client" "$program_device" "$baud" "$parity" "$exchanges") ||
          { echo "the libmodbus loop failed at $baud 8${parity}1" >&2; exit 1; }
        read -r _ count seconds _ _ <<<"$result"
        rate=$(awk -v c="$count" -v s="$seconds" 'BEGIN { printf "%.2f", c / s }')
      fi
      wait_for_answers "$frames" "$exchanges"
      stop_peers
      read -r on_line odd <<<"$(read_frames "$frames" "$work/master" "$work/slave")"
      own_rates[$key]+=" $rate"
      line_rates[$key]+=" $on_line"
      odd_frames[$key]=$((${odd_frames[$key]:-0} + odd))
      master_least[$key]+=" $(file_least "$work/master")"
      master_median[$key]+=" $(file_median "$work/master")"
      slave_least[$key]+=" $(file_least "$work/slave")"
      slave_median[$key]+=" $(file_median "$work/slave")"
    done
  done
done

# --- Table --------------------------------------------------------------------------------------
# The line limit of one exchange: the 8 characters of the request and the 25 of the answer (5 +
# 2 bytes for each of the 10 registers) at the character time, and the two silences between the
# frames that the standard requires: 3.5 characters up to 19200 bit/s, 1.75 ms above.
char_ns() { awk -v b="$1" -v p="$2" 'BEGIN { printf "%d", (p == "E" ? 11 : 10) * 1e9 / b }'; }
required_ns() { awk -v b="$1" -v c="$2" 'BEGIN { printf "%d", (b > 19200 ? 1750000 : 3.5 * c) }'; }
# The simulator puts a frame on the line once its sender has paused for 1.5 characters, at least
# 0.5 ms: each silence it sees holds that much of its own. Less that, it is the sender's pause.
hold_ns() { awk -v c="$1" 'BEGIN { h = 1.5 * c; printf "%d", (h > 500000 ? h : 500000) }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e6 }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b) }'; }
verdict() { if [[ "$1" == 1 ]]; then echo met; else echo MISSED; fi; }
against_minimum() {
  if [[ "$1" -ge "$2" ]]; then echo "at least the minimum"; else echo "under the minimum of $(ms "$2")"; fi
}

echo
echo "Modbus RTU over the line simulator, read 10 holding registers of device 1: median of $rounds rounds of $exchanges exchanges"
echo "silences in ms from the end of one frame to the start of the next, least..median as the simulator saw them (least less its hold)"
printf '%-11s %-9s %8s %8s %8s %7s  %-25s %-25s %s\n' "line" "tool" "limit/s" "own/s" "line/s" \
  "% limit" "before requests" "before answers" "odd frames"
declare -A percent own_part master_net slave_net
for setting in "${settings[@]}"; do
  read -r baud parity <<<"$setting"
  char=$(char_ns "$baud" "$parity")
  required=$(required_ns "$baud" "$char")
  hold=$(hold_ns "$char")
  limit=$(awk -v c="$char" -v r="$required" 'BEGIN { printf "%.2f", 1e9 / (33 * c + 2 * r) }')
  for tool in vorbel libmodbus; do
    key="$setting $tool"
    # shellcheck disable=SC2086
    {
      own=$(median ${own_rates[$key]})
      on_line=$(median ${line_rates[$key]})
      m_least=$(least ${master_least[$key]})
      m_median=$(median ${master_median[$key]})
      s_least=$(least ${slave_least[$key]})
      s_median=$(median ${slave_median[$key]})
    }
    percent[$key]=$(awk -v r="$own" -v l="$limit" 'BEGIN { printf "%.1f", 100 * r / l }')
    master_net[$key]=$((m_least - hold))
    slave_net[$key]=$((s_least - hold))
    # The master's own part: the exchange as it would be with a slave that keeps the minimum
    # silence, and without the simulator's holds.
    own_part[$key]=$(awk -v c="$char" -v r="$required" -v m="$((m_median - hold))" \
      'BEGIN { printf "%.1f", 100 * (33 * c + 2 * r) / (33 * c + r + m) }')
    printf '%-11s %-9s %8s %8s %8s %7s  %-25s %-25s %s\n' "$baud 8${parity}1" "$tool" "$limit" "$own" \
      "$on_line" "${percent[$key]}" \
      "$(ms "$m_least")..$(ms "$m_median") ($(ms "${master_net[$key]}"))" \
      "$(ms "$s_least")..$(ms "$s_median") ($(ms "${slave_net[$key]}"))" "${odd_frames[$key]}"
  done
done

echo
printf '%-62s %9s  %-16s %s\n' "figure" "value" "goal" "result"
for setting in "${settings[@]}"; do
  read -r baud parity <<<"$setting"
  char=$(char_ns "$baud" "$parity")
  required=$(required_ns "$baud" "$char")
  goal=95
  [[ "$baud" -gt 19200 ]] && goal=90
  name="$baud 8${parity}1"
  key="$setting vorbel"
  printf '%-62s %9s  %-16s %s\n' "$name Vorbel, % of the line limit" "${percent[$key]}" \
    ">= $goal" "$(verdict "$(at_least "${percent[$key]}" "$goal")")"
  printf '%-62s %9s  %-16s %s\n' "$name Vorbel, % of the line limit, its own part (*)" \
    "${own_part[$key]}" ">= $goal" "$(verdict "$(at_least "${own_part[$key]}" "$goal")")"
  printf '%-62s %9s  %-16s %s\n' "$name Vorbel, least silence before a request, ms" \
    "$(ms "${master_net[$key]}")" ">= $(ms "$required")" \
    "$(verdict "$(at_least "${master_net[$key]}" "$required")")"
  key="$setting libmodbus"
  printf '%-62s %9s  %-16s %s\n' "$name libmodbus loop, % of the line limit" "${percent[$key]}" \
    "(for reference)" ""
  printf '%-62s %9s  %-16s %s\n' "$name libmodbus loop, least silence before a request, ms" \
    "$(ms "${master_net[$key]}")" "(for reference)" "$(against_minimum "${master_net[$key]}" "$required")"
  least_answer=$(least "${slave_net[$setting vorbel]}" "${slave_net[$setting libmodbus]}")
  printf '%-62s %9s  %-16s %s\n' "$name libmodbus slave, least silence before an answer, ms" \
    "$(ms "$least_answer")" "(for reference)" "$(against_minimum "$least_answer" "$required")"
done
echo "(*) with a slave that keeps the minimum silence and without the simulator's holds: the"
echo "    frames, the minimum silence before each answer and Vorbel's median silence before a request"
