#!/usr/bin/env python3
"""End-to-end cases of the application's launch, single instance and quit.

Usage: app_e2e.py <path to lumivane> <case>
"""

import hashlib
import os
import signal
import subprocess
import sys
import time

from e2e_session import (LAUNCH_LINE, WAIT, WELCOME_ID, Failure, check, main, press_return_in, read, run,
                         tray_icon_embedded, wait_until)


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


def termination_signals_quit_cleanly(session):
    # Ctrl+C in the terminal (SIGINT) and a closed terminal (SIGHUP) quit as SIGTERM does, so
    # two of them in a row never count as crashes.
    for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
        process, log = session.launch_and_wait()
        check(session.setting("unfinishedLaunches") == "1", "a running launch counts as unfinished")
        check(session.stop(process, sig) == 0, "signal %d ends with exit code 0" % sig)
        check(session.setting("unfinishedLaunches") == "0", "a quit by signal %d counts as finished" % sig)
        check("syncing paused" not in read(log), "no launch starts in safe mode")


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


def kill_two_launches_early(session):
    """Two launches in a row killed within their first 30 s. A launch that a slow machine
    only gets to kill after 30 s counts as finished, so the series starts over."""
    for _ in range(10):
        process, _ = session.launch_and_wait()
        session.stop(process, signal.SIGKILL)
        if session.setting("unfinishedLaunches") == "2":
            return
    raise Failure("no two launches in a row could be killed within 30 s")


def repeated_unexpected_quits_start_safe_mode(session):
    kill_two_launches_early(session)
    process, log = session.launch_and_wait()
    diagnostics = read(os.path.join(session.data_dir, "Diagnostics.log"))
    check("[app] starting with syncing paused after repeated unexpected quits" in diagnostics,
          "the safe-mode line is in the diagnostics log:\n" + diagnostics)
    check("Starting with syncing paused after repeated unexpected quits" in read(log),
          "the safe-mode error is logged")
    wait_until(session.modal_windows, "the safe-mode question")
    check(session.stop(process) == 0, "SIGTERM during the question ends with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "a SIGTERM quit counts as finished")


def escape_keeps_syncing_paused(session):
    kill_two_launches_early(session)
    process, log = session.launch_and_wait()
    question = wait_until(session.modal_windows, "the safe-mode question")[0]
    run(["xdotool", "windowfocus", "--sync", question], session.env)
    run(["xdotool", "key", "--clearmodifiers", "Escape"], session.env)
    wait_until(lambda: not session.modal_windows(), "the question to close on Escape")
    wait_until(lambda: "Syncing stays paused" in read(log), "the answer in the log")
    check("Syncing turned on" not in read(log), "Escape does not turn syncing on")
    check(process.poll() is None, "the application keeps running")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")


def launch_running_thirty_seconds_counts_as_finished(session):
    started = time.monotonic()
    process, _ = session.launch_and_wait()
    check(session.setting("unfinishedLaunches") == "1", "a running launch counts as unfinished")
    wait_until(lambda: session.setting("unfinishedLaunches") == "0", "the 30 s reset", timeout=30 + WAIT)
    check(time.monotonic() - started >= 30, "the reset waits the full 30 s")
    session.stop(process, signal.SIGKILL)
    check(session.setting("unfinishedLaunches") == "0", "a launch killed after 30 s counts as finished")


CASES = (
    first_start_creates_welcome_note,
    termination_signals_quit_cleanly,
    second_launch_hands_over,
    unreadable_store_is_left_untouched,
    data_directory_that_cannot_be_made,
    repeated_unexpected_quits_start_safe_mode,
    escape_keeps_syncing_paused,
    launch_running_thirty_seconds_counts_as_finished,
)



if __name__ == "__main__":
    sys.exit(main(CASES))
