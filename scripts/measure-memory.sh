#!/usr/bin/env bash
# Peak memory and time of qtr5-run over long scripts and a long recording,
# with GNU time. Three runs, one line each:
#   ticks: LINES lines of `tick`
#   mix:   on, pass, then `key enter`, `step`, `expect passes == N` to LINES lines
#   gif:   --gif of an hour at pace 50 on the main display, both sliders
#          gliding up and down every minute, so nearly every pass is a new frame
# Each prints: NAME: peak RSS M MB, C s CPU (user + system), W wall [, GIF size]
# Usage: scripts/measure-memory.sh [LINES]   (default 10000000)
# BUILD names the build folder (default build/dev); another checkout's build
# measures the runner from before a change.
set -euo pipefail
cd "$(dirname "$0")/.."
runner="${BUILD:-build/dev}/src/run/qtr5-run"
[ -x "$runner" ] || { echo "measure-memory: no $runner; build the qtr5-run target first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "measure-memory: needs GNU time (apt-get install time)" >&2; exit 2; }
lines="${1:-10000000}"
case "$lines" in '' | *[!0-9]*) echo "measure-memory: LINES must be a whole number, not '$lines'" >&2; exit 2 ;; esac

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

awk -v lines="$lines" 'BEGIN { for (i = 0; i < lines; ++i) print "tick" }' > "$scratch/ticks.qtr"
awk -v lines="$lines" 'BEGIN {
  print "on"; print "pass"
  for (n = 2; 2 + 3 * (n - 1) <= lines; ++n) { print "key enter"; print "step"; print "expect passes == " n }
}' > "$scratch/mix.qtr"
{
  echo "on"
  echo "pass"
  for _ in $(seq 30); do
    echo "fly altitude 12000ft airspeed 150kt over 60s 50"
    echo "fly altitude 0ft airspeed 0kt over 60s 50"
  done
} > "$scratch/gif.qtr"

# NAME ARGS...: runs the runner under GNU time and prints the line.
measure() {
  local name="$1"
  shift
  local status=0
  /usr/bin/time -v "$runner" --quiet "$@" > /dev/null 2> "$scratch/$name.time" || status=$?
  if [ "$status" != 0 ]; then
    echo "measure-memory: $name exited $status" >&2
    tail -n 30 "$scratch/$name.time" >&2
    exit 2
  fi
  awk -F': ' -v name="$name" '
    /Maximum resident set size/ { rss = $2 }
    /User time/ { user = $2 }
    /System time/ { sys = $2 }
    /Elapsed \(wall clock\)/ { wall = $2 }
    END { printf "%s: peak RSS %.1f MB, %.2f s CPU, %s wall", name, rss / 1024, user + sys, wall }
  ' "$scratch/$name.time"
}

echo "$(measure ticks "$scratch/ticks.qtr") ($lines lines)"
echo "$(measure mix "$scratch/mix.qtr") ($(wc -l < "$scratch/mix.qtr") lines)"
echo "$(measure gif --gif "$scratch/hour.gif" "$scratch/gif.qtr"), GIF $(( $(stat -c %s "$scratch/hour.gif") / 1048576 )) MB"
