#!/usr/bin/env python3
"""Measures launch time from exec to the launch line; run by bench/launch_time.sh.

Usage: launch_time.py <lumivane> <minimal tray program> <runs>
"""

import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

NOTES = 200
MARKER = b"Launch finished"


def time_to_marker(command, env, stop):
    """Seconds from starting `command` to the marker on its output; then ends it."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = None
    for line in process.stderr:
        if MARKER in line:
            seen = time.monotonic() - start
            break
    if stop:
        process.send_signal(signal.SIGTERM)
    process.stderr.close()
    if process.wait(timeout=60) != 0 or seen is None:
        raise SystemExit("%s did not launch cleanly" % command[0])
    return seen


def prepare(lumivane, env, data_dir):
    """A returning user's home: onboarding done, a store of 200 notes."""
    config = os.path.join(env["XDG_CONFIG_HOME"], "Lumivane")
    os.makedirs(config)
    with open(os.path.join(config, "Lumivane.conf"), "w") as f:
        f.write("[General]\nonboardingCompleted=true\n")
    time_to_marker([lumivane], env, stop=True)  # creates the store with its welcome note
    db = sqlite3.connect(os.path.join(data_dir, "Notes.store"))
    columns = [row[1] for row in db.execute("PRAGMA table_info(Note)")]
    template = db.execute("SELECT * FROM Note").fetchone()
    with db:
        for i in range(NOTES - 1):
            row = list(template)
            row[columns.index("id")] = str(uuid.uuid4()).upper()
            row[columns.index("modifiedAt")] = template[columns.index("modifiedAt")] + i + 1
            db.execute("INSERT INTO Note (%s) VALUES (%s)" % (",".join(columns), ",".join("?" * len(columns))), row)
    count = db.execute("SELECT count(*) FROM Note").fetchone()[0]
    db.close()
    if count != NOTES:
        raise SystemExit("expected %d notes, found %d" % (NOTES, count))


def main():
    lumivane, minimal, runs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    root = tempfile.mkdtemp(prefix="lumivane-bench-")
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.update({"HOME": root, "XDG_CONFIG_HOME": os.path.join(root, "config"),
                "XDG_DATA_HOME": os.path.join(root, "data"), "XDG_CACHE_HOME": os.path.join(root, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(root, "runtime")})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not subprocess.run(["xdotool", "search", "--classname", "^panel$"], env=env,
                                 capture_output=True).stdout.strip():
            if time.monotonic() > deadline:
                raise SystemExit("the tray did not start")
            time.sleep(0.05)
        prepare(lumivane, env, os.path.join(env["XDG_DATA_HOME"], "Lumivane"))

        # One warm-up each, then interleaved runs so both see the same machine state.
        time_to_marker([minimal], env, stop=False)
        time_to_marker([lumivane], env, stop=True)
        floor, app = [], []
        for _ in range(runs):
            floor.append(time_to_marker([minimal], env, stop=False))
            app.append(time_to_marker([lumivane], env, stop=True))
    finally:
        tray.kill()
        tray.wait()
        shutil.rmtree(root, ignore_errors=True)

    floor_median, app_median = statistics.median(floor), statistics.median(app)
    print("runs: %d each" % runs)
    print("minimal tray program (floor): median %.1f ms  (min %.1f, max %.1f)"
          % (floor_median * 1e3, min(floor) * 1e3, max(floor) * 1e3))
    print("lumivane, %d notes:           median %.1f ms  (min %.1f, max %.1f)"
          % (NOTES, app_median * 1e3, min(app) * 1e3, max(app) * 1e3))
    print("ratio: %.2fx (goal: within 1.3x)" % (app_median / floor_median))


if __name__ == "__main__":
    main()
