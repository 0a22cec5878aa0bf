#!/usr/bin/env bash
# Opening one note from the popover while notes are hidden, with 300 and 3,000 notes: from Return
# in the search field until the note has the keyboard, and the longest wait for the event loop
# until every note is back on screen. One run on one virtual display with openbox, xcompmgr and
# a tray (trayer), driven with xdotool.
# Usage: bench/bench_show_note.sh [runs] [counts...]   (default 3 runs of each, 300 and 3,000 notes)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LUMIVANE_BENCH_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=ON >/dev/null
if ! log=$(cmake --build "$build" --target lumivane bench_map_wait bench_event_loop_probe 2>&1); then
  echo "$log" >&2
  exit 1
fi

exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- python3 bench/launch/show_note.py \
  "$build/src/lumivane" "$build/bench/bench_map_wait" "$build/bench/bench_event_loop_probe" "${1:-3}" "${@:2}"
