#!/usr/bin/env python3
"""End-to-end cases of the tray icon and its popover: the real application in a real tray
(trayer, XEmbed) under a window manager (openbox), driven with xdotool and inspected from
outside (the window tree, the keyboard focus, the store and the settings file).

Usage: popover_e2e.py <path to lumivane> <case>
"""

import os
import subprocess
import sys

from e2e_session import check, main, read, run, tray_icon_embedded, wait_until
from notewindows_e2e import wait_for_note_window
from windows_e2e import active_window, geometry, start_foreign_window

POPOVER_SIZE = (330, 470)


def seed(session, *texts):
    """A store holding these notes (the last one newest), onboarding done, then the launch."""
    os.makedirs(session.data_dir, exist_ok=True)
    seeder = os.path.join(os.path.dirname(session.binary), "seed_notes")
    result = run([seeder, session.store] + list(texts), session.env)
    check(result.returncode == 0, "seeding the store failed: " + result.stderr)
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "w") as f:
        f.write("[General]\nonboardingCompleted=true\nnotesHidden=true\n")


def icon_window(session):
    """The application's window inside the tray."""
    for window in run(["xdotool", "search", "--classname", "^lumivane$"], session.env).stdout.split():
        info = run(["xwininfo", "-id", window, "-children"], session.env).stdout
        if "Parent window id:" in info and "(the root window)" not in info.split("Parent window id:")[1].splitlines()[0]:
            return window
    return None


def popovers(session):
    return [window for window, title, _ in session.visible_windows() if title == "Lumivane"
            and geometry(session, window)[2:] == POPOVER_SIZE]


def click(session, window, button):
    x, y, width, height = geometry(session, window)
    # No --sync: it waits for a motion that never comes when the pointer is already there. The
    # server takes the move and the click in order anyway.
    run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", str(button)], session.env)


def launch_with_icon(session):
    session.start_window_manager()
    session.launch_and_wait()
    wait_until(lambda: tray_icon_embedded(session), "the tray icon to embed")
    return wait_until(lambda: icon_window(session), "the tray icon's window")


# Cases ------------------------------------------------------------------------------------

def clicks_toggle_the_popover_and_return_opens_the_typed_note(session):
    seed(session, "*Trip to Lisbon", "*Garden plans", "Groceries: milk")
    icon = launch_with_icon(session)

    # Left and right clicks both open the popover, below the icon, and close it again.
    for button in (1, 3):
        click(session, icon, button)
        popover = wait_until(lambda: popovers(session), "the popover after button %d" % button)[0]
        x, y, width, height = geometry(session, popover)
        ix, iy, iwidth, iheight = geometry(session, icon)
        check(y >= iy + iheight - 1, "the popover hangs below the icon: %r under %r" % ((x, y), (ix, iy, iheight)))
        check(x <= ix + iwidth // 2 <= x + width, "the popover is under the icon: %r, icon at %d" % (x, ix))
        click(session, icon, button)
        wait_until(lambda: not popovers(session), "the popover to close after button %d" % button)

    # The keyboard is in the search field at once: typing filters, Return opens the first match,
    # which is not the newest note.
    click(session, icon, 1)
    wait_until(lambda: popovers(session), "the popover")
    run(["xdotool", "type", "--delay", "50", "lisbon"], session.env)
    run(["xdotool", "key", "Return"], session.env)
    wait_until(lambda: not popovers(session), "Return to close the popover")
    # Opening a note shows every note again and takes that note's own click-through away.
    wait_until(lambda: session.setting("notesHidden") == "false", "the notes shown again")
    opened = int(wait_for_note_window(session, "Note: Trip to Lisbon"))
    wait_until(lambda: active_window(session) == opened, "the opened note's window in front with the keyboard")
    through = dict(row.split("|") for row in session.notes("plainText, isClickThrough"))
    check(through == {"Trip to Lisbon": "0", "Garden plans": "1", "Groceries: milk": "0"},
          "only the opened note lost its click-through: %r" % through)


def escape_gives_the_keyboard_back_and_ctrl_q_quits(session):
    seed(session, "Groceries")
    icon = launch_with_icon(session)
    app = session.processes[-1]
    foreign = start_foreign_window(session)

    # The popover grabs the keyboard while it is open; closing it leaves the keyboard with the
    # window the user came from.
    click(session, icon, 1)
    wait_until(lambda: popovers(session), "the popover")
    run(["xdotool", "key", "Escape"], session.env)
    wait_until(lambda: not popovers(session), "Escape to close the popover")
    wait_until(lambda: active_window(session) == foreign
               and int(run(["xdotool", "getwindowfocus"], session.env).stdout.strip() or 0) == foreign,
               "the keyboard back in xlogo")

    # Ctrl+Q in the popover quits in order.
    click(session, icon, 1)
    wait_until(lambda: popovers(session), "the popover again")
    run(["xdotool", "key", "ctrl+q"], session.env)
    check(session.wait_for_end(app, "Ctrl+Q") == 0, "Ctrl+Q quits with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "the quit counts as finished")


def status_notifier_host_is_used_when_one_runs(session):
    log = os.path.join(session.root, "watcher.log")
    with open(log, "w") as out:
        watcher = subprocess.Popen([os.path.join(os.path.dirname(session.binary), "sni_watcher")], env=session.env,
                                   stdout=out, stderr=subprocess.STDOUT)
    session.processes.append(watcher)
    wait_until(lambda: "watching" in read(log), "the watcher")
    seed(session, "Groceries")
    session.start_window_manager()
    session.launch_and_wait()
    line = wait_until(lambda: [l for l in read(log).splitlines() if l.startswith("registered ")], "the item")[0]
    _, service, path = line.split()
    check(not tray_icon_embedded(session), "with a host running, no icon goes into the XEmbed tray")

    def item(method, *args):
        result = run(["gdbus", "call", "--session", "--dest", service, "--object-path", path,
                      "--method", method] + list(args), session.env)
        check(result.returncode == 0, "%s failed: %s" % (method, result.stderr))
        return result.stdout

    tooltip = item("org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip")
    check("Lumivane, notes hidden" in tooltip, "the item's tool tip carries the state: %r" % tooltip)
    # The host's activation and its context-menu request both toggle the popover.
    for method in ("Activate", "ContextMenu"):
        item("org.kde.StatusNotifierItem." + method, "600", "20")
        wait_until(lambda: popovers(session), "the popover after " + method)
        item("org.kde.StatusNotifierItem." + method, "600", "20")
        wait_until(lambda: not popovers(session), "the popover to close after " + method)


CASES = [
    clicks_toggle_the_popover_and_return_opens_the_typed_note,
    escape_gives_the_keyboard_back_and_ctrl_q_quits,
    status_notifier_host_is_used_when_one_runs,
]

if __name__ == "__main__":
    sys.exit(main(CASES))
