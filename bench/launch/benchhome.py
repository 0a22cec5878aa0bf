"""What the start-up benchmarks share: a returning user's home with a store of n notes, the
watcher that times a program from exec (bench_map_wait), a tray and a window manager on the
virtual display, and the figures' medians and ratios."""

import os
import re
import signal
import sqlite3
import statistics
import subprocess
import time
import uuid

WELCOME_TITLE = "Welcome to Lumivane"
# The test suite runs every benchmark once with LUMIVANE_BENCH_QUICK=1, against its own build:
# few notes, one run, short waits, so that each takes seconds and none can rot. Its figures mean
# nothing.
QUICK = os.environ.get("LUMIVANE_BENCH_QUICK") == "1"


def sized(normal, quick):
    """The value for a benchmark run, or the small one of the quick run."""
    return quick if QUICK else normal


def make_home(root, name):
    """The environment of a returning user (onboarding done) whose files live under root/name."""
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    # The launch line ("Launch finished in ...") is an info message of the app category.
    env["QT_LOGGING_RULES"] = "com.lumivane.app.app.info=true"
    base = os.path.join(root, name)
    env.update({"HOME": base, "XDG_CONFIG_HOME": os.path.join(base, "config"),
                "XDG_DATA_HOME": os.path.join(base, "data"), "XDG_CACHE_HOME": os.path.join(base, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(base, "runtime")})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    config = os.path.join(env["XDG_CONFIG_HOME"], "Lumivane")
    os.makedirs(config)
    set_notes_hidden(env, False)
    return env


def set_notes_hidden(env, hidden):
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Lumivane", "Lumivane.conf"), "w") as f:
        f.write("[General]\nonboardingCompleted=true\nnotesHidden=%s\n" % ("true" if hidden else "false"))


def seed_store(watch, lumivane, env, count):
    """A store of `count` live notes, copies of the welcome note with their own ids, titles
    ("Note number i") and modification times (note i modified i seconds after the welcome
    note), but not its place on screen: each opens where the program places it, in the cascade,
    as the bare programs place theirs, and stays there from then on; with none, one note trashed
    just now keeps the welcome note away. Returns the notes' texts."""
    run_watch(watch, [lumivane], env, ["--count", "1"])  # makes the store with its welcome note
    db = sqlite3.connect(os.path.join(env["XDG_DATA_HOME"], "Lumivane", "Notes.store"))
    columns = [row[1] for row in db.execute("PRAGMA table_info(Note)")]
    template = list(db.execute("SELECT * FROM Note").fetchone())
    texts = []
    with db:
        db.execute("DELETE FROM Note")
        for i in range(max(count, 1)):
            row = dict(zip(columns, template))
            title = "Note number %d" % i
            text = row["plainText"].replace(WELCOME_TITLE, title, 1)
            document = row["documentData"].decode().replace(WELCOME_TITLE, title, 1)
            row.update(id=str(uuid.uuid4()).upper(), plainText=text, documentData=document.encode(),
                       modifiedAt=row["modifiedAt"] + i, deletedAt=None if count else time.time(),
                       placementsData=None)
            row = {k: v for k, v in row.items() if k != "Z_PK" and v is not None}
            db.execute("INSERT INTO Note (%s) VALUES (%s)" % (",".join(row), ",".join("?" * len(row))),
                       list(row.values()))
            texts.append(text)
    db.close()
    return texts if count else []


def run_watch(watch, program, env, options):
    """Runs `program` under the watcher with its options; returns its figures by name, with
    Lumivane's own launch time ("Launch finished in ... s", from the process start until its
    services run) as "launched" when it logged one."""
    result = subprocess.run([watch] + options + program, env=env, capture_output=True, text=True,
                            timeout=900)
    values = {}
    for line in result.stdout.splitlines():
        key, _, value = line.partition(" ")
        values[key] = float(value)
    launched = re.search(r"Launch finished in ([0-9.]+) s", result.stderr)
    if launched:
        values["launched"] = float(launched.group(1))
    if result.returncode != 0 or "rss_kib" not in values:
        raise SystemExit("%s gave no figures (exit %d): %s" % (program[0], result.returncode, result.stderr[-2000:]))
    return values


def run_probed(watch, probe, program, env, options):
    """run_watch() with the event-loop probe asking the program's main thread meanwhile; the
    figures include the probe's "longest_block_ms" and "answers"."""
    prober = subprocess.Popen([probe], env=env, stdout=subprocess.PIPE, text=True)
    try:
        figures = run_watch(watch, program, env, options)
    finally:
        prober.send_signal(signal.SIGTERM)
        output, _ = prober.communicate(timeout=180)
    for line in output.splitlines():
        key, _, value = line.partition(" ")
        figures[key] = float(value)
    return figures


class Desktop:
    """A tray (and, when asked, a window manager and a compositing manager) on the display."""

    def __init__(self, watch, env, tray=False, window_manager=False):
        self.processes = []
        if window_manager:
            self._start(["openbox", "--sm-disable"], env, watch, "WM_S0")
            self._start(["xcompmgr"], env, watch, "_NET_WM_CM_S0")
        if tray:
            self._start(["trayer", "--edge", "top", "--align", "right"], env, watch, "_NET_SYSTEM_TRAY_S0")

    def _start(self, command, env, watch, selection):
        self.processes.append(subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        if subprocess.run([watch, "--timeout", "30", "--wait-owner", selection], env=env).returncode != 0:
            raise SystemExit("%s did not start" % command[0])

    def stop(self):
        for process in reversed(self.processes):
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def median_line(label, values, unit="ms", scale=1e3):
    return "%s median %.1f %s (min %.1f, max %.1f)" % (
        label, statistics.median(values) * scale, unit, min(values) * scale, max(values) * scale)


def ratio_line(label, app, floor, goal):
    """The ratio of the medians, and the median of the run-by-run ratios with their range: the
    machine's speed drifts between runs, and each run is set against the floor's run before it."""
    pairs = [a / f for a, f in zip(app, floor)]
    return "%s: ratio of the medians %.2fx; run by run median %.2fx (min %.2f, max %.2f) (goal: at most %.1fx)" % (
        label, statistics.median(app) / statistics.median(floor), statistics.median(pairs), min(pairs),
        max(pairs), goal)
