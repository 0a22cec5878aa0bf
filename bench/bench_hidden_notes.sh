#!/usr/bin/env bash
# What hidden notes cost: with "notes hidden" on and 200, 1,000 and 10,000 notes in the store,
# from exec until the tray icon is docked and the memory once settled, against the same with no
# notes. One run on one virtual display with a tray (trayer), runs interleaved. Prints medians
# and the cost per hidden note.
# Usage: bench/bench_hidden_notes.sh [runs]   (default 5 runs of each, interleaved)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane bench_map_wait

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/launch/hidden_notes.py \
  "$build/src/lumivane" "$build/bench/bench_map_wait" "${1:-5}"
