#!/usr/bin/env python3
"""End-to-end cases of the onboarding, the login item and the settings file.

Usage: settings_e2e.py <path to lumivane> <case>
"""

import os
import re
import shlex
import subprocess
import sys

from e2e_session import LAUNCH_LINE, WELCOME_ID, Failure, check, main, read, run, wait_until

ONBOARDING = "Welcome to Lumivane"


def onboarding_window(session):
    windows = [window for window, title, _ in session.visible_windows() if title == ONBOARDING]
    return windows[0] if windows else None


def keys(session, window, *names):
    run(["xdotool", "windowfocus", "--sync", window], session.env)
    for name in names:
        run(["xdotool", "key", "--clearmodifiers", name], session.env)


def autostart_entry(session):
    return os.path.join(session.env["XDG_CONFIG_HOME"], "autostart", "com.lumivane.app.desktop")


def toggle_login_on_the_extras_page(session):
    """Walks a fresh onboarding to its last page and presses the launch-at-login switch, the
    stop of the keyboard focus just before the Get Started button (the rows above it may or
    may not take the focus, depending on what this machine offers)."""
    window = wait_until(lambda: onboarding_window(session), "the onboarding window")
    keys(session, window, "Return", "Return", "shift+Tab", "space")
    return window


def exec_argv(entry):
    for line in read(entry).splitlines():
        if line.startswith("Exec="):
            return shlex.split(line[len("Exec="):])
    return []


def frame_of(session, window):
    """(left, top, right, bottom) of the window with the window manager's frame, in X's pixels."""
    info = run(["xwininfo", "-id", window], session.env).stdout
    x, y, width, height = (int(re.search(name + r":\s+(-?\d+)", info).group(1))
                           for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    extents = run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], session.env).stdout
    left, right, top, bottom = (int(v) for v in re.findall(r"\d+", extents.split("=")[-1])) if "=" in extents \
        else (0, 0, 0, 0)
    return x - left, y - top, x + width + right, y + height + bottom


# Cases ------------------------------------------------------------------------------------

def onboarding_fits_small_and_scaled_screens(session):
    # A small laptop screen, and a common one at the desktop's double scale: 960 x 540 points.
    for width, height, dpi in ((1024, 600, None), (1920, 1080, 192)):
        log = os.path.join(session.root, "xvfb-%d.log" % width)
        # Kept going between clients: a reset would drop the resources.
        server = session.start_x_server(
            ["Xvfb", "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"], log)
        if dpi:
            run(["xrdb", "-merge"], session.env, input="Xft.dpi: %d\n" % dpi)
            check(str(dpi) in run(["xrdb", "-query"], session.env).stdout, "Xft.dpi is set")
        session.start_window_manager()
        process, _ = session.launch_and_wait()
        window = wait_until(lambda: onboarding_window(session), "the onboarding window")
        seen = []

        def fits():
            seen.append(frame_of(session, window))
            left, top, right, bottom = seen[-1]
            return left >= 0 and top >= 0 and right <= width and bottom <= height
        try:
            wait_until(fits, "the onboarding window with its title bar on the %dx%d screen" % (width, height))
        except Failure as failure:
            raise Failure("%s, seen at %r" % (failure, sorted(set(seen), key=seen.index)))
        check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
        server.terminate()
        server.wait()


def onboarding_shows_until_it_is_closed_once(session):
    process, _ = session.launch_and_wait()
    window = wait_until(lambda: onboarding_window(session), "the onboarding window")
    check(session.setting("onboardingCompleted") in (None, "false"), "not complete while it shows")
    keys(session, window, "Return", "Return", "Return")
    wait_until(lambda: session.setting("onboardingCompleted") == "true", "Get Started to complete the onboarding")
    wait_until(lambda: onboarding_window(session) is None, "the onboarding window to close")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")

    process, _ = session.launch_and_wait()
    check(onboarding_window(session) is None, "a completed onboarding does not show again")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")


def login_item_starts_this_build_and_goes_away(session):
    process, _ = session.launch_and_wait()
    window = toggle_login_on_the_extras_page(session)
    entry = autostart_entry(session)
    wait_until(lambda: os.path.exists(entry), "the autostart entry")
    result = run(["desktop-file-validate", entry], session.env)
    check(result.returncode == 0 and not result.stdout.strip(),
          "desktop-file-validate accepts the entry: %s%s" % (result.stdout, result.stderr))
    argv = exec_argv(entry)
    check(argv and os.path.realpath(argv[0]) == os.path.realpath(session.binary),
          "Exec names this build, got %r" % argv)
    keys(session, window, "Return")
    wait_until(lambda: session.setting("onboardingCompleted") == "true", "the onboarding to complete")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")

    # What the desktop runs at login starts the application.
    log = os.path.join(session.root, "autostarted.log")
    with open(log, "w") as out:
        started = subprocess.Popen(argv, env=session.env, stdout=out, stderr=subprocess.STDOUT)
    session.processes.append(started)
    wait_until(lambda: LAUNCH_LINE in read(log) or started.poll() is not None, "the autostarted launch")
    check(started.poll() is None, "the autostarted copy runs:\n" + read(log))
    check(session.stop(started) == 0, "SIGTERM ends with exit code 0")

    # Turning the switch off again removes the entry.
    run(["sed", "-i", "s/^onboardingCompleted=true$/onboardingCompleted=false/", session.settings_file], session.env)
    process, _ = session.launch_and_wait()
    toggle_login_on_the_extras_page(session)
    wait_until(lambda: not os.path.exists(entry), "the autostart entry to go")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")


def hand_edited_settings_fall_back_key_by_key(session):
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "w") as f:
        f.write("[General]\nonboardingCompleted=true\nnewNote=Ctrl+Alt+Hyper+#!?garbage\ntoggleNotes=\n"
                "defaultColor=mauve\ndefaultOpacity=7\nsnappingEnabled=false\n")
    process, log = session.launch_and_wait()
    check(session.notes("id, colorRaw, opacity") == [WELCOME_ID + "|yellow|1.0"],
          "the welcome note takes the default colour and opacity, got %r" % session.notes("id, colorRaw, opacity"))
    check(onboarding_window(session) is None, "the readable onboardingCompleted is kept")
    for key, value in (("snappingEnabled", "false"), ("defaultColor", "mauve"), ("toggleNotes", "")):
        check(session.setting(key) == value, "%s is left as the user wrote it, got %r" % (key, session.setting(key)))
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0:\n" + read(log))


CASES = [onboarding_shows_until_it_is_closed_once, onboarding_fits_small_and_scaled_screens,
         login_item_starts_this_build_and_goes_away, hand_edited_settings_fall_back_key_by_key]

if __name__ == "__main__":
    sys.exit(main(CASES))
