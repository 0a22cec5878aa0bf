#!/usr/bin/env bash
# What hidden notes cost: with "notes hidden" on and 200, 1,000 and 10,000 notes in the store,
# from exec until the tray icon is docked and the memory once settled, against the same with no
# notes. One run on one virtual display with a tray (trayer), runs interleaved. Prints medians
# and the cost per hidden note.
# Usage: bench/bench_hidden_notes.sh [runs]   (default 5 runs of each, interleaved)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LUMIVANE_BENCH_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=ON >/dev/null
if ! log=$(cmake --build "$build" --target lumivane bench_map_wait 2>&1); then
  echo "$log" >&2
  exit 1
fi

exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- python3 bench/launch/hidden_notes.py \
  "$build/src/lumivane" "$build/bench/bench_map_wait" "${1:-5}"
