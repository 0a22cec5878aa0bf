#!/usr/bin/env python3
"""Quitting with many notes on screen: from SIGTERM until the process has ended, once every note
window is mapped and the program has settled, with 200, 1,000 and 10,000 notes, without a window
manager. Run by bench/bench_quit.sh.

Usage: quit.py <lumivane> <bench_map_wait> <runs>
"""

import os
import shutil
import sys
import tempfile

from benchhome import Desktop, make_home, median_line, run_watch, seed_store, sized

COUNTS = sized((200, 1000, 10000), (10,))
SETTLE_MS = sized("1000", "100")


def main():
    lumivane, watch = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = sized(int(sys.argv[3]), 1)
    root = tempfile.mkdtemp(prefix="lumivane-bench-quit-")
    desktop = Desktop(watch, make_home(root, "display"))
    try:
        homes = {}
        for count in COUNTS:
            homes[count] = make_home(root, "notes-%d" % count)
            seed_store(watch, lumivane, homes[count], count)
        quit = {count: [] for count in COUNTS}
        for _ in range(runs):
            for count in COUNTS:
                figures = run_watch(watch, [lumivane], homes[count],
                                    ["--count", str(count), "--settle", SETTLE_MS, "--quit"])
                if figures["exit_code"] != 0:
                    raise SystemExit("lumivane ended with exit code %d after SIGTERM" % figures["exit_code"])
                quit[count].append(figures["quit"])
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    print("from SIGTERM until the process has ended, every note on screen (%d runs each, interleaved; "
          "goal: at most 1 s)" % runs)
    for count in COUNTS:
        print(median_line("  %5d notes:" % count, quit[count]))


if __name__ == "__main__":
    main()
