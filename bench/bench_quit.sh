#!/usr/bin/env bash
# Quitting with 200, 1,000 and 10,000 notes on screen: from SIGTERM until the process has ended.
# One run on one virtual display without a window manager, runs interleaved. Prints medians.
# Usage: bench/bench_quit.sh [runs]   (default 5 runs of each, interleaved)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane bench_map_wait

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/launch/quit.py \
  "$build/src/lumivane" "$build/bench/bench_map_wait" "${1:-5}"
