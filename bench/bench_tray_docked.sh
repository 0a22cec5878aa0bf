#!/usr/bin/env bash
# From exec until the tray icon is docked, Lumivane with 0, 200 and 1,000 notes on screen side
# by side with a minimal Qt tray program; the longest wait for Lumivane's event loop while its
# note windows open; the memory of both with no notes. One run on one virtual display with a
# tray (trayer), runs interleaved. Prints medians and ratios.
# Usage: bench/bench_tray_docked.sh [--memory] [runs]   (default 11 runs of each, interleaved)
#   --memory   only the memory figure, over the given runs
set -euo pipefail
mode=()
if [[ ${1:-} == --memory ]]; then
  mode=(memory)
  shift
fi
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane launch_minimal_tray bench_map_wait bench_event_loop_probe

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/launch/tray_docked.py \
  "$build/src/lumivane" "$build/bench/launch_minimal_tray" "$build/bench/bench_map_wait" "$build/bench/bench_event_loop_probe" "${1:-11}" "${mode[@]}"
