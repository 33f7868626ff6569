#!/usr/bin/env bash
# The window under load, against its goals: its CPU time idle (offline, and online with nothing
# to poll) and while polling a tab of 1,000 registers every 10 ms; with a tab of 65535 registers
# polled every 10 ms, the poll step, the longest busy stretch of the window's thread and the
# memory as the polls go on; and the console log taking 1,000,000 lines.
#   bench/compare_window.sh [--seconds S] [--format F] [--trend]   (default 10 s for each stretch)
# --format shows the tab of 65535 registers in a value over registers, such as f64-abcd.
# --trend: everything with the trend window open, 10 series of 100,000 points in its view.
# Builds what it needs in build/release and installs the Debian packages it uses when missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
seconds=10
format=
phases=idle,small,large,log

while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    --trend) phases=trend,$phases; shift ;;
    -h | --help) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "seconds are a positive whole number" >&2; exit 2; }

# --- Packages -----------------------------------------------------------------------------------
bash "$root/scripts/install-deps.sh" bench

# --- Build --------------------------------------------------------------------------------------
echo "Building in $build ..."
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$build" --target vorbel_compare_window_load >/dev/null
load="$build/bench/compare/vorbel_compare_window_load"

# --- Run ----------------------------------------------------------------------------------------
echo "The window in the test rig against the wide slave, ${seconds} s per stretch (about $((5 * seconds + 15)) s) ..."
[[ -n "$format" ]] && echo "The tab of 65535 registers in the format $format."
output=$(QT_QPA_PLATFORM=offscreen "$load" "$seconds" "$phases" ${format:+"$format"} 2>/dev/null) ||
  { echo "the measuring program failed" >&2; exit 1; }
declare -A r
while read -r tag name value; do
  [[ "$tag" == RESULT ]] && r[$name]=$value
done <<<"$output"

# --- Table --------------------------------------------------------------------------------------
whole() { awk -v a="$1" 'BEGIN { printf "%.0f", a }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? "met" : "MISSED") }'; }
row() { printf '%-56s %12s  %-12s %s\n' "$@"; }
mb_per_register=$(awk -v a="${r[large_rss_made_mb]}" -v b="${r[large_rss_start_mb]}" \
  'BEGIN { printf "%.1f", (a - b) * 1048576 / 65535 }')
echo
[[ -n "${r[trend_points]:-}" ]] && echo "With the trend window open: $(whole "${r[trend_points]}") points in its view."
row "figure" "value" "goal" "result"
row "idle offline, % of one core" "${r[offline_cpu_pct]}" "< 0.5" "$(below "${r[offline_cpu_pct]}" 0.5)"
row "idle online, nothing to poll, % of one core" "${r[online_idle_cpu_pct]}" "< 0.5" \
  "$(below "${r[online_idle_cpu_pct]}" 0.5) ($(whole "${r[online_idle_reads]}") requests meanwhile)"
row "1,000 registers every 10 ms, values still, % of a core" "${r[poll1000_cpu_pct]}" "< 10" \
  "$(below "${r[poll1000_cpu_pct]}" 10) ($(whole "${r[poll1000_polls_per_s]}") polls/s, $(whole "${r[poll1000_grid_paints_per_s]}") grid paints/s)"
row "1,000 registers every 10 ms, values changing, %" "${r[poll1000_changing_cpu_pct]}" "< 10" \
  "$(below "${r[poll1000_changing_cpu_pct]}" 10) ($(whole "${r[poll1000_changing_polls_per_s]}") polls/s, $(whole "${r[poll1000_changing_grid_paints_per_s]}") grid paints/s)"
row "1,000 registers: longest busy stretch, ms" "${r[poll1000_changing_busy_max_ms]}" "< 16" \
  "$(below "${r[poll1000_changing_busy_max_ms]}" 16)"
row "65535 registers: first poll step (the tab made), ms" "${r[large_make_step_ms]}" "< 16" \
  "$(below "${r[large_make_step_ms]}" 16) (first round of reads in ${r[large_first_round_ms]} ms)"
row "65535 registers: poll step, median, ms" "${r[large_step_median_ms]}" "< 16" \
  "$(below "${r[large_step_median_ms]}" 16) ($(whole "${r[large_polls]}") polls)"
row "65535 registers: poll step, longest, ms" "${r[large_step_max_ms]}" "< 16" \
  "$(below "${r[large_step_max_ms]}" 16)"
row "65535 registers: grid paint, median / longest, ms" \
  "${r[large_paint_median_ms]} / ${r[large_paint_max_ms]}" "(reference)" ""
row "65535 registers: longest busy stretch, ms" "${r[large_busy_max_ms]}" "< 16" \
  "$(below "${r[large_busy_max_ms]}" 16) (${r[large_busy_what]})"
row "65535 registers: longest gap of a 1 ms timer, ms" "${r[large_timer_gap_max_ms]}" "< 16" \
  "$(below "${r[large_timer_gap_max_ms]}" 16) ($(whole "${r[large_reads_per_s]}") reads/s, ${r[large_cpu_pct]} % of a core)"
row "memory: program start / before the tab / tab made, MB" \
  "${r[start_rss_mb]} / ${r[large_rss_start_mb]} / ${r[large_rss_made_mb]}" \
  "(reference)" "the tab: ${mb_per_register} bytes per register"
row "memory: after the first round / after the polls, MB" \
  "${r[large_rss_polled_mb]} / ${r[large_rss_end_mb]}" "(reference)" ""
row "memory growth over $(whole "${r[large_polls]}") polls, MB" "${r[large_rss_growth_mb]}" "(reference)" \
  "highest RSS meanwhile less RSS after the first round"
row "memory growth over the second half of the polls, MB" "${r[large_rss_late_growth_mb]}" "< 1" \
  "$(below "${r[large_rss_late_growth_mb]}" 1) (highest RSS of the second half less that of the first)"
row "console log: 1,000,000 lines added, s" "${r[log_add_s]}" "(reference)" \
  "in chunks of 1,000 per turn of the event loop"
row "console log: longest busy stretch, ms" "${r[log_busy_max_ms]}" "< 16" \
  "$(below "${r[log_busy_max_ms]}" 16) (${r[log_busy_what]})"
row "console log: memory before / after, MB" "${r[log_rss_before_mb]} / ${r[log_rss_after_mb]}" \
  "(reference)" "${r[log_bytes_per_line]} bytes per line"
