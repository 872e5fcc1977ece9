#!/usr/bin/env bash
# Instructions counted by callgrind: repeatable where times are not (a busy
# machine, other programs, frequency changes). For each piece of work the
# benchmarks offer (their --count mode), the instructions of one unit:
#   paint-*        one frame into the LCD view: the window's painting, the
#                  dot-by-dot painting, 29,184 single-pixel writes, a plain fill
#   headless/window one main-loop pass headless, in the window (the step
#                  alone), and unpaced in a slice of 1000 with its repaint
#   pass/SCREEN    one pass on each screen, host doing nothing
# then the ratios of the goals. Usage: scripts/measure-instructions.sh [--screens]
# BUILD names the build folder (default build/dev). Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build/dev}"
bench="$build/bench/qtr5-bench"
window_bench="$build/bench/qtr5-window-bench"
for b in "$bench" "$window_bench"; do
  [ -x "$b" ] || { echo "measure-instructions: no $b; build qtr5-bench and qtr5-window-bench first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "measure-instructions: valgrind is missing (Debian package valgrind)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

# count BENCH NAME N UNITS: instructions per unit, N runs of the work making UNITS units.
count() {
  local total
  total="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=Qtr5Measured \
             "$1" --count "$2" "$3" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')"
  [ -n "$total" ] || { echo "measure-instructions: callgrind counted nothing for $2" >&2; exit 1; }
  echo $(( total / $4 ))
}

view=$(count "$window_bench" paint-view 100 100)
dots=$(count "$window_bench" paint-dot-by-dot 20 20)
pixels=$(count "$window_bench" paint-pixel-by-pixel 10 10)
fill=$(count "$window_bench" paint-fill 100 100)
printf 'One frame into the LCD view, instructions:\n'
printf '  %-34s %9d\n' "window's painting" "$view" "29,184 single-pixel writes" "$pixels" \
  "dot by dot (plotLcdPixel)" "$dots" "plain fill (floor)" "$fill"
awk -v v="$view" -v p="$pixels" -v d="$dots" -v f="$fill" 'BEGIN {
  printf "  %.1f x fewer than the single-pixel writes, %.1f x fewer than dot by dot, %.2f x the fill\n",
         p / v, d / v, v / f }'

headless=$(count "$window_bench" headless-pass-no-host 2000 2000)
step=$(count "$window_bench" window-step 1000 1000)
slice=$(count "$window_bench" window-slice-1000 2 2000)
printf 'One main-loop pass on the main display, instructions:\n'
printf '  %-34s %9d\n' "headless, no host" "$headless" "window, the step alone" "$step" \
  "window unpaced (slice and repaint)" "$slice"
awk -v h="$headless" -v s="$slice" 'BEGIN {
  printf "  unpaced window pass = %.2f x a headless one (%.2f of the headless rate)\n", s / h, h / s }'

if [ "${1:-}" = "--screens" ]; then
  printf 'One pass on each screen, host doing nothing, instructions:\n'
  "$bench" --count list 1 2>&1 | sed -n 's/^  \(pass\/.*\)/\1/p' | while read -r name; do
    printf '  %-34s %9d\n' "${name#pass/}" "$(count "$bench" "$name" 200 200)"
  done
fi
