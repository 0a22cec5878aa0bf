#!/usr/bin/env bash
# Opening one note from the popover while notes are hidden, with 300 and 3,000 notes: from Return
# in the search field until the note has the keyboard, and the longest wait for the event loop
# until every note is back on screen. One run on one virtual display with openbox, xcompmgr and
# a tray (trayer), driven with xdotool.
# Usage: bench/bench_show_note.sh [runs] [counts...]   (default 3 runs of each, 300 and 3,000 notes)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane bench_map_wait bench_event_loop_probe

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/launch/show_note.py \
  "$build/src/lumivane" "$build/bench/bench_map_wait" "$build/bench/bench_event_loop_probe" "${1:-3}" "${@:2}"
