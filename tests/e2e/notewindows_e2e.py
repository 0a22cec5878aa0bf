#!/usr/bin/env python3
"""End-to-end cases of the note windows of the real application: under a real window manager
(openbox) with a compositing manager (xcompmgr) and the tray, with the real store read from
outside with sqlite3, the windows looked at with xwininfo and driven with xdotool. The case of
several displays runs its own X server with the dummy video driver (see windows_e2e.py).

Usage: notewindows_e2e.py <path to lumivane> <case>
"""

import datetime
import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import time
import uuid

from e2e_session import WAIT, WELCOME_ID, Failure, check, main, read, run, run_sql, wait_until
from windows_e2e import (SKIP, attach_right, detach_right, drag, geometry, geometry_while_there, stacking,
                         start_compositor, start_dummy_displays)

WIDTH, HEIGHT, MARGIN = 250, 230, 24


def onboarded(session):
    """A returning user: the first-run window stays away and the notes have the keyboard."""
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "w") as f:
        f.write("[General]\nonboardingCompleted=true\n")


def window_title(session, window):
    name = run(["xprop", "-id", str(window), "_NET_WM_NAME"], session.env).stdout
    match = re.search(r'= "(.*)"$', name.strip())
    # Qt names the application after a title that does not already hold its name.
    return re.sub(" — Lumivane$", "", match.group(1)) if match else ""


def note_windows(session):
    """The application's visible note windows as {window id: title}."""
    ids = run(["xdotool", "search", "--onlyvisible", "--classname", "^lumivane$"], session.env).stdout.split()
    windows = {}
    for window in ids:
        title = window_title(session, window)
        if title.startswith("Note: ") or title == "Empty note":
            windows[window] = title
    return windows


def note_window_count(session):
    """How many note windows are visible, asking the X server twice rather than once per window."""
    visible = {int(w) for w in run(["xdotool", "search", "--onlyvisible", "--classname", "^lumivane$"],
                                   session.env).stdout.split()}
    named = re.findall(r'^\s*(0x[0-9a-f]+) "(?:Note: .*|Empty note)":', run(["xwininfo", "-root", "-tree"],
                                                                           session.env).stdout, re.M)
    return sum(1 for window in named if int(window, 16) in visible)


def wait_for_note_window(session, title):
    return wait_until(lambda: next((w for w, t in note_windows(session).items() if t == title), None),
                      "the window of " + title)


def work_area(session):
    """(x, y, width, height) of the first desktop's work area, in X's coordinates."""
    values = re.findall(r"\d+", run(["xprop", "-root", "_NET_WORKAREA"], session.env).stdout.split("=")[-1])
    return tuple(int(v) for v in values[:4])


def stored(session, column, note_id=WELCOME_ID):
    connection = sqlite3.connect("file:%s?mode=ro" % session.store, uri=True, timeout=30)
    try:
        row = connection.execute("SELECT %s FROM Note WHERE id = ?" % column, (note_id,)).fetchone()
    finally:
        connection.close()
    return row[0] if row else None


def add_notes(session, texts, due=None):
    """Adds live notes holding one paragraph each (a checklist item due at a time, in seconds since
    1970, when one is given), copied from the welcome note's record but its place; returns their ids. The store
    must exist and the application must not run."""
    connection = sqlite3.connect(session.store)
    columns = [row[1] for row in connection.execute("PRAGMA table_info(Note)")]
    template = connection.execute("SELECT * FROM Note WHERE id = ?", (WELCOME_ID,)).fetchone()
    ids = []
    with connection:
        for index, text in enumerate(texts):
            row = dict(zip(columns, template))
            note_id = str(uuid.uuid4()).upper()
            row.update(Z_PK=None, id=note_id, plainText=text, placementsData=None,
                       modifiedAt=template[columns.index("modifiedAt")] + index + 1,
                       documentData=('{"b":[{"id":"%s",%s"r":[{"t":"%s"}]}],"v":1}'
                                     % (str(uuid.uuid4()).upper(),
                                        "" if due is None else '"k":"checklist","d":%d,' % due, text)).encode())
            row = {k: v for k, v in row.items() if k in columns and v is not None}
            connection.execute("INSERT INTO Note (%s) VALUES (%s)" % (",".join(row), ",".join("?" * len(row))),
                               list(row.values()))
            ids.append(note_id)
    connection.close()
    return ids


def first_launch(session):
    """Openbox, xcompmgr and the application on a fresh home; returns (process, welcome window)."""
    session.start_window_manager()
    start_compositor(session)
    onboarded(session)
    process, _ = session.launch_and_wait()
    return process, wait_for_note_window(session, "Note: Welcome to Lumivane")


def integrity(session):
    return run_sql(session.store, "PRAGMA integrity_check", session.env).stdout.strip()


# Cases -------------------------------------------------------------------------------------

def welcome_note_opens_in_the_default_place(session):
    run(["xdotool", "mousemove", "200", "400"], session.env)
    process, window = first_launch(session)
    x, y, width, height = wait_until(lambda: (lambda g: g if g[2:] == (WIDTH, HEIGHT) else None)(
        geometry(session, window)), "the window's size")
    area = work_area(session)
    check((x, y) == (area[0] + area[2] - MARGIN - WIDTH, area[1] + MARGIN),
          "24 points in from the top-right corner of the work area %r: %r" % (area, (x, y, width, height)))
    state = run(["xprop", "-id", window, "_NET_WM_STATE"], session.env).stdout
    check("_NET_WM_STATE_ABOVE" in state, "above other windows: " + state)
    session.stop(process)
    # Remembered where it opened, in points with y up from the bottom of the screen.
    placement = list(json.loads(stored(session, "placementsData"))["bySignature"].values())
    screen_height = int(re.search(r"dimensions:\s+\d+x(\d+)", run(["xdpyinfo"], session.env).stdout).group(1))
    check([(p["x"], screen_height - p["y"] - p["height"], p["width"], p["height"]) for p in placement]
          == [(x, y, width, height)], "the place it opened at is remembered: %r" % placement)


def typing_reaches_the_store_at_once_and_survives_a_kill(session):
    process, window = first_launch(session)
    x, y, width, height = geometry(session, window)
    # The end of the last line of the welcome text.
    run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height - 40), "click", "1"], session.env)
    run(["xdotool", "key", "--window", window, "ctrl+End"], session.env)
    run(["xdotool", "type", "--delay", "20", " milk"], session.env)
    typed = time.monotonic()
    wait_until(lambda: "milk" in (stored(session, "plainText") or ""), "the typed text in the store")
    elapsed = time.monotonic() - typed
    # How soon is not judged here (a loaded machine delays the keys themselves); only that
    # the save comes while the application runs on.
    print("saved %.2f s after the last key" % elapsed)
    check(process.poll() is None, "the application runs on")

    run(["xdotool", "type", "--delay", "20", " bread"], session.env)
    deadline = time.monotonic() + 0.5
    last_seen = stored(session, "plainText")
    while time.monotonic() < deadline:
        last_seen = stored(session, "plainText")
        time.sleep(0.02)
    session.stop(process, signal.SIGKILL)

    check(integrity(session) == "ok", "the store is sound after the kill")
    after = stored(session, "plainText")
    check(after.startswith(last_seen) and "milk" in after,
          "nothing saved before the kill is lost: %r, last seen %r" % (after, last_seen))
    process, _ = session.launch_and_wait()
    window = wait_for_note_window(session, "Note: Welcome to Lumivane")
    x, y, width, height = geometry(session, window)
    check((width, height) == (WIDTH, HEIGHT), "the note opens again")

    # Ctrl+Q right after the last key, inside the save delay: the quit saves the edit.
    run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height - 40), "click", "1"], session.env)
    run(["xdotool", "key", "--window", window, "ctrl+End"], session.env)
    run(["xdotool", "type", "--delay", "20", " butter"], session.env)
    run(["xdotool", "key", "ctrl+q"], session.env)
    check(session.wait_for_end(process, "Ctrl+Q") == 0, "Ctrl+Q quits")
    check("butter" in stored(session, "plainText"), "the last edit is saved: %r" % stored(session, "plainText"))
    check(session.setting("unfinishedLaunches") == "0", "the quit counts as finished")


def letters_typed_while_a_long_note_is_built_are_saved_on_sigterm(session):
    process, window = first_launch(session)
    session.stop(process)
    # Far more paragraphs than the editor builds at once: the start shows while the rest is built.
    count = 100_000
    blocks = ",".join('{"id":"%s","r":[{"t":"a"}]}' % str(uuid.uuid4()).upper() for _ in range(count))
    connection = sqlite3.connect(session.store)
    with connection:
        connection.execute("UPDATE Note SET documentData = ?, plainText = ? WHERE id = ?",
                           (('{"b":[%s],"v":1}' % blocks).encode(), "\n".join(["a"] * count), WELCOME_ID))
    connection.close()

    process, _ = session.launch_and_wait()
    window = wait_until(lambda: next(iter(note_windows(session)), None), "the note's window")
    x, y, width, height = geometry(session, window)
    run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"], session.env)
    run(["xdotool", "type", "--delay", "20", "hello"], session.env)
    check(session.stop(process) == 0, "SIGTERM ends it with exit code 0")
    text = stored(session, "plainText")
    check("hello" in text and len(text.replace("\n", "")) == count + 5,
          "the letters typed while the note was built are saved: %r" % text[:200])


def capture(session, window):
    """The window's own pixels, as raw RGB, a byte per channel."""
    return subprocess.run(["import", "-silent", "-window", window, "-depth", "8", "rgb:-"], env=session.env,
                          capture_output=True).stdout


def steady_capture(session, window):
    first = capture(session, window)
    return first if first and capture(session, window) == first else None


def rows(image, width, top, bottom):
    """Rows [top, bottom) of a raw RGB capture of a window of that width."""
    return image[top * width * 3:bottom * width * 3]


HEADER, FORMAT_BAR = 26, 28


def badge_label_ends_whole(image, width):
    """Whether the label of the due-date badge on the first line ends in a glyph, not in the dots of
    an ellipsis: the ink of its last columns is taller than a dot. The badge ends 12 pixels in from
    the right and is at most 80 wide; the first line's top is 6 below the header."""
    def pixel(x, y):
        return image[(y * width + x) * 3:(y * width + x) * 3 + 3]
    top, bottom, left, right = HEADER + 6, HEADER + 6 + 17, width - 12 - 80, width - 12
    area = [(x, y) for y in range(top, bottom) for x in range(left, right)]
    pixels = [bytes(pixel(x, y)) for x, y in area]
    fill = max(set(pixels), key=pixels.count)
    ink = [(x, y) for (x, y), colour in zip(area, pixels) if sum(abs(a - b) for a, b in zip(colour, fill)) > 120]
    check(ink, "the badge has a label")
    last = max(x for x, _ in ink)
    heights = [y for x, y in ink if x >= last - 2]
    return max(heights) - min(heights) + 1 >= 4


def a_note_looks_the_same_once_its_editor_is_made(session):
    # Notes opened at start are drawn until something reaches for their text; a checklist item is
    # due at a time of day.
    process, _ = first_launch(session)
    session.stop(process)
    add_notes(session, ["plain words in a note"], due=int(datetime.datetime(2035, 12, 18, 9, 0).timestamp()))
    run(["xdotool", "mousemove", "5", "5"], session.env)
    session.launch_and_wait()
    window = wait_for_note_window(session, "Note: plain words in a note")
    welcome = wait_for_note_window(session, "Note: Welcome to Lumivane")
    before = wait_until(lambda: steady_capture(session, window), "the note drawn")
    welcome_before = wait_until(lambda: steady_capture(session, welcome), "the welcome note drawn")
    x, y, width, height = geometry(session, window)
    check(badge_label_ends_whole(before, width), "the due date and its time show whole in the badge")

    # A click into the text makes the editor and gives it the keyboard.
    run(["xdotool", "mousemove", "--sync", str(x + 60), str(y + 40), "click", "1"], session.env)
    wait_until(lambda: run(["xdotool", "getactivewindow"], session.env).stdout.strip() == window,
               "the note to take the keyboard")
    # The welcome note is too long for its frame once the format bar shows: its editor scrolls it,
    # with the lines broken where the drawing broke them and no scroll bar left over the text once
    # the pointer is gone (the caret blinks; its bright moments are waited out). Its click lands
    # along the edge the later note leaves uncovered.
    wx, wy, wwidth, wheight = geometry(session, welcome)
    run(["xdotool", "mousemove", "--sync", str(wx + wwidth - 16), str(wy + 100), "click", "1"], session.env)
    wait_until(lambda: run(["xdotool", "getactivewindow"], session.env).stdout.strip() == welcome,
               "the welcome note to take the keyboard")
    run(["xdotool", "mousemove", "5", "5"], session.env)
    text = (HEADER + 1, wheight - FORMAT_BAR - 2)
    wait_until(lambda: rows(capture(session, welcome), wwidth, *text) == rows(welcome_before, wwidth, *text),
               "the welcome note's text as it was drawn")

    # The keyboard moves on: both notes look as they did before. The click goes to the later
    # note's edge that the welcome note, now above it, leaves uncovered.
    run(["xdotool", "mousemove", "--sync", str(x + 12), str(y + 100), "click", "1"], session.env)
    wait_until(lambda: run(["xdotool", "getactivewindow"], session.env).stdout.strip() == window,
               "the note to take the keyboard again")
    run(["xdotool", "mousemove", "5", "5"], session.env)
    wait_until(lambda: capture(session, welcome) == welcome_before, "the welcome note looking as it did before")
    run(["xdotool", "mousemove", "--sync", str(wx + wwidth - 16), str(wy + 100), "click", "1"], session.env)
    wait_until(lambda: run(["xdotool", "getactivewindow"], session.env).stdout.strip() == welcome,
               "the welcome note to take the keyboard again")
    run(["xdotool", "mousemove", "5", "5"], session.env)
    wait_until(lambda: capture(session, window) == before, "the note looking as it did before")


def moved_window_comes_back_after_restart(session):
    process, window = first_launch(session)
    x, y, width, _ = geometry(session, window)
    start = (x + width // 2, y + 13)
    # Alt lets the window follow the pointer exactly, without snapping.
    drag(session, start, [(start[0] - 150, start[1] + 60), (start[0] - 300, start[1] + 120)], alt_at=0)
    moved = wait_until(lambda: (lambda g: g if g[:2] == (x - 300, y + 120) else None)(geometry(session, window)),
                       "the window at its new place")
    wait_until(lambda: stored(session, "placementsData"), "the place in the store")
    session.stop(process)

    session.launch_and_wait()
    window = wait_for_note_window(session, "Note: Welcome to Lumivane")
    wait_until(lambda: geometry(session, window) == moved, "the window back at %r, not %r" % (
        moved, geometry(session, window)))


def steady_geometry(session, window, expected):
    """Waits until the window is at `expected` (X's coordinates) and stays there while the
    application hears where the window manager put it."""
    seen = []

    def stays():
        seen.append(geometry_while_there(session, window))
        if seen[-1] != expected:
            return False
        time.sleep(1)
        seen.append(geometry_while_there(session, window))
        return seen[-1] == expected
    try:
        wait_until(stays, "window %s at %r" % (window, expected))
    except Failure as failure:
        raise Failure("%s, seen at %r" % (failure, sorted(set(seen), key=seen.index)))


def type_into_new_note(session, text):
    """Types into the note just made, which has the keyboard, and returns its window."""
    wait_for_note_window(session, "Empty note")
    run(["xdotool", "type", "--delay", "20", text], session.env)
    return wait_for_note_window(session, "Note: " + text)


def notes_come_back_where_they_were_shown(session):
    process, _ = first_launch(session)
    session.stop(process)
    add_notes(session, ["Cascaded one", "Cascaded two"])
    run(["xdotool", "mousemove", "300", "300"], session.env)
    process, _ = session.launch_and_wait()
    welcome = wait_for_note_window(session, "Note: Welcome to Lumivane")
    wait_for_note_window(session, "Note: Cascaded two")
    run(["xdotool", "key", "ctrl+alt+n"], session.env)
    type_into_new_note(session, "At the pointer")
    # A double click on the welcome note's "+", right of its title: two notes, the keyboard in the
    # second.
    x, y, width, _ = geometry(session, welcome)
    run(["xdotool", "mousemove", "--sync", str(x + width - 36), str(y + 13), "click", "--repeat", "2", "--delay",
         "80", "1"], session.env)
    wait_until(lambda: list(note_windows(session).values()).count("Empty note") == 2, "two notes from the double click")
    run(["xdotool", "type", "--delay", "20", "Beside the welcome note"], session.env)
    wait_for_note_window(session, "Note: Beside the welcome note")
    run(["xdotool", "mousemove", "600", "450"], session.env)
    result = run(["gdbus", "call", "--session", "--dest", "com.lumivane.app", "--object-path",
                  "/com/lumivane/app/Services", "--method", "com.lumivane.app.Services.NewNoteFromSelection",
                  "From the bus"], session.env)
    check(result.returncode == 0, "the D-Bus call: " + result.stderr)
    titles = ["Note: " + title for title in ("Welcome to Lumivane", "Cascaded one", "Cascaded two", "At the pointer",
                                              "Beside the welcome note", "From the bus")] + ["Empty note"]
    shown = {title: geometry(session, wait_for_note_window(session, title)) for title in titles}
    check(len({frame[:2] for frame in shown.values()}) == len(titles), "every note in a place of its own: %r" % shown)
    session.stop(process)

    run(["xdotool", "mousemove", "900", "600"], session.env)
    session.launch_and_wait()
    for title in titles:
        steady_geometry(session, wait_for_note_window(session, title), shown[title])


def notes_land_where_placed_on_a_screen_scaled_twice(session):
    # The desktop's setting for a dense screen: Qt draws everything twice as large.
    check(run(["xrdb", "-merge"], session.env, input="Xft.dpi: 192\n").returncode == 0, "xrdb")
    process, welcome = first_launch(session)
    area = work_area(session)
    corner = (area[0] + area[2] - 2 * (MARGIN + WIDTH), area[1] + 2 * MARGIN, 2 * WIDTH, 2 * HEIGHT)
    steady_geometry(session, welcome, corner)
    # Ctrl+Alt+N: the note's corner 24 points left of and 13 above the pointer.
    run(["xdotool", "mousemove", "--sync", "200", "150"], session.env)
    run(["xdotool", "key", "ctrl+alt+n"], session.env)
    at_pointer = (200 - 2 * 24, 150 - 2 * 13, 2 * WIDTH, 2 * HEIGHT)
    steady_geometry(session, type_into_new_note(session, "At the pointer"), at_pointer)
    session.stop(process)

    session.launch_and_wait()
    steady_geometry(session, wait_for_note_window(session, "Note: Welcome to Lumivane"), corner)
    steady_geometry(session, wait_for_note_window(session, "Note: At the pointer"), at_pointer)


def notes_land_where_placed_on_displays_of_two_scales(session):
    if os.geteuid() != 0:
        print("SKIPPED: Xorg with the dummy driver needs root here")
        session.close()
        sys.exit(SKIP)
    # 1280 x 800 at the left as it is, 1024 x 768 at its right scaled twice: 512 x 384 points.
    start_dummy_displays(session)
    session.env["QT_SCREEN_SCALE_FACTORS"] = "1;2"
    session.start_window_manager()
    onboarded(session)
    # The pointer on the right display: the welcome note opens in its corner.
    run(["xdotool", "mousemove", "1580", "300"], session.env)
    process, _ = session.launch_and_wait()
    corner = (1280 + 2 * (512 - MARGIN - WIDTH), 2 * MARGIN, 2 * WIDTH, 2 * HEIGHT)
    steady_geometry(session, wait_for_note_window(session, "Note: Welcome to Lumivane"), corner)
    run(["xdotool", "mousemove", "--sync", "1480", "300"], session.env)
    run(["xdotool", "key", "ctrl+alt+n"], session.env)
    at_pointer = (1480 - 2 * 24, 300 - 2 * 13, 2 * WIDTH, 2 * HEIGHT)
    steady_geometry(session, type_into_new_note(session, "At the pointer"), at_pointer)
    # And one on the left display, at the scale of that one.
    run(["xdotool", "mousemove", "--sync", "400", "300"], session.env)
    run(["xdotool", "key", "ctrl+alt+n"], session.env)
    steady_geometry(session, type_into_new_note(session, "On the left"), (400 - 24, 300 - 13, WIDTH, HEIGHT))
    session.stop(process)

    session.launch_and_wait()
    steady_geometry(session, wait_for_note_window(session, "Note: Welcome to Lumivane"), corner)
    steady_geometry(session, wait_for_note_window(session, "Note: At the pointer"), at_pointer)
    steady_geometry(session, wait_for_note_window(session, "Note: On the left"), (400 - 24, 300 - 13, WIDTH, HEIGHT))


def openbox_has_seen_everything_before(session):
    """Returns once openbox has handled every input event sent before: it handles a desktop
    switch asked for after them only then."""
    for desktop in ("1", "0"):
        run(["xdotool", "set_desktop", desktop], session.env)
        wait_until(lambda: root_desktop(session) == desktop, "desktop " + desktop)


def root_desktop(session):
    return run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], session.env).stdout.strip().split(" = ")[-1]


def pinned_note_stays_put(session):
    process, _ = first_launch(session)
    session.stop(process)
    connection = sqlite3.connect(session.store)
    with connection:
        connection.execute("UPDATE Note SET isPinned = 1 WHERE id = ?", (WELCOME_ID,))
    connection.close()
    process, _ = session.launch_and_wait()
    window = wait_for_note_window(session, "Note: Welcome to Lumivane")
    placed = geometry(session, window)
    actions = wait_until(lambda: (lambda a: a if "_NET_WM_ACTION_RESIZE" in a else None)(
        run(["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"], session.env).stdout), "the allowed actions")
    check("_NET_WM_ACTION_MOVE" not in actions, "openbox offers no move: " + actions)

    # Openbox's own Alt+drag, with Alt down before the button.
    x, y, width, _ = placed
    start = (x + width // 2, y + 13)
    run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "keydown", "alt", "mousedown", "1"],
        session.env)
    for step in (1, 2, 3):
        run(["xdotool", "mousemove", "--sync", str(start[0] - 60 * step), str(start[1] + 40 * step)], session.env)
    run(["xdotool", "mouseup", "1", "keyup", "alt"], session.env)
    openbox_has_seen_everything_before(session)
    check(geometry(session, window) == placed, "the Alt+drag left it at %r: %r" % (placed, geometry(session, window)))

    # Moved all the same, by another client: it goes back.
    remembered = stored(session, "placementsData")
    run(["xdotool", "windowmove", window, str(x - 200), str(y + 150)], session.env)
    wait_until(lambda: geometry(session, window) == placed, "the note back at %r, not %r" % (
        placed, geometry(session, window)))
    session.stop(process)
    check(stored(session, "placementsData") == remembered, "no new place is remembered")


def notes_on_a_removed_display_come_back_fully_visible(session):
    if os.geteuid() != 0:
        print("SKIPPED: Xorg with the dummy driver needs root here")
        session.close()
        sys.exit(SKIP)
    start_dummy_displays(session)
    onboarded(session)
    process, _ = session.launch_and_wait()
    wait_for_note_window(session, "Note: Welcome to Lumivane")
    session.stop(process)
    add_notes(session, ["Unmoved one", "Unmoved two"])

    session.start_window_manager()
    # The pointer on the left display: the notes open in its corner, one cascade step apart.
    run(["xdotool", "mousemove", "300", "400"], session.env)
    process, _ = session.launch_and_wait()
    windows = {title: wait_for_note_window(session, title)
               for title in ("Note: Welcome to Lumivane", "Note: Unmoved one", "Note: Unmoved two")}
    welcome = windows.pop("Note: Welcome to Lumivane")
    unmoved = {title: geometry(session, window) for title, window in windows.items()}
    for title, frame in unmoved.items():
        check(frame[0] + frame[2] <= 1280, "%s opened on the left display: %r" % (title, frame))
    x, y, width, _ = geometry(session, welcome)
    start = (x + width // 2, y + 13)
    end = (1280 + 600, y + 300 + 13)
    drag(session, start, [((start[0] + end[0]) // 2, (start[1] + end[1]) // 2), end], alt_at=0)
    wait_until(lambda: geometry(session, welcome)[0] > 1280, "the welcome note on the right display")
    wait_until(lambda: stored(session, "placementsData"), "the moved note's place in the store")

    detach_right(session)
    wait_until(lambda: (lambda g: g if g[0] >= 0 and g[0] + g[2] <= 1280 and g[1] >= 0 and g[1] + g[3] <= 800
                        else None)(geometry(session, welcome)), "the welcome note fully on the left display")
    # The notes nobody moved stay where they were rather than gathering in the corner.
    for title, window in windows.items():
        check(geometry(session, window) == unmoved[title], "%s stays at %r: %r" % (
            title, unmoved[title], geometry(session, window)))
    check(process.poll() is None, "the application runs on")


def five_hundred_notes_open_five_hundred_windows(session):
    session.start_window_manager()
    onboarded(session)
    process, _ = session.launch_and_wait()
    wait_for_note_window(session, "Note: Welcome to Lumivane")
    session.stop(process)
    ids = add_notes(session, ["Note number %d" % n for n in range(499)])

    # The launch ends once every window is open, which takes the sanitizer build minutes on a
    # loaded machine: the windows themselves are what is waited for.
    process, log = session.launch()
    wait_until(lambda: note_window_count(session) >= 500 or process.poll() is not None, "500 note windows",
               timeout=8 * WAIT)
    check(process.poll() is None, "the application runs on")
    check(note_window_count(session) == 500, "one window per note")
    # Windows come a slice at a time: the most recently edited still end up in front.
    front = []
    for window in reversed(stacking(session)):
        title = window_title(session, window)
        if title.startswith("Note: "):
            front.append(title)
        if len(front) == 8:
            break
    check(front == ["Note: Note number %d" % n for n in range(498, 490, -1)], "the newest notes in front: %r" % front)
    problems = [line for line in read(log).splitlines() if re.search(r"(?i)error|warning|critical", line)]
    check(not problems, "nothing went wrong: %r" % problems[:5])

    # SIGTERM right after the last key, inside the save delay: the quit saves the edit, however
    # many windows there are to close.
    window = wait_for_note_window(session, "Note: Note number 498")
    x, y, width, height = geometry(session, window)
    run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"], session.env)
    run(["xdotool", "key", "--window", window, "ctrl+End"], session.env)
    run(["xdotool", "type", "--delay", "20", " milk"], session.env)
    check(session.stop(process) == 0, "and quits cleanly")
    check(stored(session, "plainText", ids[-1]) == "Note number 498 milk",
          "the last edit is saved: %r" % stored(session, "plainText", ids[-1]))
    check(integrity(session) == "ok", "the store is sound")


def wm_state(session, window):
    return run(["xprop", "-id", window, "WM_STATE"], session.env).stdout


def a_note_minimised_by_the_window_manager_comes_back_when_notes_show(session):
    process, window = first_launch(session)
    run(["xdotool", "windowminimize", window], session.env)
    wait_until(lambda: "Iconic" in wm_state(session, window), "the note minimised")
    for _ in range(2):
        run(["xdotool", "key", "ctrl+alt+h"], session.env)
    wait_until(lambda: "Normal" in wm_state(session, window), "the note back on screen")
    session.stop(process)


CASES = [
    welcome_note_opens_in_the_default_place,
    typing_reaches_the_store_at_once_and_survives_a_kill,
    letters_typed_while_a_long_note_is_built_are_saved_on_sigterm,
    a_note_looks_the_same_once_its_editor_is_made,
    moved_window_comes_back_after_restart,
    notes_come_back_where_they_were_shown,
    notes_land_where_placed_on_a_screen_scaled_twice,
    notes_land_where_placed_on_displays_of_two_scales,
    pinned_note_stays_put,
    a_note_minimised_by_the_window_manager_comes_back_when_notes_show,
    notes_on_a_removed_display_come_back_fully_visible,
    five_hundred_notes_open_five_hundred_windows,
]

if __name__ == "__main__":
    sys.exit(main(CASES))
