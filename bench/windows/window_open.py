#!/usr/bin/env python3
"""Opening note windows at start and their memory, Lumivane against a bare Qt program of
frameless QTextEdit windows holding the same texts; run by bench/bench_windows_open.sh.

Usage: window_open.py <lumivane> <bare program> <map_wait> <runs>
"""

import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

OPEN_COUNT = 200
MEMORY_COUNTS = (0, 50, 200)
SETTLE_MS = "3000"
WELCOME_ID = "57454C43-4F4D-4500-8000-4C554D495641"


def measure(map_wait, count, program, env):
    """(seconds until `count` note windows were mapped, PSS in KiB once settled)."""
    result = subprocess.run([map_wait, str(count), "Note: ", SETTLE_MS] + program, env=env,
                            capture_output=True, text=True, timeout=600)
    values = dict(line.split() for line in result.stdout.splitlines() if " " in line)
    if "pss_kib" not in values:
        raise SystemExit("%s gave no figures: %s" % (program[0], result.stderr[-2000:]))
    return float(values["mapped"]), int(values["pss_kib"])


def home(root, name):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    base = os.path.join(root, name)
    env.update({"HOME": base, "XDG_CONFIG_HOME": os.path.join(base, "config"),
                "XDG_DATA_HOME": os.path.join(base, "data"), "XDG_CACHE_HOME": os.path.join(base, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(base, "runtime")})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    config = os.path.join(env["XDG_CONFIG_HOME"], "Lumivane")
    os.makedirs(config)
    with open(os.path.join(config, "Lumivane.conf"), "w") as f:
        f.write("[General]\nonboardingCompleted=true\n")
    return env


def prepare(lumivane, map_wait, env, count):
    """A store of `count` live notes, copies of the welcome note with their own ids and titles;
    with none, one trashed note keeps the welcome note away. Returns the notes' texts."""
    measure(map_wait, 1, [lumivane], env)  # makes the store with its welcome note
    store = os.path.join(env["XDG_DATA_HOME"], "Lumivane", "Notes.store")
    db = sqlite3.connect(store)
    columns = [row[1] for row in db.execute("PRAGMA table_info(Note)")]
    template = list(db.execute("SELECT * FROM Note").fetchone())
    texts = []
    with db:
        db.execute("DELETE FROM Note")
        for i in range(max(count, 1)):
            row = dict(zip(columns, template))
            text = row["plainText"].replace("Welcome to Lumivane", "Note number %d" % i, 1)
            document = row["documentData"].decode().replace("Welcome to Lumivane", "Note number %d" % i, 1)
            row.update(id=str(uuid.uuid4()).upper(), plainText=text, documentData=document.encode(),
                       modifiedAt=row["modifiedAt"] + i, deletedAt=None if count else row["modifiedAt"])
            row = {k: v for k, v in row.items() if k != "Z_PK" and v is not None}
            db.execute("INSERT INTO Note (%s) VALUES (%s)" % (",".join(row), ",".join("?" * len(row))),
                       list(row.values()))
            texts.append(text)
    db.close()
    return texts if count else []


def main():
    lumivane, bare, map_wait = (os.path.abspath(p) for p in sys.argv[1:4])
    runs = int(sys.argv[4])
    root = tempfile.mkdtemp(prefix="lumivane-bench-windows-")
    try:
        homes = {}
        for count in sorted(set(MEMORY_COUNTS + (OPEN_COUNT,))):
            env = home(root, "notes-%d" % count)
            texts = prepare(lumivane, map_wait, env, count)
            path = os.path.join(root, "texts-%d" % count)
            with open(path, "wb") as f:
                f.write(b"\0".join(t.encode() for t in texts))
            homes[count] = (env, path)

        env, texts = homes[OPEN_COUNT]
        measure(map_wait, OPEN_COUNT, [bare, texts], env)
        measure(map_wait, OPEN_COUNT, [lumivane], env)
        floor, app = [], []
        for _ in range(runs):
            floor.append(measure(map_wait, OPEN_COUNT, [bare, texts], env)[0])
            app.append(measure(map_wait, OPEN_COUNT, [lumivane], env)[0])

        memory = {}
        for count in MEMORY_COUNTS:
            env, texts = homes[count]
            memory[count] = (measure(map_wait, count, [bare, texts], env)[1],
                             measure(map_wait, count, [lumivane], env)[1])
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print("opening %d windows, from exec until all are mapped (%d runs each, interleaved)" % (OPEN_COUNT, runs))
    print("  bare Qt, frameless QTextEdit windows: median %.1f ms (min %.1f, max %.1f)"
          % (statistics.median(floor) * 1e3, min(floor) * 1e3, max(floor) * 1e3))
    print("  lumivane:                             median %.1f ms (min %.1f, max %.1f)"
          % (statistics.median(app) * 1e3, min(app) * 1e3, max(app) * 1e3))
    # The machine's speed drifts between runs: each Lumivane run is set against the bare run just
    # before it, and the median of those ratios is the figure to judge.
    pairs = [a / f for a, f in zip(app, floor)]
    print("  ratio of the medians: %.2fx" % (statistics.median(app) / statistics.median(floor)))
    print("  ratio run by run: median %.2fx (min %.2f, max %.2f) (goal: at most 1.5x)"
          % (statistics.median(pairs), min(pairs), max(pairs)))
    print("memory (PSS from /proc/<pid>/smaps_rollup, KiB)")
    for count in MEMORY_COUNTS:
        print("  %3d windows: bare %7d, lumivane %7d" % (count, memory[count][0], memory[count][1]))
    for count in MEMORY_COUNTS[1:]:
        bare_per = (memory[count][0] - memory[0][0]) / count
        app_per = (memory[count][1] - memory[0][1]) / count
        print("  per window at %d: bare %.1f KiB, lumivane %.1f KiB, ratio %.2fx (goal: at most 1.3x)"
              % (count, bare_per, app_per, app_per / bare_per))


if __name__ == "__main__":
    main()
