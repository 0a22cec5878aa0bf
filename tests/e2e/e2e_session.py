"""Shared pieces of the end-to-end tests: a fresh home folder with a tray, the application
processes started in it, and ways to look at them from outside (the SQLite file, the settings
file, the X window tree).

Every case script runs inside `virtual_display.py ... -- dbus-run-session --` (see CMakeLists.txt), so each
case has its own X display and session bus. A case is a function taking a Session; a script
hands its cases to main().
"""

import configparser
import glob
import os
import select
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


def run_sql(store, statement, env, *options):
    """The sqlite3 shell on the store; it waits out a write the application has under way (as
    while it makes a new store) instead of failing at once on the lock."""
    return run(["sqlite3", "-cmd", ".timeout %d" % (WAIT * 1000)] + list(options) + [store, statement], env)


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
            # The cases follow the application by its info lines, which it keeps to itself unless asked.
            "QT_LOGGING_RULES": "com.lumivane.app.*.info=true",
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

    def start_window_manager(self):
        """Starts openbox, the EWMH window manager of the tests, and waits until it manages."""
        process = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        wait_until(lambda: "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env).stdout,
                   "openbox")

    def start_x_server(self, command, log):
        """Starts an X server of the session's own (`command` without its -displayfd option),
        which the session's programs use from then on; returns its process."""
        # The server picks a free display number itself: cases running side by side never race for one.
        readable, writable = os.pipe()
        server = subprocess.Popen(list(command) + ["-displayfd", str(writable)], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, pass_fds=(writable,))
        os.close(writable)
        self.processes.append(server)
        number = b""
        with os.fdopen(readable, "rb") as announced:
            if select.select([announced], [], [], WAIT)[0]:
                number = announced.readline().strip()
        check(number.isdigit() and server.poll() is None, "%s did not start:\n%s" % (command[0], read(log)[-3000:]))
        self.env["DISPLAY"] = ":%s" % number.decode()
        wait_until(lambda: server.poll() is not None or run(["xdpyinfo"], self.env).returncode == 0, "the X server")
        check(server.poll() is None, "%s stopped:\n%s" % (command[0], read(log)[-3000:]))
        return server

    def launch(self, env=None, cwd=None, prefix=()):
        """Starts the application (with another environment or working folder, or behind a
        wrapper command such as dbus-run-session); returns (process, path of its log)."""
        log = os.path.join(self.root, "lumivane-%d.log" % len(self.processes))
        with open(log, "w") as out:
            process = subprocess.Popen(list(prefix) + [self.binary], env=env or self.env, cwd=cwd, stdout=out,
                                       stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process, log

    def launch_and_wait(self, **kwargs):
        process, log = self.launch(**kwargs)
        wait_until(lambda: LAUNCH_LINE in read(log) or process.poll() is not None, "the launch line")
        check(process.poll() is None, "the application ended during launch:\n" + read(log))
        return process, log

    def stop(self, process, sig=signal.SIGTERM):
        process.send_signal(sig)
        return self.wait_for_end(process, "signal %d" % sig)

    def wait_for_end(self, process, after):
        try:
            return process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the application did not end after " + after)

    def notes(self, columns="id"):
        result = run_sql(self.store, "SELECT %s FROM Note ORDER BY id" % columns, self.env,
                         "-readonly", "-separator", "|")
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


class ClipboardOwner:
    """A clipboard_owner process serving one target, and how much of it was sent so far."""

    def __init__(self, session, target, size, announced=None, selection="CLIPBOARD", drop_on=None):
        self.log = os.path.join(session.root, "owner-%d.log" % len(session.processes))
        binary = os.path.join(os.path.dirname(session.binary), "clipboard_owner")
        args = [binary] + (["--drop", drop_on] if drop_on else ["--selection", selection]) + [target, str(size)]
        args += [str(announced)] if announced is not None else []
        with open(self.log, "w") as out:
            self.process = subprocess.Popen(args, env=session.env, stdout=out, stderr=subprocess.STDOUT)
        session.processes.append(self.process)
        wait_until(lambda: "ready" in read(self.log).split(), "the clipboard owner")

    def sent(self):
        sent = [int(line.split()[1]) for line in read(self.log).splitlines() if line.startswith("sent ")]
        return sent[-1] if sent else 0


def tray_icon_embedded(session):
    """True when a window of the application sits inside the tray rather than on the root."""
    ids = run(["xdotool", "search", "--classname", "^lumivane$"], session.env).stdout.split()
    for window in ids:
        info = run(["xwininfo", "-id", window, "-children"], session.env).stdout
        for line in info.splitlines():
            if "Parent window id:" in line and "(the root window)" not in line:
                return True
    return False


def times_said(session, line):
    """How often the application's launches so far logged `line`."""
    return sum(read(path).count(line) for path in glob.glob(os.path.join(session.root, "lumivane-*.log")))


POPOVER_SHOWN = "Popover shown"


def press_return_in(session, window):
    run(["xdotool", "windowfocus", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "Return"], session.env)


def main(cases):
    """Runs the case named on the command line: <script> <path to lumivane> <case>."""
    CASES = {f.__name__: f for f in cases}
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: %s <lumivane> <%s>" % (os.path.basename(sys.argv[0]), "|".join(CASES)), file=sys.stderr)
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

