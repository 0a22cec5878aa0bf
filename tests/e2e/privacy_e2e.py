#!/usr/bin/env python3
"""End-to-end cases of the screen-capture privacy check, run from the Privacy pane of the real
settings window under a compositing manager and a window manager.

Usage: privacy_e2e.py <path to lumivane> <case>
"""

import contextlib
import os
import subprocess
import sys

from e2e_session import POPOVER_SHOWN, Failure, check, main, read, run, times_said, wait_until

PROBE_TITLE = "Lumivane Privacy Check"
SETTINGS_TITLE = "Lumivane Settings"


def windows_titled(session, title):
    """Visible windows whose title is `title`, or `title` followed by the application's name."""
    return [window for window, name, _ in session.visible_windows()
            if name == title or name.startswith(title + " \u2014 ")]


def leftovers(session):
    found = []
    for folder, _, files in os.walk(session.env["TMPDIR"]):
        found += [os.path.join(folder, name) for name in files]
        if folder != session.env["TMPDIR"]:
            found.append(folder)
    return found


@contextlib.contextmanager
def desktop(session, path):
    """A compositing manager and a window manager on the display, a private temporary folder,
    and the application started with `path` as its PATH; yields the application's process."""
    session.env["TMPDIR"] = os.path.join(session.root, "tmp")
    os.makedirs(session.env["TMPDIR"])
    helpers = [subprocess.Popen(program, env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
               for program in (["xcompmgr"], ["openbox", "--sm-disable"])]
    try:
        # Only the application gets `path`: the tools that drive it keep theirs.
        tools_path = session.env["PATH"]
        session.env["PATH"] = path
        try:
            process, _ = session.launch_and_wait()
        finally:
            session.env["PATH"] = tools_path
        yield process
    finally:
        for helper in helpers:
            helper.kill()
            helper.wait()


def open_privacy_pane(session):
    """Opens the popover by launching again, the settings from it, and its Privacy tab."""
    # The tray icon carries the application's name too.
    before = len(windows_titled(session, "Lumivane"))
    said = times_said(session, POPOVER_SHOWN)
    second, _ = session.launch()
    check(second.wait(timeout=60) == 0, "the second launch hands over and ends")
    # Once said, the popover holds the keyboard for the shortcut.
    wait_until(lambda: len(windows_titled(session, "Lumivane")) > before and times_said(session, POPOVER_SHOWN) > said,
               "the popover")
    run(["xdotool", "key", "--clearmodifiers", "ctrl+comma"], session.env)
    window = wait_until(lambda: windows_titled(session, SETTINGS_TITLE), "the settings window")[0]
    run(["xdotool", "windowactivate", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "ctrl+Tab", "ctrl+Tab"], session.env)
    return window


def start_check(session, window):
    """Presses Run Privacy Check from the tab row, where a newly opened settings window has the
    keyboard: past the protection switch."""
    run(["xdotool", "windowactivate", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "Tab", "Tab", "space"], session.env)


def wait_for_visible_finding(session):
    # Only a capture that showed both probe panels finds notes visible, so the stored finding
    # also tells that the panels were on screen (a run can be too quick to catch them at it).
    wait_until(lambda: session.setting("privacyCheckFoundVisible") == "true", "the stored finding")


def finish(session, process):
    check(not windows_titled(session, PROBE_TITLE), "no probe panel is left on screen")
    check(session.stop(process) == 0, "the application quits cleanly")
    check(not leftovers(session), "no temporary file is left: %s" % leftovers(session))


def check_finds_notes_visible(session):
    with desktop(session, os.environ["PATH"]) as process:
        check(session.setting("privacyCheckSystemVersion") is None, "a first launch has checked nothing")
        start_check(session, open_privacy_pane(session))
        wait_for_visible_finding(session)
        version = session.setting("privacyCheckSystemVersion")
        check(version and "kernel" in version, "the check is remembered for this system: %r" % version)
        wait_until(lambda: not windows_titled(session, PROBE_TITLE), "the probe panels to go")
        finish(session, process)


def check_without_import_runs_the_other_methods(session):
    empty = os.path.join(session.root, "bin")
    os.makedirs(empty)
    with desktop(session, empty) as process:
        start_check(session, open_privacy_pane(session))
        # The three other methods still see the panels.
        wait_for_visible_finding(session)
        wait_until(lambda: not windows_titled(session, PROBE_TITLE), "the probe panels to go")
        finish(session, process)


def check_is_cancelled_when_the_window_closes(session):
    tools = os.path.join(session.root, "bin")
    os.makedirs(tools)
    started = os.path.join(session.root, "import-started")
    with open(os.path.join(tools, "import"), "w") as tool:
        # Writes its picture's file, then never ends.
        tool.write("#!/bin/sh\nfor out; do :; done\ntouch \"$out\"\necho $$ > '%s'\nexec /bin/sleep 600\n" % started)
    os.chmod(os.path.join(tools, "import"), 0o755)
    with desktop(session, tools) as process:
        window = open_privacy_pane(session)
        start_check(session, window)
        # The stuck tool holds the run, and the panels stay up.
        wait_until(lambda: len(windows_titled(session, PROBE_TITLE)) == 2, "the two probe panels")
        pid = int(wait_until(lambda: read(started).strip(), "the screenshot tool to start"))
        check(leftovers(session), "the tool's picture file exists while it runs")

        run(["xdotool", "windowactivate", "--sync", window], session.env)
        run(["xdotool", "key", "--clearmodifiers", "alt+F4"], session.env)
        wait_until(lambda: not windows_titled(session, SETTINGS_TITLE), "the settings window to close")
        wait_until(lambda: not windows_titled(session, PROBE_TITLE), "the probe panels to go")
        wait_until(lambda: not os.path.exists("/proc/%d" % pid) or "zombie" in read("/proc/%d/status" % pid).lower(),
                   "the stuck tool to be killed")
        wait_until(lambda: not leftovers(session), "the temporary picture to be removed")
        check(session.setting("privacyCheckSystemVersion") is None, "a cancelled check is not remembered")
        check(process.poll() is None, "the application keeps running")
        finish(session, process)


CASES = (
    check_finds_notes_visible,
    check_without_import_runs_the_other_methods,
    check_is_cancelled_when_the_window_closes,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
