#!/usr/bin/env python3
"""End-to-end cases of the screen-capture privacy check, run from the Privacy pane of the real
settings window under a compositing manager and a window manager.

Usage: privacy_e2e.py <path to lumivane> <case>
"""

import os
import signal
import subprocess
import sys

from e2e_session import Failure, check, main, read, run, wait_until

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


def start_desktop(session, path):
    """A compositing manager and a window manager on the display, a private temporary folder,
    and the application started with `path` as its PATH."""
    session.env["TMPDIR"] = os.path.join(session.root, "tmp")
    os.makedirs(session.env["TMPDIR"])
    helpers = []
    for program in (["xcompmgr"], ["openbox", "--sm-disable"]):
        helpers.append(subprocess.Popen(program, env=session.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
    session.helpers = helpers
    # Only the application gets `path`: the tools that drive it keep theirs.
    tools_path = session.env["PATH"]
    session.env["PATH"] = path
    try:
        return session.launch_and_wait()
    finally:
        session.env["PATH"] = tools_path


def stop_desktop(session):
    for helper in getattr(session, "helpers", []):
        helper.kill()
        helper.wait()


def open_privacy_pane(session):
    """Opens the popover by launching again, the settings from it, and its Privacy tab."""
    # The tray icon carries the application's name too.
    before = len(windows_titled(session, "Lumivane"))
    second, _ = session.launch()
    check(second.wait(timeout=60) == 0, "the second launch hands over and ends")
    wait_until(lambda: len(windows_titled(session, "Lumivane")) > before, "the popover")
    run(["xdotool", "key", "--clearmodifiers", "ctrl+comma"], session.env)
    window = wait_until(lambda: windows_titled(session, SETTINGS_TITLE), "the settings window")[0]
    run(["xdotool", "windowactivate", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "ctrl+Tab", "ctrl+Tab"], session.env)
    return window


def start_check(session, window, see_panels=True):
    run(["xdotool", "windowactivate", "--sync", window], session.env)
    run(["xdotool", "key", "--clearmodifiers", "alt+r"], session.env)
    if see_panels:
        wait_until(lambda: len(windows_titled(session, PROBE_TITLE)) == 2, "the two probe panels")


def finish(session, process):
    check(not windows_titled(session, PROBE_TITLE), "no probe panel is left on screen")
    check(session.stop(process) == 0, "the application quits cleanly")
    check(not leftovers(session), "no temporary file is left: %s" % leftovers(session))


def check_finds_notes_visible(session):
    try:
        process, _ = start_desktop(session, os.environ["PATH"])
        check(session.setting("privacyCheckSystemVersion") is None, "a first launch has checked nothing")
        start_check(session, open_privacy_pane(session))
        wait_until(lambda: session.setting("privacyCheckFoundVisible") == "true", "the stored finding")
        version = session.setting("privacyCheckSystemVersion")
        check(version and "kernel" in version, "the check is remembered for this system: %r" % version)
        wait_until(lambda: not windows_titled(session, PROBE_TITLE), "the probe panels to go")
        finish(session, process)
    finally:
        stop_desktop(session)


def check_without_import_runs_the_other_methods(session):
    try:
        empty = os.path.join(session.root, "bin")
        os.makedirs(empty)
        process, _ = start_desktop(session, empty)
        # Without the tool the run may be over before the panels can be looked for.
        start_check(session, open_privacy_pane(session), see_panels=False)
        # The three other methods still see the panel.
        wait_until(lambda: session.setting("privacyCheckFoundVisible") == "true", "the stored finding")
        wait_until(lambda: not windows_titled(session, PROBE_TITLE), "the probe panels to go")
        finish(session, process)
    finally:
        stop_desktop(session)


def check_is_cancelled_when_the_window_closes(session):
    try:
        tools = os.path.join(session.root, "bin")
        os.makedirs(tools)
        started = os.path.join(session.root, "import-started")
        with open(os.path.join(tools, "import"), "w") as tool:
            # Writes its picture's file, then never ends.
            tool.write("#!/bin/sh\nfor out; do :; done\ntouch \"$out\"\necho $$ > '%s'\nexec /bin/sleep 600\n"
                       % started)
        os.chmod(os.path.join(tools, "import"), 0o755)
        process, _ = start_desktop(session, tools)
        window = open_privacy_pane(session)
        start_check(session, window)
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
    finally:
        stop_desktop(session)


CASES = (
    check_finds_notes_visible,
    check_without_import_runs_the_other_methods,
    check_is_cancelled_when_the_window_closes,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
