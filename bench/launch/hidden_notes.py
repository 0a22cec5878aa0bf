#!/usr/bin/env python3
"""What notes cost while they are hidden: from exec until the tray icon is docked, until the
launch is over (the program's own launch line: the store read and every service running) and
the memory once settled, with "notes hidden" on and 200, 1,000 and 10,000 notes in the store,
against the same with no notes; run by bench/bench_hidden_notes.sh.

Usage: hidden_notes.py <lumivane> <bench_map_wait> <runs>
"""

import os
import shutil
import statistics
import sys
import tempfile

from benchhome import Desktop, make_home, median_line, run_watch, seed_store, set_notes_hidden, sized

COUNTS = sized((0, 200, 1000, 10000), (0, 20))
# The launch line comes only once the launch is over, after the icon docked: the program must live
# that long, also on a loaded machine in the quick run.
SETTLE_MS = sized("2000", "5000")


def main():
    lumivane, watch = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = sized(int(sys.argv[3]), 1)
    root = tempfile.mkdtemp(prefix="lumivane-bench-hidden-")
    desktop = Desktop(watch, make_home(root, "display"), tray=True)
    try:
        homes = {}
        for count in COUNTS:
            homes[count] = make_home(root, "notes-%d" % count)
            seed_store(watch, lumivane, homes[count], count)
            set_notes_hidden(homes[count], True)

        run_watch(watch, [lumivane], homes[COUNTS[-1]], ["--docked"])
        docked = {count: [] for count in COUNTS}
        launched = {count: [] for count in COUNTS}
        rss = {count: [] for count in COUNTS}
        for _ in range(runs):
            for count in COUNTS:
                figures = run_watch(watch, [lumivane], homes[count], ["--docked", "--settle", SETTLE_MS])
                docked[count].append(figures["docked"])
                launched[count].append(figures["launched"])
                rss[count].append(figures["rss_kib"])
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    print("notes hidden (%d runs each, interleaved): exec until the tray icon is docked; until the launch is "
          "over; RSS %s ms later" % (runs, SETTLE_MS))
    base_time, base_rss = statistics.median(launched[0]), statistics.median(rss[0])
    for count in COUNTS:
        print(median_line("  %5d notes: docked" % count, docked[count]))
        line = median_line("               launched", launched[count])
        line += "; RSS median %d KiB" % statistics.median(rss[count])
        if count:
            line += "; per note %.3f ms and %.2f KiB over no notes (goal: at most 4 KiB)" % (
                (statistics.median(launched[count]) - base_time) * 1e3 / count,
                (statistics.median(rss[count]) - base_rss) / count)
        print(line)
    print("  (what the store alone needs to open 10,000 notes, against a bare SQLite read of them: "
          "build/release/bench/bench_store)")


if __name__ == "__main__":
    main()
