#!/usr/bin/env python3
"""From exec until the tray icon is docked, Lumivane with 0, 200 and 1,000 notes on screen
against a minimal Qt tray program; the longest time Lumivane's event loop does not answer
while its note windows open; the memory of both with no notes. Run by bench/bench_tray_docked.sh.

Usage: tray_docked.py <lumivane> <minimal tray program> <bench_map_wait> <bench_event_loop_probe> <runs>
"""

import os
import shutil
import statistics
import sys
import tempfile

from benchhome import Desktop, make_home, median_line, ratio_line, run_probed, run_watch, seed_store

COUNTS = (0, 200, 1000)
PING_RUNS = 3
MEMORY_SETTLE_MS = "3000"


def main():
    lumivane, minimal, watch, probe = (os.path.abspath(p) for p in sys.argv[1:5])
    runs = int(sys.argv[5])
    root = tempfile.mkdtemp(prefix="lumivane-bench-tray-")
    base = make_home(root, "display")
    desktop = Desktop(watch, base, tray=True)
    try:
        homes = {}
        for count in COUNTS:
            homes[count] = make_home(root, "notes-%d" % count)
            seed_store(watch, lumivane, homes[count], count)

        docked = lambda program, env: run_watch(watch, program, env, ["--docked"])["docked"]
        docked([minimal], base)
        docked([lumivane], homes[200])
        floor, app = [], {count: [] for count in COUNTS}
        for _ in range(runs):
            for count in COUNTS:
                floor.append(docked([minimal], base))
                app[count].append(docked([lumivane], homes[count]))

        blocks = {}
        for count in COUNTS[1:]:
            blocks[count] = [run_probed(watch, probe, [lumivane], homes[count],
                                        ["--docked", "--count", str(count), "--settle", "1000"])
                             for _ in range(PING_RUNS)]

        memory = {"minimal": [], "lumivane": []}
        for _ in range(3):
            memory["minimal"].append(run_watch(watch, [minimal], base, ["--docked", "--settle", MEMORY_SETTLE_MS]))
            memory["lumivane"].append(run_watch(watch, [lumivane], homes[0], ["--docked", "--settle", MEMORY_SETTLE_MS]))
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    print("exec until the tray icon is docked (%d runs each, interleaved)" % runs)
    print(median_line("  minimal Qt tray program:", floor))
    per_count = len(COUNTS)
    for index, count in enumerate(COUNTS):
        # Each Lumivane run against the minimal run just before it.
        before = floor[index::per_count]
        print(median_line("  lumivane, %4d notes:    " % count, app[count]))
        print("  " + ratio_line("%d notes / minimal" % count, app[count], before, 1.3))
    print("the longest wait for the event loop to answer, from the start until a second after the last "
          "window mapped (%d runs each)" % PING_RUNS)
    for count, results in blocks.items():
        longest = [r["longest_block_ms"] for r in results]
        mapped = [r["mapped"] for r in results]
        print("  %4d notes: median %.1f ms (min %.1f, max %.1f) over %d answers; all mapped after %.0f ms"
              " (goal: at most 50 ms)" % (count, statistics.median(longest), min(longest), max(longest),
                                          int(statistics.median(r["answers"] for r in results)),
                                          statistics.median(mapped) * 1e3))
    print("memory with no notes, settled (RSS, KiB; median of 3)")
    rss = {name: statistics.median(r["rss_kib"] for r in results) for name, results in memory.items()}
    print("  minimal tray program %d, lumivane %d: %.2fx (goal: at most 1.2x)"
          % (rss["minimal"], rss["lumivane"], rss["lumivane"] / rss["minimal"]))


if __name__ == "__main__":
    main()
