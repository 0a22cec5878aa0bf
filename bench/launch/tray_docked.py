#!/usr/bin/env python3
"""From exec until the tray icon is docked, Lumivane with 0, 200 and 1,000 notes on screen
against a minimal Qt tray program; the longest time Lumivane's event loop does not answer
while its note windows open; the memory of both with no notes. Run by bench/bench_tray_docked.sh.

Usage: tray_docked.py <lumivane> <minimal tray program> <bench_map_wait> <bench_event_loop_probe> <runs> [memory]
With "memory", only the memory figure, over <runs> interleaved runs of each.
"""

import os
import shutil
import statistics
import sys
import tempfile

from benchhome import Desktop, make_home, median_line, ratio_line, run_probed, run_watch, seed_store, sized

COUNTS = sized((0, 200, 1000), (0, 10))
PING_RUNS = sized(3, 1)
MEMORY_RUNS = sized(3, 1)
MEMORY_SETTLE_MS = sized("3000", "100")


def main():
    lumivane, minimal, watch, probe = (os.path.abspath(p) for p in sys.argv[1:5])
    runs = sized(int(sys.argv[5]), 1)
    memory_only = sys.argv[6:] == ["memory"]
    root = tempfile.mkdtemp(prefix="lumivane-bench-tray-")
    base = make_home(root, "display")
    desktop = Desktop(watch, base, tray=True)
    try:
        homes = {}
        for count in (0,) if memory_only else COUNTS:
            homes[count] = make_home(root, "notes-%d" % count)
            seed_store(watch, lumivane, homes[count], count)
        if not memory_only:
            floor, app, blocks = time_docking(watch, probe, minimal, lumivane, base, homes, runs)
        memory = {"minimal": [], "lumivane": []}
        for _ in range(runs if memory_only else MEMORY_RUNS):
            memory["minimal"].append(run_watch(watch, [minimal], base, ["--docked", "--settle", MEMORY_SETTLE_MS]))
            memory["lumivane"].append(run_watch(watch, [lumivane], homes[0], ["--docked", "--settle", MEMORY_SETTLE_MS]))
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    if not memory_only:
        print_docking(floor, app, blocks, runs)
    rss = {name: [r["rss_kib"] for r in results] for name, results in memory.items()}
    print("memory with no notes, settled (RSS, KiB; median of %d, range)" % len(rss["lumivane"]))
    middle = {name: statistics.median(values) for name, values in rss.items()}
    print("  minimal tray program %d (%d-%d), lumivane %d (%d-%d): %.2fx (goal: at most 1.2x)"
          % (middle["minimal"], min(rss["minimal"]), max(rss["minimal"]), middle["lumivane"],
             min(rss["lumivane"]), max(rss["lumivane"]), middle["lumivane"] / middle["minimal"]))


def time_docking(watch, probe, minimal, lumivane, base, homes, runs):
    """Times from exec until docked, interleaved, and the event loop's longest block."""
    docked = lambda program, env: run_watch(watch, program, env, ["--docked"])["docked"]
    docked([minimal], base)
    docked([lumivane], homes[COUNTS[1]])
    floor, app = [], {count: [] for count in COUNTS}
    for _ in range(runs):
        for count in COUNTS:
            floor.append(docked([minimal], base))
            app[count].append(docked([lumivane], homes[count]))
    blocks = {}
    for count in COUNTS[1:]:
        blocks[count] = [run_probed(watch, probe, [lumivane], homes[count],
                                    ["--docked", "--count", str(count), "--settle", sized("1000", "100")])
                         for _ in range(PING_RUNS)]
    return floor, app, blocks


def print_docking(floor, app, blocks, runs):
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


if __name__ == "__main__":
    main()
