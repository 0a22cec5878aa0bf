#!/usr/bin/env bash
# Opening 200 and 1,000 note windows at start, from exec until every window is mapped and drawn,
# and the memory (RSS and PSS at 0, 50 and 200 windows), side by side with a bare Qt program of
# frameless QTextEdit windows holding the same texts, in one run on one virtual display, without a
# window manager or, with --wm, with openbox and xcompmgr. Prints medians, growth, memory and
# ratios.
# Usage: bench/bench_windows_open.sh [runs] [--wm]   (default 9 runs of each, interleaved)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane bench_bare_notes bench_map_wait

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/windows/window_open.py \
  "$build/src/lumivane" "$build/bench/bench_bare_notes" "$build/bench/bench_map_wait" "${1:-9}" "${@:2}"
