#!/usr/bin/env bash
# Leaves the simulator window running unpaced and offscreen for 200,000
# main-loop passes (or PASSES) and checks that its resident memory grows by
# less than 5 MB and that the communication pane stays at its bound.
#
#     scripts/soak.sh [PASSES]
set -euo pipefail
cd "$(dirname "$0")/.."
passes="${1:-200000}"
cmake --preset dev >/dev/null
cmake --build --preset dev --target qtr5-soak
QT_QPA_PLATFORM=offscreen exec build/dev/tests/qtr5-soak --passes "$passes"
