#!/usr/bin/env python3
"""Opening one note from the popover while notes are hidden: from Return in the search field
until that note's window has the keyboard, then until every other note is on screen, and the
longest wait for the event loop meanwhile; with 300 and 3,000 notes, under openbox with a tray.
Run by bench/bench_show_note.sh.

Usage: show_note.py <lumivane> <bench_map_wait> <bench_event_loop_probe> <runs> [counts...]
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from benchhome import Desktop, make_home, run_watch, seed_store, set_notes_hidden, sized

COUNTS = sized((300, 3000), (10,))
# A window manager restacks all its windows for every window it takes in: 3,000 take minutes.
WAIT = sized(1800, 120)


def xdotool(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True).stdout.strip()


def wait_until(predicate, what):
    deadline = time.monotonic() + WAIT
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit("timed out waiting for " + what)
        time.sleep(0.01)


def icon_window(env):
    for window in xdotool(env, "search", "--classname", "^lumivane$").split():
        info = subprocess.run(["xwininfo", "-id", window, "-children"], env=env, capture_output=True,
                              text=True).stdout
        parent = info.split("Parent window id:")[1].splitlines()[0] if "Parent window id:" in info else ""
        if parent and "(the root window)" not in parent:
            return window
    return None


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def open_from_popover(lumivane, watch, probe, env, count):
    """(seconds from Return to the note's keyboard focus, the watcher's and probe's figures)."""
    set_notes_hidden(env, True)
    log = os.path.join(env["HOME"], "lumivane.log")
    with open(log, "w") as said:
        watcher = subprocess.Popen([watch, "--docked", "--count", str(count), "--settle", "1000",
                                    "--timeout", str(WAIT), lumivane], env=env, stdout=subprocess.PIPE,
                                   stderr=said, text=True)
    icon = wait_until(lambda: icon_window(env), "the tray icon")
    geometry = dict(line.strip().split(":", 1) for line in
                    subprocess.run(["xwininfo", "-id", icon], env=env, capture_output=True, text=True).stdout.splitlines()
                    if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y")))
    x = int(geometry["Absolute upper-left X"]) + 5
    y = int(geometry["Absolute upper-left Y"]) + 5
    xdotool(env, "mousemove", str(x), str(y), "click", "1")
    # A popup is on screen a moment before it holds the keyboard, and letters typed then go past
    # it: the application says when it has it.
    wait_until(lambda: "Popover shown" in read(log), "the popover")
    chosen = count // 2
    xdotool(env, "type", "--delay", "20", "Note number %d" % chosen)
    # Let the list follow the last keystroke (the quick run is a sanitizer build, often on a busy
    # machine: a Return before the list followed opens another note, whose focus it would wait for).
    time.sleep(sized(0.5, 3))
    title = "Note: Note number %d" % chosen
    prober = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE, text=True)
    time.sleep(0.2)
    start = time.monotonic()
    xdotool(env, "key", "Return")
    wait_until(lambda: xdotool(env, "getwindowfocus", "getwindowname") == title, "the chosen note's keyboard")
    focused = time.monotonic() - start
    output, _ = watcher.communicate(timeout=WAIT + 30)
    prober.send_signal(signal.SIGTERM)
    output += prober.communicate(timeout=WAIT)[0]
    figures = {}
    for line in output.splitlines():
        key, _, value = line.partition(" ")
        figures[key] = float(value)
    if watcher.returncode != 0 or "longest_block_ms" not in figures:
        raise SystemExit("the watcher gave no figures (exit %d)" % watcher.returncode)
    return focused, figures


def main():
    lumivane, watch, probe = (os.path.abspath(p) for p in sys.argv[1:4])
    runs = sized(int(sys.argv[4]), 1)
    counts = tuple(int(c) for c in sys.argv[5:]) or COUNTS
    root = tempfile.mkdtemp(prefix="lumivane-bench-show-")
    desktop = Desktop(watch, make_home(root, "display"), tray=True, window_manager=True)
    try:
        homes = {}
        for count in counts:
            homes[count] = make_home(root, "notes-%d" % count)
            seed_store(watch, lumivane, homes[count], count)
        results = {count: [open_from_popover(lumivane, watch, probe, homes[count], count) for _ in range(runs)]
                   for count in counts}
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)

    print("notes hidden, one note opened from the popover (openbox, xcompmgr, trayer; %d runs each)" % runs)
    for count, values in results.items():
        focus = [v[0] * 1e3 for v in values]
        longest = [v[1]["longest_block_ms"] for v in values]
        print("  %4d notes: Return until the note has the keyboard: median %.0f ms (min %.0f, max %.0f) "
              "(goal: at most 100 ms)" % (count, statistics.median(focus), min(focus), max(focus)))
        mapped = [v[1]["mapped"] for v in values]
        print("              the longest wait for the event loop to answer from then until a second after "
              "every note is on screen: median %.1f ms (max %.1f) (goal: at most 50 ms); all on screen %.1f s "
              "after exec" % (statistics.median(longest), max(longest), statistics.median(mapped)))


if __name__ == "__main__":
    main()
