#!/usr/bin/env bash
# The window under load, against its goals: its CPU time idle (offline, and online with nothing
# to poll), polling the designed tab (10 registers every 300 ms) and a tab of 1,000 registers
# every 10 ms; with a tab of 65535 registers polled every 10 ms, the poll step, the longest busy
# stretch of the window's thread and the memory as the polls go on; the console log taking
# 1,000,000 lines; and the cost per exchange and peak memory with 1, 10 and 100 tabs.
#   bench/compare_window.sh [--seconds S] [--platform offscreen|xvfb|both] [--format F] [--trend]
# Defaults: 10 s for each measured stretch, both platforms (offscreen, and a real X server: Xvfb).
# --format shows the tab of 65535 registers in a value over registers, such as f64-abcd.
# --trend: everything with the trend window open, 10 series of 100,000 points in its view.
# Builds what it needs in build/release and installs the Debian packages it uses when missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
seconds=10
platform=both
format=
phases=idle,slow,small,large,log

while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --platform) platform=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    --trend) phases=trend,$phases; shift ;;
    -h | --help) sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "seconds are a positive whole number" >&2; exit 2; }
case "$platform" in
  offscreen) platforms=(offscreen) ;;
  xvfb) platforms=(xvfb) ;;
  both) platforms=(offscreen xvfb) ;;
  *) echo "the platform is offscreen, xvfb or both" >&2; exit 2 ;;
esac

# --- Packages -----------------------------------------------------------------------------------
bash "$root/scripts/install-deps.sh" bench

# --- Build --------------------------------------------------------------------------------------
echo "Building in $build ..."
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$build" --target vorbel_compare_window_load >/dev/null
load="$build/bench/compare/vorbel_compare_window_load"

# --- Run ---------------------------------------------------------------------------------------
# One run of the measuring program on a platform with the phases named (all by default); its
# RESULT lines go into r, each name prefixed with the platform.
declare -A r
measure() {
  local where=$1 output
  shift
  if [[ "$where" == xvfb ]]; then
    output=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$load" "$@" 2>/dev/null) ||
      { echo "the measuring program failed on Xvfb" >&2; exit 1; }
  else
    output=$(QT_QPA_PLATFORM=offscreen "$load" "$@" 2>/dev/null) ||
      { echo "the measuring program failed" >&2; exit 1; }
  fi
  while read -r tag name value; do
    [[ "$tag" == RESULT ]] && r[$where.$name]=$value
  done <<<"$output"
}
for where in "${platforms[@]}"; do
  echo "The window in the test rig against the wide slave on $where, ${seconds} s per stretch (about $((6 * seconds + 15)) s) ..."
  measure "$where" "$seconds" "$phases" ${format:+"$format"}
done
echo "The cost with 1, 10 and 100 tabs, offscreen, one run each (about $((3 * seconds + 15)) s) ..."
for tabs in 1 10 100; do measure tabs "$seconds" "tabs$tabs"; done

# --- Table --------------------------------------------------------------------------------------
whole() { awk -v a="$1" 'BEGIN { printf "%.0f", a }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? "met" : "MISSED") }'; }
row() { printf '%-56s %12s  %-12s %s\n' "$@"; }
table() {
  local p=$1
  mb_per_register=$(awk -v a="${r[$p.large_rss_made_mb]}" -v b="${r[$p.large_rss_start_mb]}" \
    'BEGIN { printf "%.1f", (a - b) * 1048576 / 65535 }')
  echo
  echo "On $(if [[ "$p" == xvfb ]]; then echo "a real X server (Xvfb)"; else echo "the offscreen platform"; fi):"
  [[ -n "${r[$p.trend_points]:-}" ]] && echo "With the trend window open: $(whole "${r[$p.trend_points]}") points in its view."
  row "figure" "value" "goal" "result"
  row "idle offline, % of one core" "${r[$p.offline_cpu_pct]}" "< 0.5" "$(below "${r[$p.offline_cpu_pct]}" 0.5)"
  row "idle online, nothing to poll, % of one core" "${r[$p.online_idle_cpu_pct]}" "< 0.5" \
    "$(below "${r[$p.online_idle_cpu_pct]}" 0.5) ($(whole "${r[$p.online_idle_reads]}") requests, $(whole "${r[$p.online_idle_wakeups_per_s]}") wake-ups/s)"
  row "10 registers every 300 ms, % of one core" "${r[$p.poll10_cpu_pct]}" "< 0.5" \
    "$(below "${r[$p.poll10_cpu_pct]}" 0.5) ($(whole "${r[$p.poll10_reads_per_s]}") reads/s, $(whole "${r[$p.poll10_wakeups_per_s]}") wake-ups/s)"
  row "1,000 registers every 10 ms, values still, % of a core" "${r[$p.poll1000_cpu_pct]}" "< 10" \
    "$(below "${r[$p.poll1000_cpu_pct]}" 10) ($(whole "${r[$p.poll1000_polls_per_s]}") polls/s, $(whole "${r[$p.poll1000_grid_paints_per_s]}") grid paints/s)"
  row "1,000 registers every 10 ms, values changing, %" "${r[$p.poll1000_changing_cpu_pct]}" "< 10" \
    "$(below "${r[$p.poll1000_changing_cpu_pct]}" 10) ($(whole "${r[$p.poll1000_changing_polls_per_s]}") polls/s, $(whole "${r[$p.poll1000_changing_grid_paints_per_s]}") grid paints/s)"
  row "1,000 registers: longest busy stretch, ms" "${r[$p.poll1000_changing_busy_max_ms]}" "< 16" \
    "$(below "${r[$p.poll1000_changing_busy_max_ms]}" 16)"
  row "65535 registers: first poll step (the tab made), ms" "${r[$p.large_make_step_ms]}" "< 16" \
    "$(below "${r[$p.large_make_step_ms]}" 16) (first round of reads in ${r[$p.large_first_round_ms]} ms)"
  row "65535 registers: poll step, median, ms" "${r[$p.large_step_median_ms]}" "< 16" \
    "$(below "${r[$p.large_step_median_ms]}" 16) ($(whole "${r[$p.large_polls]}") polls)"
  row "65535 registers: poll step, longest, ms" "${r[$p.large_step_max_ms]}" "< 16" \
    "$(below "${r[$p.large_step_max_ms]}" 16)"
  row "65535 registers: grid paint, median / longest, ms" \
    "${r[$p.large_paint_median_ms]} / ${r[$p.large_paint_max_ms]}" "(reference)" ""
  row "65535 registers: longest busy stretch, ms" "${r[$p.large_busy_max_ms]}" "< 16" \
    "$(below "${r[$p.large_busy_max_ms]}" 16) (${r[$p.large_busy_what]})"
  row "65535 registers: longest gap of a 1 ms timer, ms" "${r[$p.large_timer_gap_max_ms]}" "< 16" \
    "$(below "${r[$p.large_timer_gap_max_ms]}" 16) ($(whole "${r[$p.large_reads_per_s]}") reads/s, ${r[$p.large_cpu_pct]} % of a core)"
  row "memory: program start / before the tab / tab made, MB" \
    "${r[$p.start_rss_mb]} / ${r[$p.large_rss_start_mb]} / ${r[$p.large_rss_made_mb]}" \
    "(reference)" "the tab: ${mb_per_register} bytes per register"
  row "memory: after the first round / after the polls, MB" \
    "${r[$p.large_rss_polled_mb]} / ${r[$p.large_rss_end_mb]}" "(reference)" ""
  row "memory growth over $(whole "${r[$p.large_polls]}") polls, MB" "${r[$p.large_rss_growth_mb]}" "(reference)" \
    "highest RSS meanwhile less RSS after the first round"
  row "memory growth over the second half of the polls, MB" "${r[$p.large_rss_late_growth_mb]}" "< 1" \
    "$(below "${r[$p.large_rss_late_growth_mb]}" 1) (highest RSS of the second half less that of the first)"
  row "console log: 1,000,000 lines added, s" "${r[$p.log_add_s]}" "(reference)" \
    "in chunks of 1,000 per turn of the event loop"
  row "console log: longest busy stretch, ms" "${r[$p.log_busy_max_ms]}" "< 16" \
    "$(below "${r[$p.log_busy_max_ms]}" 16) (${r[$p.log_busy_what]})"
  row "console log: memory before / after, MB" "${r[$p.log_rss_before_mb]} / ${r[$p.log_rss_after_mb]}" \
    "(reference)" "${r[$p.log_bytes_per_line]} bytes per line"
}

[[ -n "$format" ]] && echo "The tab of 65535 registers in the format $format."
for where in "${platforms[@]}"; do table "$where"; done
echo
echo "The cost as tabs are added (each 10 registers of its own every 100 ms, the last on view):"
row "tabs" "reads/s" "CPU µs/exchange" "peak memory, MB"
for tabs in 1 10 100; do
  row "$tabs" "$(whole "${r[tabs.tabs${tabs}_reads_per_s]}")" "${r[tabs.tabs${tabs}_cpu_us_per_exchange]}" \
    "${r[tabs.tabs${tabs}_peak_rss_mb]}"
done
