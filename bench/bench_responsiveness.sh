#!/usr/bin/env bash
# Whether Lumivane keeps answering D-Bus within 0.5 s while it starts with a note of 1 MiB or
# 10 MB or of one character of 1 MiB, while five characters are typed into it, while 240 KB to
# 50 MB of plain text, RTF, HTML or its own blocks are pasted or deeply nested HTML is, while
# 1,000 texts for new notes arrive at once and while it starts with a 50 MB settings file, and
# whether SIGTERM ends it within 2 s during a paste; one virtual display with openbox. A case
# filter (a part of a case name) runs fewer cases; LUMIVANE_BENCH_BINARY measures another build
# of the application.
# Usage: bench/bench_responsiveness.sh [case filter]
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane bench_dbus_probe bench_clipboard_owner bench_dbus_burst

exec python3 tests/support/virtual_display.py -screen 0 1280x800x24 -- dbus-run-session -- python3 bench/responsiveness/responsiveness.py \
  "${LUMIVANE_BENCH_BINARY:-$build/src/lumivane}" "$build/bench/bench_dbus_probe" \
  "$build/bench/bench_clipboard_owner" "$build/bench/bench_dbus_burst" "${1:-}"
