#!/usr/bin/env python3
"""Opening note windows at start and their memory, Lumivane against a bare Qt program of
frameless QTextEdit windows holding the same texts; run by bench/bench_windows_open.sh. Two
moments count: the last window mapped, and the last window drawn into (the notes on screen as
the user sees them: the bare program draws its windows only once all are mapped, Lumivane
draws each slice of windows as it comes).

Usage: window_open.py <lumivane> <bare program> <bench_map_wait> <runs> [--wm]
With --wm, openbox and xcompmgr run on the display too.
"""

import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "launch"))
from benchhome import Desktop, make_home, median_line, ratio_line, run_watch, seed_store, sized  # noqa: E402

OPEN_COUNT = sized(200, 10)
LARGE_COUNT = sized(1000, 20)
MEMORY_COUNTS = sized((0, 50, 200), (0, 5, 10))
SETTLE_MS = sized("3000", "100")


def main():
    lumivane, bare, watch = (os.path.abspath(p) for p in sys.argv[1:4])
    runs = sized(int(sys.argv[4]), 1)
    window_manager = "--wm" in sys.argv[5:]
    root = tempfile.mkdtemp(prefix="lumivane-bench-windows-")
    desktop = Desktop(watch, make_home(root, "display"), window_manager=window_manager)
    try:
        homes = {}
        for count in sorted(set(MEMORY_COUNTS + (OPEN_COUNT, LARGE_COUNT))):
            env = make_home(root, "notes-%d" % count)
            texts = seed_store(watch, lumivane, env, count)
            path = os.path.join(root, "texts-%d" % count)
            with open(path, "wb") as f:
                f.write(b"\0".join(t.encode() for t in texts))
            homes[count] = (env, path)

        def opened(count, which):
            env, texts = homes[count]
            program = [bare, texts] if which == "bare" else [lumivane]
            figures = run_watch(watch, program, env, ["--count", str(count), "--painted"])
            return figures["mapped"], figures["painted"]

        opened(OPEN_COUNT, "bare")
        opened(OPEN_COUNT, "lumivane")
        times = {(count, which): [] for count in (OPEN_COUNT, LARGE_COUNT) for which in ("bare", "lumivane")}
        large_runs = sized(max(3, runs // 3), 1)
        for run in range(runs):
            for count in (OPEN_COUNT, LARGE_COUNT) if run < large_runs else (OPEN_COUNT,):
                for which in ("bare", "lumivane"):
                    times[(count, which)].append(opened(count, which))

        memory = {}
        for count in MEMORY_COUNTS:
            env, texts = homes[count]
            memory[count] = {
                "bare": run_watch(watch, [bare, texts], env, ["--count", str(count), "--settle", SETTLE_MS]),
                "lumivane": run_watch(watch, [lumivane], env, ["--count", str(count), "--settle", SETTLE_MS])}
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    print("opening note windows, from exec until all are mapped, and until all are drawn (%s)"
          % ("openbox and xcompmgr running" if window_manager else "no window manager"))
    for count, count_runs in ((OPEN_COUNT, runs), (LARGE_COUNT, large_runs)):
        print("  %d windows (%d runs each, interleaved)" % (count, count_runs))
        for moment, index in (("mapped", 0), ("drawn", 1)):
            floor = [t[index] for t in times[(count, "bare")]]
            app = [t[index] for t in times[(count, "lumivane")]]
            print(median_line("    %s, bare Qt, frameless QTextEdit windows:" % moment, floor))
            print(median_line("    %s, lumivane:                            " % moment, app))
            print("    " + ratio_line("%s, lumivane / bare" % moment, app, floor, 1.3))
    for which in ("bare", "lumivane"):
        for moment, index in (("mapped", 0), ("drawn", 1)):
            growth = (statistics.median(t[index] for t in times[(LARGE_COUNT, which)])
                      / statistics.median(t[index] for t in times[(OPEN_COUNT, which)]))
            print("  growth %d -> %d windows, %s, %s: %.2fx the time for %.0fx the windows"
                  % (OPEN_COUNT, LARGE_COUNT, which, moment, growth, LARGE_COUNT / OPEN_COUNT))
    print("memory once settled (KiB; RSS, and PSS from /proc/<pid>/smaps_rollup)")
    for count in MEMORY_COUNTS:
        bare_m, app_m = memory[count]["bare"], memory[count]["lumivane"]
        print("  %3d windows: RSS bare %7d, lumivane %7d (%.2fx); PSS bare %7d, lumivane %7d"
              % (count, bare_m["rss_kib"], app_m["rss_kib"], app_m["rss_kib"] / bare_m["rss_kib"],
                 bare_m["pss_kib"], app_m["pss_kib"]))
    print("  RSS at %d windows: %.2fx the bare program's (goal: at most 1.2x)"
          % (OPEN_COUNT, memory[OPEN_COUNT]["lumivane"]["rss_kib"] / memory[OPEN_COUNT]["bare"]["rss_kib"]))
    for count in MEMORY_COUNTS[1:]:
        per = {which: (memory[count][which]["pss_kib"] - memory[0][which]["pss_kib"]) / count
               for which in ("bare", "lumivane")}
        print("  PSS per window at %d: bare %.1f KiB, lumivane %.1f KiB, %.2fx"
              % (count, per["bare"], per["lumivane"], per["lumivane"] / per["bare"]))


if __name__ == "__main__":
    main()
