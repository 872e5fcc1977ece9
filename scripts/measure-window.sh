#!/usr/bin/env bash
# The simulator window under Xvfb, as a user runs it:
#  1. the CPU share of one core over SECONDS (20) of running at the default
#     pace (10 passes/s), from the process's user and system time;
#  2. main-loop passes a second unpaced (qtr5 --pace 0), beside the headless
#     runner's rate on the same screen measured in the same run
#     (scripts/measure-runner.sh --main), and
#     the ratio of the two; three turns each, the best of each taken.
# Both on the main display, altitude slider at 3200, airspeed 0 (no alarm).
# Usage: scripts/measure-window.sh [SECONDS]
# BUILD names the build folder (default build/dev). Needs xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build/dev}"
window="$build/src/app/qtr5"
seconds="${1:-20}"
case "$seconds" in '' | *[!0-9]* | 0) echo "measure-window: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2 ;; esac
[ -x "$window" ] || { echo "measure-window: no $window; build the qtr5 target first" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "measure-window: xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }

if [ "${QTR5_INSIDE_XVFB:-}" != 1 ]; then
  export QTR5_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# The window's kept settings go to a scratch folder, not the user's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch" QT_QPA_PLATFORM=xcb
ticks_per_s="$(getconf CLK_TCK)"

cpu_ticks() {  # utime + stime of process $1, in clock ticks
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# 1. The default pace. The splash takes 3.2 s; measure after it.
settle=5
"$window" --on --pace 10 --altitude 3200 \
  --quit-after $(( (settle + seconds + 2) * 1000 )) >"$scratch/paced.out" &
pid=$!
sleep "$settle"
before="$(cpu_ticks "$pid")"
sleep "$seconds"
after="$(cpu_ticks "$pid")"
wait "$pid"
awk -v t="$(( after - before ))" -v hz="$ticks_per_s" -v s="$seconds" \
  'BEGIN { share = 100 * t / hz / s
           printf "window at 10 passes/s: %.2f %% of one core over %d s (goal under 2 %%: %s)\n",
                  share, s, (share < 2 ? "met" : "MISSED") }'

# 2. Unpaced, against the headless rate, taken in turns; the best of each
# counts, as the run least disturbed by the rest of a busy machine.
unpaced_ms=5000
best_window=0
best_headless=0
for round in 1 2 3; do
  "$window" --on --pace 0 --altitude 3200 --quit-after "$unpaced_ms" \
    >"$scratch/unpaced.out"
  rate="$(awk '/passes\/s/ { print int($1) }' "$scratch/unpaced.out")"
  [ "$rate" -gt "$best_window" ] && best_window="$rate"
  line="$(scripts/measure-runner.sh --main 300000)"
  rate="$(sed -n 's/.*(\([0-9]*\) of wall).*/\1/p' <<<"$line")"
  [ "$rate" -gt "$best_headless" ] && best_headless="$rate"
  echo "  round $round: window $(cat "$scratch/unpaced.out"); $line"
done
awk -v w="$best_window" -v h="$best_headless" \
  'BEGIN { r = w / h
           printf "window unpaced: %d passes/s; headless: %d passes/s (best of 3, wall clock): ratio %.3f (goal at least 0.5: %s)\n",
                  w, h, r, (r >= 0.5 ? "met" : "MISSED") }'
