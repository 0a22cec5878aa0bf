#!/usr/bin/env python3
"""End-to-end cases of the tray icon and its popover: the real application in a real tray
(trayer, XEmbed) under a window manager (openbox), driven with xdotool and inspected from
outside (the window tree, the keyboard focus, the store and the settings file).

Usage: popover_e2e.py <path to lumivane> <case>
"""

import os
import subprocess
import sys

from collections import Counter

from e2e_session import POPOVER_SHOWN, check, main, read, run, times_said, tray_icon_embedded, wait_until
from notewindows_e2e import steady_capture, wait_for_note_window
from windows_e2e import active_window, geometry, geometry_while_there, start_foreign_window

POPOVER_SIZE = (330, 470)


def seed(session, *texts, hidden=True):
    """A store holding these notes (the last one newest), onboarding done, then the launch."""
    os.makedirs(session.data_dir, exist_ok=True)
    seeder = os.path.join(os.path.dirname(session.binary), "seed_notes")
    result = run([seeder, session.store] + list(texts), session.env)
    check(result.returncode == 0, "seeding the store failed: " + result.stderr)
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "w") as f:
        f.write("[General]\nonboardingCompleted=true\nnotesHidden=%s\n" % ("true" if hidden else "false"))


def icon_window(session):
    """The application's window inside the tray."""
    for window in run(["xdotool", "search", "--classname", "^lumivane$"], session.env).stdout.split():
        info = run(["xwininfo", "-id", window, "-children"], session.env).stdout
        if "Parent window id:" in info and "(the root window)" not in info.split("Parent window id:")[1].splitlines()[0]:
            return window
    return None


def popovers(session):
    # A popover that closes can go between the listing and the question about its size.
    return [window for window, title, _ in session.visible_windows() if title == "Lumivane"
            and (geometry_while_there(session, window) or ())[2:] == POPOVER_SIZE]


def click(session, window, button):
    x, y, width, height = geometry(session, window)
    # No --sync: it waits for a motion that never comes when the pointer is already there. The
    # server takes the move and the click in order anyway.
    run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", str(button)], session.env)


def click_item(session, menu, first):
    """Clicks a menu's first or last item: inside the item, clear of the menu's frame."""
    x, y, width, height = geometry(session, menu)
    run(["xdotool", "mousemove", str(x + width // 2), str(y + 12 if first else y + height - 12), "click", "1"],
        session.env)


def popup_menus(session):
    """Menus: windows on the root that the window manager leaves alone, the popover aside."""
    def is_menu(window):
        info = run(["xwininfo", "-id", window, "-children", "-stats"], session.env).stdout
        return "Override Redirect State: yes" in info and "(the root window)" in info
    shown = popovers(session)
    return [window for window, _, _ in session.visible_windows() if window not in shown and is_menu(window)]


def keyboard_window(session):
    return int(run(["xdotool", "getwindowfocus"], session.env).stdout.strip() or 0)


def open_popover(session, icon, what="the popover"):
    """Clicks the icon; the popover once it holds the keyboard. A popup is on screen a moment
    before it does, and keys sent then go past it: the application says when it has it."""
    before = times_said(session, POPOVER_SHOWN)
    click(session, icon, 1)
    return wait_until(lambda: times_said(session, POPOVER_SHOWN) > before and popovers(session), what)


def relative_luminance(pixel):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = pixel
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue)


def contrast(first, second):
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


class Image:
    """A window's own pixels, as RGB triples."""

    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def row_is_plain(self, y, left, right):
        return len({self.pixel(x, y) for x in range(left, right)}) == 1

    def drawn_bands(self, top, bottom, margin):
        """The runs of rows between top and bottom that hold more than one colour, inside a
        margin on either side, as (first, last) row pairs."""
        bands = []
        for y in range(top, bottom):
            if self.row_is_plain(y, margin, self.width - margin):
                continue
            if bands and bands[-1][1] == y - 1:
                bands[-1] = (bands[-1][0], y)
            else:
                bands.append((y, y))
        return bands


def wait_for_image(session, window, wanted, what):
    """The first steady picture of the window for which `wanted` holds."""
    _, _, width, height = geometry(session, window)

    def matching():
        data = steady_capture(session, window)
        image = Image(data, width, height) if data else None
        return image if image and wanted(image) else None
    return wait_until(matching, what)


def launch_with_icon(session):
    session.start_window_manager()
    session.launch_and_wait()
    wait_until(lambda: tray_icon_embedded(session), "the tray icon to embed")
    return wait_until(lambda: icon_window(session), "the tray icon's window")


# Cases ------------------------------------------------------------------------------------

def clicks_toggle_the_popover_and_return_opens_the_typed_note(session):
    seed(session, "*Trip to Lisbon", "*Garden plans", "Groceries: milk")
    icon = launch_with_icon(session)

    # A click opens the popover, below the icon, and a second click closes it again.
    click(session, icon, 1)
    popover = wait_until(lambda: popovers(session), "the popover")[0]
    x, y, width, height = geometry(session, popover)
    ix, iy, iwidth, iheight = geometry(session, icon)
    check(y >= iy + iheight - 1, "the popover hangs below the icon: %r under %r" % ((x, y), (ix, iy, iheight)))
    check(x <= ix + iwidth // 2 <= x + width, "the popover is under the icon: %r, icon at %d" % (x, ix))
    click(session, icon, 1)
    wait_until(lambda: not popovers(session), "the popover to close")

    # The keyboard is in the search field at once: typing filters, Return opens the first match,
    # which is not the newest note.
    open_popover(session, icon)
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
    open_popover(session, icon)
    run(["xdotool", "key", "Escape"], session.env)
    wait_until(lambda: not popovers(session), "Escape to close the popover")
    wait_until(lambda: active_window(session) == foreign
               and int(run(["xdotool", "getwindowfocus"], session.env).stdout.strip() or 0) == foreign,
               "the keyboard back in xlogo")

    # Ctrl+Q in the popover quits in order.
    open_popover(session, icon, "the popover again")
    run(["xdotool", "key", "ctrl+q"], session.env)
    check(session.wait_for_end(app, "Ctrl+Q") == 0, "Ctrl+Q quits with exit code 0")
    check(session.setting("unfinishedLaunches") == "0", "the quit counts as finished")


def right_click_offers_the_application_items(session):
    seed(session, "Groceries")
    icon = launch_with_icon(session)
    app = session.processes[-1]
    # The menu's first item is About, its last Quit. They are clicked: a menu is on screen a moment
    # before it holds the keyboard, and keys sent in that moment go past it.
    click(session, icon, 3)
    menu = wait_until(lambda: popup_menus(session), "the context menu")[0]
    check(not popovers(session), "no popover with the context menu")
    click_item(session, menu, first=True)
    wait_until(lambda: [w for w, title, _ in session.visible_windows() if title == "About Lumivane"],
               "the About window")
    click(session, icon, 3)
    menu = wait_until(lambda: popup_menus(session), "the context menu again")[0]
    click_item(session, menu, first=False)
    check(session.wait_for_end(app, "Quit in the context menu") == 0, "Quit quits with exit code 0")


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
    # The host's activation toggles the popover; its context-menu request opens the menu.
    item("org.kde.StatusNotifierItem.Activate", "600", "20")
    wait_until(lambda: popovers(session), "the popover after Activate")
    item("org.kde.StatusNotifierItem.Activate", "600", "20")
    wait_until(lambda: not popovers(session), "the popover to close after Activate")
    item("org.kde.StatusNotifierItem.ContextMenu", "600", "20")
    wait_until(lambda: popup_menus(session), "the context menu after ContextMenu")


def hiding_notes_from_the_keyboard_keeps_the_popover_open(session):
    seed(session, "Groceries", hidden=False)
    icon = launch_with_icon(session)
    # The note has the keyboard when the popover opens: hiding it must not take the keyboard out
    # of the application, which would close the popover.
    note = int(wait_for_note_window(session, "Note: Groceries"))
    x, y, width, _ = geometry(session, str(note))
    run(["xdotool", "mousemove", str(x + width // 2), str(y + 60), "click", "1"], session.env)
    wait_until(lambda: active_window(session) == note, "the note to take the keyboard")
    popover = open_popover(session, icon)[0]
    # From the search field: the New Note button, the list, then the Hide All Notes row.
    run(["xdotool", "key", "Tab", "Tab", "Tab", "space"], session.env)
    wait_until(lambda: session.setting("notesHidden") == "true", "Space on Hide All Notes to hide the notes")
    wait_until(lambda: keyboard_window(session) == int(popover), "the popover to keep the keyboard")
    check(popovers(session) == [popover], "the popover stays open")
    run(["xdotool", "key", "space"], session.env)
    wait_until(lambda: session.setting("notesHidden") == "false", "Space again to show the notes")
    check(popovers(session) == [popover], "the popover is still open")


def delete_all_confirmation_and_updates_caption_read_clearly(session):
    seed(session, "Groceries")
    icon = launch_with_icon(session)
    popover = open_popover(session, icon)[0]
    # The note goes to Recently Deleted, whose Delete All asks first.
    run(["xdotool", "key", "Down", "Delete"], session.env)
    wait_until(lambda: session.notes("deletedAt IS NOT NULL") == ["1"], "the note in Recently Deleted")
    x, y, width, height = geometry(session, popover)
    run(["xdotool", "mousemove", str(x + 60), str(y + height - 20), "click", "1"], session.env)
    run(["xdotool", "key", "Tab", "Tab", "space"], session.env)
    # The box is centred on the dimmed page: its most common colour is its background, and its
    # text is the darkest colour in it.
    shade = lambda image: image.pixel(4, image.height // 2)
    middle = lambda image: [image.pixel(x, y) for y in range(image.height // 2 - 40, image.height // 2 + 40)
                            for x in range(40, image.width - 40)]
    background = lambda pixels: Counter(pixels).most_common(1)[0][0]
    page = wait_for_image(session, popover, lambda image: relative_luminance(shade(image)) < 0.5
                          and background(middle(image)) != shade(image), "the confirmation over the dimmed page")
    box = background(middle(page))
    text = min(middle(page), key=relative_luminance)
    check(contrast(box, text) >= 7, "the confirmation's text reads clearly: %r on %r" % (text, box))
    check(relative_luminance(box) > relative_luminance(shade(page)),
          "the confirmation is lighter than the dimmed page: %r under %r" % (box, shade(page)))

    # Cancel, back to the notes, and the settings on their fifth tab, Updates. In a build
    # without updates the pane holds the version box alone: nothing speaks of checks.
    run(["xdotool", "key", "Escape", "Escape", "ctrl+comma"], session.env)
    settings = wait_until(lambda: [w for w, title, _ in session.visible_windows() if title == "Lumivane Settings"],
                          "the settings window")[0]
    run(["xdotool", "key", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab"], session.env)
    # Below the tab row and inside the pane's frame, the boxes' own frames make their rows drawn
    # across: one short box, then nothing.
    bands = lambda image: image.drawn_bands(40, image.height - 8, 6)
    version_box_alone = lambda image: len(bands(image)) == 1 and bands(image)[0][1] < image.height // 2
    wait_for_image(session, settings, version_box_alone, "the Updates pane with the version box alone")


CASES = [
    clicks_toggle_the_popover_and_return_opens_the_typed_note,
    escape_gives_the_keyboard_back_and_ctrl_q_quits,
    right_click_offers_the_application_items,
    status_notifier_host_is_used_when_one_runs,
    hiding_notes_from_the_keyboard_keeps_the_popover_open,
    delete_all_confirmation_and_updates_caption_read_clearly,
]

if __name__ == "__main__":
    sys.exit(main(CASES))
