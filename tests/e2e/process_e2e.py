#!/usr/bin/env python3
"""End-to-end cases of the process and what it leaves on disk: one copy per data folder,
the files and folders it makes, the environment it trusts.

Usage: process_e2e.py <path to lumivane> <case>
"""

import hashlib
import os
import shutil
import signal
import stat
import sys

from e2e_session import (LAUNCH_LINE, WELCOME_ID, check, main, press_return_in, read, wait_until)

NOT_STARTING = "Not starting:"
LOCK_FILE = "Lumivane.lock"
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}


def environment(session, **changes):
    env = dict(session.env)
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def expect_refusal(session, process, log, reason):
    """A launch that cannot start says why in its log and in an alert, then ends with 1."""
    wait_until(lambda: NOT_STARTING in read(log) or process.poll() is not None, "the refusal log line")
    check(reason in read(log), "the log names the reason %r:\n%s" % (reason, read(log)))
    check(process.poll() is None, "the refused launch waits for the alert's answer")
    alert = wait_until(session.modal_windows, "the refusal alert")[0]
    press_return_in(session, alert)
    code = session.wait_for_end(process, "Quit in the refusal alert")
    check(code == 1, "a launch that cannot start ends with exit code 1, got %d" % code)
    check(LAUNCH_LINE not in read(log), "the refused launch never started")


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# Cases ------------------------------------------------------------------------------------

def second_login_is_refused(session):
    # Two logins of one user: two session buses, one home folder.
    first, _ = session.launch_and_wait()
    second, log = session.launch(prefix=["dbus-run-session", "--"])
    expect_refusal(session, second, log, "Another copy of Lumivane is using the data folder")
    check(first.poll() is None, "the first copy keeps running")
    check(session.notes() == [WELCOME_ID], "the store holds just the first copy's welcome note")
    check(session.setting("unfinishedLaunches") == "1", "the refused launch leaves the counter alone")
    check(session.stop(first) == 0, "the first copy quits normally")


def second_copy_without_a_bus_is_refused(session):
    env = environment(session, **NO_BUS)
    first, _ = session.launch_and_wait(env=env)
    second, log = session.launch(env=env)
    expect_refusal(session, second, log, "Another copy of Lumivane is using the data folder")
    check(first.poll() is None, "the first copy keeps running")
    check(session.stop(first) == 0, "the first copy quits normally")


def leftover_lock_files_never_block(session):
    lock = os.path.join(session.data_dir, LOCK_FILE)
    leftovers = [b"", b"\x00\xff garbled \x01", b"2147483646\nlumivane\nanother-host\n"]
    for index, content in enumerate(leftovers):
        os.makedirs(session.data_dir, exist_ok=True)
        with open(lock, "wb") as f:
            f.write(content)
        env = environment(session, **NO_BUS) if index % 2 else session.env
        process, _ = session.launch_and_wait(env=env)
        check(session.stop(process) == 0, "a launch over a leftover lock file starts and quits")
    # The lock of a killed copy is gone with it.
    process, _ = session.launch_and_wait()
    session.stop(process, signal.SIGKILL)
    process, _ = session.launch_and_wait()
    check(session.stop(process) == 0, "a launch after a killed copy starts")


def diagnostics_link_is_never_followed(session):
    elsewhere = os.path.join(session.root, "elsewhere.txt")
    with open(elsewhere, "wb") as f:
        f.write(b"p" * 360000)
    before = digest(elsewhere)
    os.makedirs(session.data_dir)
    os.symlink(elsewhere, os.path.join(session.data_dir, "Diagnostics.log"))
    process, log = session.launch_and_wait()
    check("Not writing the diagnostics log" in read(log), "the refused link is logged:\n" + read(log))
    check(session.stop(process) == 0, "the application runs and quits normally")
    check(digest(elsewhere) == before, "the link's target is untouched")
    check(os.path.islink(os.path.join(session.data_dir, "Diagnostics.log")), "the link itself stays")


def files_are_owner_only_under_umask_000(session):
    process, _ = session.launch_and_wait(prefix=["sh", "-c", 'umask 000; exec "$0"'])
    check(session.stop(process) == 0, "the application quits normally")
    config_dir = os.path.dirname(session.settings_file)
    expected = {
        session.data_dir: 0o700,
        config_dir: 0o700,
        os.path.join(session.data_dir, "Diagnostics.log"): 0o600,
        os.path.join(session.data_dir, LOCK_FILE): 0o600,
        session.settings_file: 0o600,
    }
    for path, wanted in expected.items():
        check(mode(path) == wanted, "%s is %o, not %o" % (path, mode(path), wanted))
    # Nor anything its libraries made (the spell checker's word list lives in the config folder).
    writable = []
    for folder in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        for parent, folders, files in os.walk(session.env[folder]):
            writable += [path for path in (os.path.join(parent, name) for name in folders + files)
                         if not os.path.islink(path) and mode(path) & 0o022]
    check(not writable, "writable by others: " + ", ".join("%s (%o)" % (p, mode(p)) for p in writable))


def relative_xdg_folders_are_ignored(session):
    work = os.path.join(session.root, "work")
    os.makedirs(work)
    env = environment(session, XDG_DATA_HOME="relative/data", XDG_CONFIG_HOME="relative/config")
    process, _ = session.launch_and_wait(env=env, cwd=work)
    check(session.stop(process) == 0, "the application quits normally")
    home = session.env["HOME"]
    check(os.path.exists(os.path.join(home, ".local", "share", "Lumivane", "Notes.store")),
          "the store is in the default data folder")
    check(os.path.exists(os.path.join(home, ".config", "Lumivane", "Lumivane.conf")),
          "the settings are in the default config folder")
    check(not os.path.exists(os.path.join(work, "relative")), "nothing is made below the working folder")


def no_home_folder_refuses_to_start(session):
    # Qt would fall back to the file-system root; whatever a failing run made there goes.
    made_at_root = [path for path in ("/.config", "/.local", "/.cache") if not os.path.exists(path)]
    env = environment(session, HOME=None, XDG_CONFIG_HOME=None, XDG_DATA_HOME=None, XDG_CACHE_HOME=None)
    try:
        process, log = session.launch(env=env)
        expect_refusal(session, process, log, "No home folder")
        for path in made_at_root:
            check(not os.path.exists(path), "nothing is made at " + path)
    finally:
        for path in made_at_root:
            shutil.rmtree(path, ignore_errors=True)


CASES = (
    second_login_is_refused,
    second_copy_without_a_bus_is_refused,
    leftover_lock_files_never_block,
    diagnostics_link_is_never_followed,
    files_are_owner_only_under_umask_000,
    relative_xdg_folders_are_ignored,
    no_home_folder_refuses_to_start,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
