#!/usr/bin/env bash
# The simulator window, as a user runs it:
#  1. under Xvfb, the CPU share of one core over SECONDS (20) of running at
#     the default pace (10 passes/s), from the process's user and system time;
#  2. unpaced (qtr5 --on --pace 0), main-loop passes a second against the
#     headless runner's rate on the same screen (scripts/measure-runner.sh
#     --main), offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb, in one
#     run. TURNS turns (default 3), each: window offscreen, headless, window
#     under Xvfb, headless; so every window run has a headless run next to
#     it, on a machine as busy as it was then. Wall-clock rates throughout:
#     the window's own figure is its passes since the splash ended over the
#     time since then (--quit-after MS, default 8000, the splash's 3.2 s
#     included). Prints each turn's rates and ratios side by side, then the
#     medians and the bests, and whether the median ratios reach 0.5.
# Both on the main display, altitude slider at 3200, airspeed 0 (no alarm).
# A measurement: a missed goal is printed, nothing fails on it.
# Usage: scripts/measure-window.sh [--unpaced] [SECONDS] [TURNS] [MS]
#   --unpaced: part 2 alone (what `make bench` runs).
# BUILD names the build folder (default build/release: an optimised build, as
# users run; `make bench` builds its qtr5 and qtr5-run). Needs xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build/release}"
window="$build/src/app/qtr5"
args=("$@")
paced=1
if [ "${1:-}" = "--unpaced" ]; then paced=0; shift; fi
seconds="${1:-20}"
turns="${2:-3}"
ms="${3:-8000}"
for n in "$seconds" "$turns" "$ms"; do
  case "$n" in '' | *[!0-9]* | 0) echo "measure-window: SECONDS, TURNS and MS must be whole numbers above 0, not '$n'" >&2; exit 2 ;; esac
done
[ "$ms" -gt 4000 ] || { echo "measure-window: MS must be above 4000: the splash alone takes 3200" >&2; exit 2; }
for program in "$window" "$build/src/run/qtr5-run"; do
  [ -x "$program" ] || { echo "measure-window: no $program; build the qtr5 and qtr5-run targets first" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "measure-window: xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }

# One X server for the whole run; the offscreen turns ignore it.
if [ "${QTR5_INSIDE_XVFB:-}" != 1 ]; then
  export QTR5_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${args[@]}"
fi

# The window's kept settings go to a scratch folder, not the user's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_CONFIG_HOME"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) cores"

cpu_ticks() {  # utime + stime of process $1, in clock ticks
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# 1. The default pace. The splash takes 3.2 s; measure after it.
if [ "$paced" = 1 ]; then
  settle=5
  QT_QPA_PLATFORM=xcb "$window" --on --pace 10 --altitude 3200 \
    --quit-after $(( (settle + seconds + 2) * 1000 )) >"$scratch/paced.out" 2>/dev/null &
  pid=$!
  sleep "$settle"
  before="$(cpu_ticks "$pid")"
  sleep "$seconds"
  after="$(cpu_ticks "$pid")"
  wait "$pid"
  awk -v t="$(( after - before ))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { share = 100 * t / hz / s
             printf "window at 10 passes/s (Xvfb): %.2f %% of one core over %d s (goal under 2 %%: %s)\n",
                    share, s, (share < 2 ? "met" : "MISSED") }'
fi

# 2. Unpaced, against the headless rate, in alternating turns.
# As many headless passes as the window's main loop makes at 200,000 a
# second: a run of a few seconds, in which the runner's start counts little.
headless_passes=$(( (ms - 3200) * 200 ))

window_rate() {  # platform -> whole passes a second
  QT_QPA_PLATFORM="$1" "$window" --on --pace 0 --altitude 3200 --quit-after "$ms" \
    >"$scratch/window.out" 2>"$scratch/window.err" ||
    { echo "measure-window: qtr5 on $1 failed:" >&2; cat "$scratch/window.err" >&2; exit 1; }
  awk '/passes\/s/ { print int($1) }' "$scratch/window.out"
}

headless_rate() {  # -> whole passes a second of wall clock
  BUILD="$build" scripts/measure-runner.sh --main "$headless_passes" |
    sed -n 's/.*(\([0-9]*\) of wall).*/\1/p'
}

printf '%-6s %12s %12s %8s %12s %12s %8s\n' turn offscreen headless ratio xvfb headless ratio
: >"$scratch/rows"
for ((turn = 1; turn <= turns; ++turn)); do
  off="$(window_rate offscreen)"
  h1="$(headless_rate)"
  xvfb="$(window_rate xcb)"
  h2="$(headless_rate)"
  echo "$turn $off $h1 $xvfb $h2" >>"$scratch/rows"
  awk -v t="$turn" -v o="$off" -v a="$h1" -v x="$xvfb" -v b="$h2" \
    'BEGIN { printf "%-6d %12d %12d %8.3f %12d %12d %8.3f\n", t, o, a, o / a, x, b, x / b }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Medians of the rates and of the turns' ratios; the best of each rate, as
# the runs least disturbed by the rest of the machine, and their ratio.
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function max(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; ++i) if (a[i] > m) m = a[i]; return m }
  function verdict(r) { return r >= 0.5 ? "met" : "MISSED" }
  { ++n; o[n] = $2; h1[n] = $3; x[n] = $4; h2[n] = $5; ro[n] = $2 / $3; rx[n] = $4 / $5 }
  END {
    printf "%-6s %12d %12d %8.3f %12d %12d %8.3f\n", "median", median(o, n), median(h1, n),
           median(ro, n), median(x, n), median(h2, n), median(rx, n)
    printf "%-6s %12d %12d %8.3f %12d %12d %8.3f\n", "best", max(o, n), max(h1, n),
           max(o, n) / max(h1, n), max(x, n), max(h2, n), max(x, n) / max(h2, n)
    printf "unpaced window against headless, median ratio (goal at least 0.5): offscreen %.3f %s, Xvfb %.3f %s\n",
           median(ro, n), verdict(median(ro, n)), median(rx, n), verdict(median(rx, n))
  }' "$scratch/rows"
