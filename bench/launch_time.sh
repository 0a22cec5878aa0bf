#!/usr/bin/env bash
# Launch time of Lumivane with 200 notes, from exec to its launch line ("Launch finished
# in ..."), side by side with a minimal Qt tray program (the floor), in one run on one
# virtual display with a tray. Prints the median of each and their ratio.
# Usage: bench/launch_time.sh [runs]   (default 15 runs of each, interleaved)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/release_build.sh
release_build lumivane launch_minimal_tray

exec xvfb-run -a dbus-run-session -- python3 bench/launch/launch_time.py \
  "$build/src/lumivane" "$build/bench/launch_minimal_tray" "${1:-15}"
