#!/usr/bin/env python3
"""Whether the application keeps answering while it handles large input: a D-Bus question every
100 ms (bench_dbus_probe) while it starts with a large note, while five characters are typed into
that note, while large clipboards are pasted, while 1,000 texts for new notes arrive at once and
while it starts with a 50 MB settings file (also one whose bulk is one of its own keys), and whether
SIGTERM ends it during a paste or after typing; whether a store that is no file is refused at once. Run by
bench/bench_responsiveness.sh; each case starts the application afresh in a home of its own.

Usage: responsiveness.py <lumivane> <bench_dbus_probe> <bench_clipboard_owner> <bench_dbus_burst> [case filter]
"""

import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "launch"))
from benchhome import sized  # noqa: E402

GOAL_MS = 500
# How long to wait for the application to get somewhere: a sanitizer build on a busy machine starts slowly.
START_WAIT = 180
WORDS = "the quick brown fox jumps over the lazy dog while a few more words of plain text follow "


def run(args, env, **kwargs):
    return subprocess.run(args, env=env, capture_output=True, text=True, **kwargs)


class App:
    """A fresh home with the application's store, and the application started in it."""

    def __init__(self, lumivane, root, name):
        self.lumivane = lumivane
        base = os.path.join(root, name)
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({"HOME": base, "XDG_CONFIG_HOME": os.path.join(base, "config"),
                         "XDG_DATA_HOME": os.path.join(base, "data"), "XDG_CACHE_HOME": os.path.join(base, "cache"),
                         "XDG_RUNTIME_DIR": os.path.join(base, "runtime")})
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "Lumivane")
        os.makedirs(config)
        with open(os.path.join(config, "Lumivane.conf"), "w") as f:
            f.write("[General]\nonboardingCompleted=true\n")
        self.store = os.path.join(self.env["XDG_DATA_HOME"], "Lumivane", "Notes.store")
        self.process = None

    def start(self):
        self.process = subprocess.Popen([self.lumivane], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def stop(self):
        """Seconds from SIGTERM to the end of the process (None: killed after 60 s)."""
        if self.process is None or self.process.poll() is not None:
            return 0.0
        sent = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=60)
            return time.monotonic() - sent
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def wait_for_welcome_note(self):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            try:
                db = sqlite3.connect("file:%s?mode=ro" % self.store, uri=True)
                try:
                    if db.execute("SELECT COUNT(*) FROM Note").fetchone()[0]:
                        return
                finally:
                    db.close()
            except sqlite3.Error:
                pass
            time.sleep(0.1)
        raise SystemExit("the application made no store")

    def set_welcome_note(self, blocks):
        db = sqlite3.connect(self.store)
        document = json.dumps({"b": blocks, "v": 1}, separators=(",", ":")).encode()
        with db:
            db.execute("UPDATE Note SET documentData = ? WHERE deletedAt IS NULL", (document,))
        db.close()

    def note_length(self):
        db = sqlite3.connect(self.store)
        document = json.loads(db.execute("SELECT documentData FROM Note WHERE deletedAt IS NULL").fetchone()[0])
        db.close()
        return sum(len(run["t"]) for block in document["b"] for run in block.get("r", []))

    def note_window(self):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Note: "], self.env).stdout.split()
            if found:
                return found[0]
            time.sleep(0.1)
        raise SystemExit("no note window")

    def click_into_note(self):
        window = self.note_window()
        run(["xdotool", "windowactivate", "--sync", window], self.env)
        run(["xdotool", "mousemove", "--window", window, "120", "150", "click", "1"], self.env)
        time.sleep(0.5)
        return window


class Probe:
    def __init__(self, binary, env, seconds):
        seconds = sized(seconds, min(seconds, 2))
        self.process = subprocess.Popen([binary, str(seconds)], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)

    def result(self):
        out, _ = self.process.communicate(timeout=600)
        values = dict(line.split() for line in out.splitlines() if " " in line)
        return {k: int(v) for k, v in values.items()}


def note_blocks(size, shape):
    if shape == "letters":
        return [{"id": str(uuid.uuid4()).upper(), "r": [{"t": "a"}]} for _ in range(size)]
    if shape == "one grapheme":
        # A letter and its combining marks: one character to everything that lays text out.
        return [{"id": str(uuid.uuid4()).upper(), "r": [{"t": "a" + "\u0301" * (size - 1)}]}]
    if shape != "lines":
        # Made whole at once: adding a piece at a time to a string of megabytes copies it each time.
        text = (WORDS * (size // len(WORDS) + 1))[:size]
        return [{"id": str(uuid.uuid4()).upper(), "r": [{"t": text}]}]
    blocks, text = [], ""
    while size > 0:
        piece = WORDS[:min(len(WORDS), size)]
        text += piece
        size -= len(piece)
        if len(text) >= 80:
            blocks.append({"id": str(uuid.uuid4()).upper(), "r": [{"t": text}]})
            text = ""
    if text:
        blocks.append({"id": str(uuid.uuid4()).upper(), "r": [{"t": text}]})
    return blocks


def prepared(args, root, name, blocks=None):
    app = App(args["lumivane"], root, name)
    app.start()
    app.wait_for_welcome_note()
    app.stop()
    if blocks is not None:
        app.set_welcome_note(blocks)
    return app


def report(name, result, extra="", other_goals_met=True):
    longest = result.get("longest_ms", -1)
    # A probe that never had an answer waited all along, whatever its longest wait after one says.
    answered = result.get("first_ms", -1) >= 0
    verdict = "met" if (answered and 0 <= longest <= GOAL_MS and result.get("unanswered", 0) == 0
                        and other_goals_met) else "MISSED"
    print("  %-44s first answer %6d ms, longest wait %6d ms%s: %s" % (name, result.get("first_ms", -1), longest,
                                                                        extra, verdict), flush=True)


def startup_and_typing(args, root, size, shape, label):
    app = prepared(args, root, "note-%s-%s" % (shape, size), note_blocks(size, shape))
    before = app.note_length()
    app.start()
    report("start with a %s note (%s)" % (label, shape), Probe(args["probe"], app.env, 20).result())
    app.click_into_note()
    time.sleep(sized(3, 0.5))
    probe = Probe(args["probe"], app.env, 15)
    time.sleep(0.5)
    typed = "hello"
    run(["xdotool", "type", "--delay", "100", typed], app.env)
    result = probe.result()
    ended = app.stop()
    saved = app.note_length() - before
    report("type five characters into it", result, ", %d saved, SIGTERM ends it in %s" % (
        saved, "%.2f s" % ended if ended is not None else "more than 60 s"),
        saved == len(typed) and ended is not None and ended <= 2)


def paste(args, root, flavour, size, label, keys, sigterm=False):
    """Pastes with keys, or with a middle click (keys "click 2") from the primary selection."""
    app = prepared(args, root, "paste-%s-%s-%s-%s" % (flavour, size, keys.replace(" ", ""), sigterm))
    app.start()
    Probe(args["probe"], app.env, 2).result()
    middle_click = keys == "click 2"
    owner = subprocess.Popen([args["owner"], flavour, str(size)] + (["primary"] if middle_click else []),
                             env=app.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    owner.stdout.readline()
    app.click_into_note()
    before = app.note_length()
    probe = Probe(args["probe"], app.env, 10)
    time.sleep(0.3)
    run(["xdotool"] + (["click", "2"] if middle_click else ["key", keys]), app.env)
    if sigterm:
        time.sleep(0.5)
        ended = app.stop()
        probe.result()
        print("  %-44s SIGTERM ends it in %s, %d characters saved: %s" % (
            "%s, then SIGTERM" % label, "%.2f s" % ended if ended is not None else "more than 60 s (killed)",
            app.note_length() - before, "met" if ended is not None and ended <= 2 else "MISSED"), flush=True)
    else:
        result = probe.result()
        app.stop()
        pasted = app.note_length() - before
        report(label, result, ", %d characters pasted" % pasted)
    owner.terminate()
    owner.wait()


def burst_of_notes(args, root, count, length=0):
    app = prepared(args, root, "burst-%d-%d" % (count, length))
    app.start()
    Probe(args["probe"], app.env, 2).result()
    probe = Probe(args["probe"], app.env, 20)
    time.sleep(0.5)
    burst = run([args["burst"], str(count), str(length)], app.env, timeout=600).stdout.split()
    figures = dict(zip(burst[::2], burst[1::2]))
    result = probe.result()
    app.stop()
    db = sqlite3.connect(app.store)
    made = db.execute("SELECT COUNT(*) FROM Note WHERE deletedAt IS NULL").fetchone()[0] - 1
    db.close()
    report("%d new notes%s handed over at once" % (count, " of %d characters" % length if length else ""), result,
           ", %d notes made, every call answered after %s ms" % (made, figures.get("all_answered_ms", "?")))


def large_settings(args, root, size, label, own_key):
    app = prepared(args, root, "settings-%d-%s" % (size, own_key))
    settings = os.path.join(app.env["XDG_CONFIG_HOME"], "Lumivane", "Lumivane.conf")
    with open(settings, "a") as f:
        if own_key:
            f.write("appleNotesFolder=%s\n" % ("x" * size))
        line = 0
        while f.tell() < size:
            f.write("unknownKey%d=%s\n" % (line, WORDS))
            line += 1
    app.start()
    result = Probe(args["probe"], app.env, 15).result()
    ended = app.stop()
    report("start with a settings file of %s%s" % (label, " in one key" if own_key else ""), result,
           ", file of %d bytes afterwards, SIGTERM ends it in %s" % (
               os.path.getsize(settings), "%.2f s" % ended if ended is not None else "more than 60 s"))


def store_not_a_file(args, root):
    """The store replaced by a FIFO: the start must refuse it at once and say so."""
    app = prepared(args, root, "store-fifo")
    os.remove(app.store)
    os.mkfifo(app.store)
    started = time.monotonic()
    app.start()
    alert = None
    while alert is None and time.monotonic() - started < 20:
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid)], app.env).stdout.split()
        alert = time.monotonic() - started if found else None
        time.sleep(0.1)
    ended = app.stop()
    print("  %-44s alert after %s, SIGTERM ends it in %s: %s" % (
        "start with a FIFO as the store", "%.2f s" % alert if alert is not None else "none within 20 s",
        "%.2f s" % ended if ended is not None else "more than 60 s (killed)",
        "met" if alert is not None and ended is not None and ended <= 2 else "MISSED"), flush=True)


def main():
    args = {"lumivane": os.path.abspath(sys.argv[1]), "probe": os.path.abspath(sys.argv[2]),
            "owner": os.path.abspath(sys.argv[3]), "burst": os.path.abspath(sys.argv[4])}
    only = sys.argv[5] if len(sys.argv) > 5 else ""
    root = tempfile.mkdtemp(prefix="lumivane-bench-responsiveness-")
    window_manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    time.sleep(1)
    cases = []
    for size, label in sized(((1 << 20, "1 MiB"), (10_000_000, "10 MB")), ((20_000, "20 KB"),)):
        for shape in sized(("lines", "one paragraph"), ("lines",)):
            cases.append(("note %s %s" % (label, shape), lambda s=size, h=shape, l=label:
                          startup_and_typing(args, root, s, h, l)))
    grapheme, label = sized((1 << 20, "1 MiB"), (1 << 12, "4 KiB"))
    cases.append(("note %s one grapheme" % label, lambda s=grapheme, l=label: startup_and_typing(
        args, root, s, "one grapheme", l)))
    for size, label in sized(((240_000, "240 KB"), (1_000_000, "1 MB"), (5_000_000, "5 MB"), (50_000_000, "50 MB")),
                             ((20_000, "20 KB"),)):
        for flavour, keys, name in (("plain", "ctrl+v", "plain text, Ctrl+V"),
                                    ("plain", "click 2", "plain text, middle click"),
                                    ("rtf", "ctrl+shift+v", "RTF, Ctrl+Shift+V"),
                                    ("html", "ctrl+shift+v", "HTML, Ctrl+Shift+V"),
                                    ("blocks", "ctrl+shift+v", "own blocks, Ctrl+Shift+V")):
            cases.append(("paste %s %s" % (name, label), lambda f=flavour, s=size, k=keys, n=name, l=label:
                          paste(args, root, f, s, "paste %s of %s" % (l, n), k)))
    for depth in sized((20_000, 100_000), (200,)):
        cases.append(("paste nested html %d" % depth, lambda d=depth: paste(
            args, root, "nested-html", d, "paste HTML nested %d deep" % d, "ctrl+shift+v")))
    size, label = sized((1 << 20, "1 MiB"), (1 << 14, "16 KiB"))
    cases.append(("paste deep html %s" % label, lambda s=size, l=label: paste(
        args, root, "deep-html", s, "paste %s of HTML nested 250 deep" % l, "ctrl+shift+v")))
    size, label = sized((50_000_000, "50 MB"), (20_000, "20 KB"))
    for flavour, keys in sized((("plain", "ctrl+v"), ("rtf", "ctrl+shift+v")), (("plain", "ctrl+v"),)):
        cases.append(("sigterm %s" % flavour, lambda f=flavour, k=keys, s=size, l=label: paste(
            args, root, f, s, "paste %s of %s" % (l, f), k, sigterm=True)))
    # A paste that takes a while to go in, ended while it does: the note keeps all of it.
    cases.append(("sigterm long paste", lambda: paste(
        args, root, "plain", sized(1_000_000, 40_000), "paste %s of plain" % sized("1 MB", "40 KB"), "ctrl+v",
        sigterm=True)))
    paragraphs = sized(1_000_000, 2_000)
    cases.append(("note %d one-letter paragraphs" % paragraphs, lambda: startup_and_typing(
        args, root, paragraphs, "letters", "%d paragraph" % paragraphs)))
    burst = sized(1000, 20)
    cases.append(("burst of %d notes" % burst, lambda b=burst: burst_of_notes(args, root, b)))
    burst, length = sized((50, 1 << 20), (5, 1 << 14))
    cases.append(("burst of %d notes of %d bytes" % (burst, length), lambda b=burst, l=length: burst_of_notes(
        args, root, b, l)))
    size, label = sized((50_000_000, "50 MB"), (100_000, "100 KB"))
    for own_key in (False, True):
        cases.append(("settings file of %s%s" % (label, " in one key" if own_key else ""),
                      lambda s=size, l=label, k=own_key: large_settings(args, root, s, l, k)))
    cases.append(("store is a FIFO", lambda: store_not_a_file(args, root)))
    try:
        print("D-Bus answers while the application works (goal: within %d ms)" % GOAL_MS, flush=True)
        for name, case in cases:
            if only in name:
                case()
    finally:
        window_manager.terminate()
        window_manager.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
