#!/usr/bin/env python3
"""End-to-end cases of the application's launch, single instance and quit.

Usage: app_e2e.py <path to lumivane> <case>

Runs inside `xvfb-run -a dbus-run-session --` (see CMakeLists.txt): every case gets its own
X display and session bus, starts a tray (trayer) and uses a fresh home folder, and looks at
the application only from outside: its exit code, its log lines, the SQLite file through the
sqlite3 tool, the settings file and the X window tree.
"""

import configparser
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WELCOME_ID = "57454C43-4F4D-4500-8000-4C554D495641"
LAUNCH_LINE = "Launch finished in"
WAIT = 60.0  # generous: the sanitizer build starts slowly


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def run(args, env, **kwargs):
    return subprocess.run(args, env=env, capture_output=True, text=True, **kwargs)


class Session:
    """A fresh home folder, a tray, and the application processes started in it."""

    def __init__(self, binary):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="lumivane-e2e-")
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        self.env = dict(os.environ)
        for key in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XCTestConfigurationFilePath"):
            self.env.pop(key, None)
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
        })
        self.data_dir = os.path.join(self.env["XDG_DATA_HOME"], "Lumivane")
        self.store = os.path.join(self.data_dir, "Notes.store")
        self.settings_file = os.path.join(self.env["XDG_CONFIG_HOME"], "Lumivane", "Lumivane.conf")
        self.processes = []
        self.tray = None
        self.tray_log = os.path.join(self.root, "trayer.log")

    def start_tray(self):
        wait_until(self.tray_is_up, "the tray")

    def tray_is_up(self):
        # trayer can lose the race for a display that has just started; start it again then.
        if self.tray is None or self.tray.poll() is not None:
            with open(self.tray_log, "a") as out:
                self.tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=self.env,
                                             stdout=out, stderr=subprocess.STDOUT)
        return run(["xdotool", "search", "--classname", "^panel$"], self.env).stdout.strip()

    def launch(self):
        """Starts the application; returns (process, path of its log)."""
        log = os.path.join(self.root, "lumivane-%d.log" % len(self.processes))
        with open(log, "w") as out:
            process = subprocess.Popen([self.binary], env=self.env, stdout=out, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process, log

    def launch_and_wait(self):
        process, log = self.launch()
        wait_until(lambda: LAUNCH_LINE in read(log) or process.poll() is not None, "the launch line")
        check(process.poll() is None, "the application ended during launch:\n" + read(log))
        return process, log

    def stop(self, process, sig=signal.SIGTERM):
        process.send_signal(sig)
        try:
            return process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the application did not end after signal %d" % sig)

    def notes(self, columns="id"):
        result = run(["sqlite3", "-readonly", "-separator", "|", self.store,
                      "SELECT %s FROM Note ORDER BY id" % columns], self.env)
        check(result.returncode == 0, "sqlite3 failed: " + result.stderr)
        return [line for line in result.stdout.splitlines() if line]

    def setting(self, key):
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(self.settings_file)
        return parser.get("General", key, fallback=None)

    def visible_windows(self):
        """The application's mapped windows as (id, title, is modal)."""
        ids = run(["xdotool", "search", "--onlyvisible", "--classname", "^lumivane$"], self.env).stdout.split()
        windows = []
        for window in ids:
            props = run(["xprop", "-id", window, "_NET_WM_NAME", "_NET_WM_STATE"], self.env).stdout
            title = ""
            for line in props.splitlines():
                if line.startswith("_NET_WM_NAME") and "=" in line:
                    title = line.split("=", 1)[1].strip().strip('"')
            windows.append((window, title, "_NET_WM_STATE_MODAL" in props))
        return windows

    def modal_windows(self):
        return [window for window, _, modal in self.visible_windows() if modal]

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.tray is not None:
            self.tray.kill()
            self.tray.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def tray_icon_embedded(session):
    """True when a window of the application sits inside the tray rather than on the root."""
    ids = run(["xdotool", "search", "--classname", "^lumivane$"], session.env).stdout.split()
    for window in ids:
        info = run(["xwininfo", "-id", window, "-children"], session.env).stdout
        for line in info.splitlines():
            if "Parent window id:" in line and "(the root window)" not in line:
                return True
    return False


def press_return_in(session, window):
    run(["xdotool", "windowfocus", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "Return"], session.env)


# Cases ------------------------------------------------------------------------------------

def first_start_creates_welcome_note(session):
    process, log = session.launch_and_wait()
    rows = session.notes("id, colorRaw, opacity, createdAt, modifiedAt, deletedAt IS NULL")
    check(rows == [WELCOME_ID + "|yellow|1.0|1700000000.0|1700000000.0|1"],
          "a fresh store holds exactly the welcome note, got %r" % rows)
    text = session.notes("plainText")
    check(text and text[0] == "Welcome to Lumivane", "the welcome note starts with its title, got %r" % text)
    wait_until(lambda: tray_icon_embedded(session), "the tray icon to embed")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")

    process, log = session.launch_and_wait()
    check(session.notes() == [WELCOME_ID], "a second start adds nothing")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")


def sigterm_quits_cleanly(session):
    process, log = session.launch_and_wait()
    check(session.setting("unfinishedLaunches") == "1", "a running launch counts as unfinished")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "a SIGTERM quit counts as finished")


def second_launch_hands_over(session):
    first, _ = session.launch_and_wait()
    second, second_log = session.launch()
    try:
        code = second.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the second launch did not end")
    check(code == 0, "the second launch exits with 0, got %d:\n%s" % (code, read(second_log)))
    check(LAUNCH_LINE not in read(second_log), "the second launch does not start up")
    check(first.poll() is None, "the first copy keeps running")
    # The first copy answers by opening its popover.
    popover = wait_until(lambda: [w for w, title, modal in session.visible_windows()
                                  if title == "Lumivane" and not modal], "the popover of the first copy")[0]
    check(session.notes() == [WELCOME_ID], "the store still holds just the welcome note")

    # The popover's Quit takes the same way out as SIGTERM.
    run(["xdotool", "windowfocus", "--sync", popover], session.env)
    run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], session.env)
    try:
        code = first.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("Quit did not end the first copy")
    check(code == 0, "Quit ends the first copy with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "a quit counts as finished")


def expect_open_failure_alert(session, process, log):
    wait_until(lambda: "Could not open the note store:" in read(log) or process.poll() is not None,
               "the fault log line")
    check("Could not open the note store:" in read(log), "the failure is logged:\n" + read(log))
    check(process.poll() is None, "the application waits for the alert's answer")
    alert = wait_until(session.modal_windows, "the alert")[0]
    check(LAUNCH_LINE not in read(log), "the launch goes no further")
    press_return_in(session, alert)
    try:
        code = process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the application did not end after Quit")
    check(code == 0, "Quit ends the application with exit code 0, got %d" % code)
    check(session.setting("unfinishedLaunches") is None, "the launch counter is not touched")


def unreadable_store_is_left_untouched(session):
    os.makedirs(session.data_dir)
    garbage = bytes((i * 37 + 11) % 256 for i in range(4096))
    with open(session.store, "wb") as f:
        f.write(garbage)
    digest = hashlib.sha256(garbage).hexdigest()
    process, log = session.launch()
    expect_open_failure_alert(session, process, log)
    with open(session.store, "rb") as f:
        check(hashlib.sha256(f.read()).hexdigest() == digest, "the store file is byte-for-byte unchanged")


def data_directory_that_cannot_be_made(session):
    # A plain file where the data folder's parent should be.
    share = session.env["XDG_DATA_HOME"]
    os.makedirs(os.path.dirname(share), exist_ok=True)
    with open(share, "w") as f:
        f.write("not a folder")
    process, log = session.launch()
    expect_open_failure_alert(session, process, log)


def repeated_unexpected_quits_start_safe_mode(session):
    for _ in range(2):
        process, _ = session.launch_and_wait()
        session.stop(process, signal.SIGKILL)
    check(session.setting("unfinishedLaunches") == "2", "two killed launches stay unfinished")

    process, log = session.launch_and_wait()
    diagnostics = read(os.path.join(session.data_dir, "Diagnostics.log"))
    check("[app] starting with syncing paused after repeated unexpected quits" in diagnostics,
          "the safe-mode line is in the diagnostics log:\n" + diagnostics)
    check("Starting with syncing paused after repeated unexpected quits" in read(log),
          "the safe-mode error is logged")
    wait_until(session.modal_windows, "the safe-mode question")
    check(session.stop(process) == 0, "SIGTERM during the question ends with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "a SIGTERM quit counts as finished")


CASES = {f.__name__: f for f in (
    first_start_creates_welcome_note,
    sigterm_quits_cleanly,
    second_launch_hands_over,
    unreadable_store_is_left_untouched,
    data_directory_that_cannot_be_made,
    repeated_unexpected_quits_start_safe_mode,
)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: app_e2e.py <lumivane> <%s>" % "|".join(CASES), file=sys.stderr)
        return 2
    session = Session(os.path.abspath(sys.argv[1]))
    try:
        session.start_tray()
        CASES[sys.argv[2]](session)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        print("--- trayer ---\n" + read(session.tray_log), file=sys.stderr)
        for index, _ in enumerate(session.processes):
            print("--- log of launch %d ---\n%s" % (index, read(os.path.join(session.root, "lumivane-%d.log" % index))),
                  file=sys.stderr)
        return 1
    finally:
        session.close()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
