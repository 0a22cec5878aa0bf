#!/usr/bin/env python3
"""End-to-end cases of the note windows: a note panel (note_panel_probe, beside the application
binary) under a real EWMH window manager (openbox), with and without a compositing manager
(xcompmgr), inspected from outside with xprop, xwininfo, xdotool and import. The case of several
displays runs its own X server with the dummy video driver and two virtual monitors.

Usage: windows_e2e.py <path to lumivane> <case>
"""

import json
import os
import re
import shutil
import subprocess
import sys

from e2e_session import WAIT, Failure, check, main, read, run, wait_until

SKIP = 77  # ctest's SKIP_RETURN_CODE for this script
BODY_YELLOW = (0xFF, 0xF2, 0xA1)
ROOT_MAGENTA = (0xFF, 0x00, 0xFF)


# The probe ---------------------------------------------------------------------------------

class Probe:
    """One note_panel_probe process and the lines it reports."""

    def __init__(self, session, *args):
        self.session = session
        # Named like the application's logs, so that a failure shows them.
        self.log = os.path.join(session.root, "lumivane-%d.log" % len(session.processes))
        binary = os.path.join(os.path.dirname(session.binary), "note_panel_probe")
        with open(self.log, "w") as out:
            self.process = subprocess.Popen([binary] + list(args), env=session.env, stdout=out,
                                            stderr=subprocess.STDOUT)
        session.processes.append(self.process)
        shown = self.wait_for("shown ")
        self.window = shown.split()[1]
        self.frame = [float(v) for v in shown.split()[2:6]]  # y up
        screens = self.line("screens ")
        self.screens = [(entry.split(" ")[0], [float(v) for v in entry.split(" ")[1].split(",")])
                        for entry in screens.split(" ", 2)[2].split(";")] if not screens.startswith("screens 0") else []

    def lines(self):
        return read(self.log).splitlines()

    def line(self, prefix):
        found = [line for line in self.lines() if line.startswith(prefix)]
        return found[-1] if found else None

    def wait_for(self, prefix, after=0):
        def found():
            check(self.process.poll() is None, "the probe ended:\n" + read(self.log))
            lines = [line for line in self.lines()[after:] if line.startswith(prefix)]
            return lines[-1] if lines else None
        return wait_until(found, "the probe to report " + prefix.strip())

    def stop(self):
        self.session.stop(self.process)


def geometry(session, window):
    """(x, y, width, height) of a window on the root, in X's coordinates (y down)."""
    values = geometry_while_there(session, window)
    check(values is not None, "window %s is gone" % window)
    return values


def geometry_while_there(session, window):
    """geometry(), or None for a window gone by the time xwininfo asks about it."""
    info = run(["xwininfo", "-id", window], session.env).stdout
    found = [re.search(pattern + r":\s+(-?\d+)", info)
             for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(int(match.group(1)) for match in found) if all(found) else None


def is_viewable(session, window):
    return "IsViewable" in run(["xwininfo", "-id", window], session.env).stdout


def root_property(session, name):
    return run(["xprop", "-root", name], session.env).stdout


def active_window(session):
    match = re.search(r"window id # (0x[0-9a-f]+)", root_property(session, "_NET_ACTIVE_WINDOW"))
    return int(match.group(1), 16) if match else 0


def start_foreign_window(session):
    """Another application's window (xlogo), active with the keyboard; returns its id."""
    other = subprocess.Popen(["xlogo", "-geometry", "300x300+60+100"], env=session.env)
    session.processes.append(other)
    foreign = int(wait_until(lambda: run(["xdotool", "search", "--sync", "--class", "^XLogo$"],
                                         session.env).stdout.split(), "xlogo")[0])
    run(["xdotool", "windowactivate", "--sync", str(foreign)], session.env)
    wait_until(lambda: active_window(session) == foreign, "xlogo to be active")
    return foreign


def stacking(session):
    value = root_property(session, "_NET_CLIENT_LIST_STACKING")
    return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", value)]


def start_compositor(session):
    process = subprocess.Popen(["xcompmgr"], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.processes.append(process)


def pixel(session, x, y):
    """The colour of one screen pixel (X's coordinates), read from a capture of the root."""
    capture = os.path.join(session.root, "root.png")
    result = run(["import", "-window", "root", capture], session.env)
    check(result.returncode == 0, "import failed: " + result.stderr)
    text = run(["/usr/bin/convert", capture, "-crop", "1x1+%d+%d" % (x, y), "txt:-"], session.env).stdout
    match = re.search(r"\((\d+),(\d+),(\d+)", text.splitlines()[-1])
    return tuple(int(v) for v in match.groups())


def near(colour, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def header_point(session, probe):
    x, y, width, _ = geometry(session, probe.window)
    return x + width // 2, y + 13


def drag(session, start, moves, alt_at=None):
    """Presses on `start`, moves through the points (X's coordinates), holding Alt from the
    move at index `alt_at` on, and releases."""
    run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1])], session.env)
    run(["xdotool", "mousedown", "1"], session.env)
    for index, (x, y) in enumerate(moves):
        if index == alt_at:
            run(["xdotool", "keydown", "alt"], session.env)
        run(["xdotool", "mousemove", "--sync", str(x), str(y)], session.env)
    run(["xdotool", "mouseup", "1"], session.env)
    if alt_at is not None:
        run(["xdotool", "keyup", "alt"], session.env)


# Cases -------------------------------------------------------------------------------------

def panel_floats_on_every_desktop_without_decorations(session):
    session.start_window_manager()
    probe = Probe(session)
    state = wait_until(lambda: (lambda s: s if "_NET_WM_STATE_SKIP_PAGER" in s else None)(
        run(["xprop", "-id", probe.window, "_NET_WM_STATE"], session.env).stdout), "the window state")
    # A window manager keeps only the states it supports: openbox expresses "sticky" as being
    # on every desktop alone.
    supported = root_property(session, "_NET_SUPPORTED")
    for atom in ("ABOVE", "STICKY", "SKIP_TASKBAR", "SKIP_PAGER"):
        name = "_NET_WM_STATE_" + atom
        check(name in state or name not in supported, "_NET_WM_STATE holds %s: %s" % (atom, state))
    desktop = run(["xprop", "-id", probe.window, "_NET_WM_DESKTOP"], session.env).stdout
    check(desktop.strip().endswith("= 4294967295"), "on every desktop: " + desktop)
    extents = run(["xprop", "-id", probe.window, "_NET_FRAME_EXTENTS"], session.env).stdout
    check(extents.strip().endswith("= 0, 0, 0, 0"), "no decorations: " + extents)
    before = geometry(session, probe.window)
    run(["xdotool", "set_desktop", "1"], session.env)
    wait_until(lambda: "= 1" in root_property(session, "_NET_CURRENT_DESKTOP"), "the second desktop")
    check(is_viewable(session, probe.window), "the panel shows on the second desktop too")
    check(geometry(session, probe.window) == before, "in the same place")


def escape_gives_the_keyboard_back(session):
    session.start_window_manager()
    probe = Probe(session, "--companion")
    companion = int(probe.line("companion ").split()[1])
    foreign = start_foreign_window(session)
    check(stacking(session).index(companion) < stacking(session).index(foreign), "xlogo above the companion")

    # A click into the note's editor gives it the keyboard; the companion stays where it was.
    x, y, width, height = geometry(session, probe.window)
    run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"], session.env)
    panel = int(probe.window)
    wait_until(lambda: active_window(session) == panel, "the panel to take the keyboard")
    order = stacking(session)
    check(order.index(companion) < order.index(foreign), "the companion was not raised: %r" % order)

    run(["xdotool", "key", "Escape"], session.env)
    wait_until(lambda: active_window(session) == foreign, "the keyboard back in xlogo")
    check(is_viewable(session, probe.window), "the panel stays visible")
    check(geometry(session, probe.window) == (x, y, width, height), "in the same place")


def body_is_opaque_and_rounded_without_a_compositor(session):
    session.start_window_manager()
    run(["xsetroot", "-solid", "#ff00ff"], session.env)
    probe = Probe(session, "--opacity", "0.5")
    x, y, width, height = geometry(session, probe.window)
    body = wait_until(lambda: (lambda c: c if near(c, BODY_YELLOW) else None)(pixel(session, x + 200, y + 120)),
                      "the opaque body")
    check(near(body, BODY_YELLOW), "the body is opaque: %r" % (body,))
    # The bottom corners: the tray may cover the top of the screen.
    check(near(pixel(session, x, y + height - 1), ROOT_MAGENTA), "the corner is cut away")
    check(near(pixel(session, x + width - 1, y + height - 1), ROOT_MAGENTA), "the other corner is cut away")


def body_is_translucent_with_a_compositor(session):
    session.start_window_manager()
    probe = Probe(session, "--opacity", "0.5")
    check(probe.line("compositing ") == "compositing 0", "no compositing manager yet")
    # The panel turns translucent when a compositing manager starts while it is open.
    start_compositor(session)
    probe.wait_for("compositing 1")
    x, y, width, height = geometry(session, probe.window)

    def composited():
        # xcompmgr paints its own root background: compare with what shows beside the panel.
        behind = pixel(session, x - 20, y + height - 1)
        body = pixel(session, x + 200, y + 120)
        blend = tuple((a + b) / 2 for a, b in zip(BODY_YELLOW, behind))
        return (behind, body, blend) if near(body, blend, 4) else None
    behind, body, blend = wait_until(composited, "the translucent body")
    check(not near(body, BODY_YELLOW, 20), "the body lets the background through: %r" % (body,))
    check(near(pixel(session, x, y + height - 1), behind), "the rounded corner is transparent")


def header_drag_snaps_and_alt_lets_it_follow(session):
    session.start_window_manager()
    probe = Probe(session)
    x, y, width, _ = geometry(session, probe.window)
    start = header_point(session, probe)
    # 7 points from the left edge: snaps to it.
    to_edge = (start[0] - (x - 7), start[1])
    drag(session, start, [(start[0] - 100, start[1]), to_edge, (to_edge[0] + 1, to_edge[1])], alt_at=2)
    ended = probe.wait_for("drag-ended ")
    check(ended.split()[1] == "8", "with Alt the panel follows the pointer exactly: " + ended)
    check(geometry(session, probe.window)[0] == 8, "and stays there")

    start = header_point(session, probe)
    lines = len(probe.lines())
    drag(session, start, [(start[0] + 50, start[1]), (start[0] - 1, start[1])])
    ended = probe.wait_for("drag-ended ", after=lines)
    check(geometry(session, probe.window)[0] == 0, "without Alt it snaps to the screen edge: " + ended)

    # A double click collapses; a click without moving ends no drag.
    lines = len(probe.lines())
    start = header_point(session, probe)
    run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "click", "--repeat", "2",
         "--delay", "80", "1"], session.env)
    probe.wait_for("toggle-collapsed", after=lines)
    check(not any(l.startswith("drag-ended") for l in probe.lines()[lines:]), "no drag from clicks")


def format_bar_acts_on_the_first_click_keeping_the_editor_focus(session):
    session.start_window_manager()
    other = subprocess.Popen(["xlogo", "-geometry", "200x200+0+100"], env=session.env)
    session.processes.append(other)
    probe = Probe(session)
    foreign = int(wait_until(lambda: run(["xdotool", "search", "--sync", "--class", "^XLogo$"],
                                         session.env).stdout.split(), "xlogo")[0])
    run(["xdotool", "windowactivate", "--sync", str(foreign)], session.env)
    wait_until(lambda: active_window(session) == foreign, "xlogo to be active")
    x, y, _, height = geometry(session, probe.window)
    # The first button of the bar along the bottom: Bold.
    run(["xdotool", "mousemove", "--sync", str(x + 5 + 11), str(y + height - 14), "click", "1"], session.env)
    action = probe.wait_for("action ")
    check(action == "action formatBold focus editor", "Bold on the first click, the editor keeps the focus: " + action)


def bad_placements_resolve_on_screen_and_stay_untouched(session):
    session.start_window_manager()
    root_width, root_height = [int(v) for v in re.search(
        r"dimensions:\s+(\d+)x(\d+)", run(["xdpyinfo"], session.env).stdout).groups()]
    cases = [
        b"not json",
        b'{"bySignature":{"s":{"x":1}}}',
        b'{"bySignature":{"s":{"x":1e308,"y":-1e308,"width":-5,"height":1e308,"screenID":"gone",'
        b'"relativeX":1e308,"relativeY":-1e308,"savedAt":0}},"lastSignature":"s"}',
    ]
    for index, data in enumerate(cases):
        book = os.path.join(session.root, "book-%d.json" % index)
        with open(book, "wb") as f:
            f.write(data)
        probe = Probe(session, "--book", book)
        x, y, width, height = geometry(session, probe.window)
        check(0 <= x and x + width <= root_width and 0 <= y and y + height <= root_height,
              "case %d lies on the screen: %r" % (index, (x, y, width, height)))
        check(width >= 150 and height >= 34, "case %d has a usable size" % index)
        probe.stop()
        with open(book, "rb") as f:
            check(f.read() == data, "case %d: the stored bytes are left alone" % index)


# Several displays ---------------------------------------------------------------------------

XORG_CONF = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3000 1200
  EndSubSection
EndSection
"""


def edid(vendor, product, serial, name):
    """A minimal EDID 1.4 block: maker, product code, serial number and a monitor name."""
    block = bytearray(128)
    block[0:8] = bytes([0, 255, 255, 255, 255, 255, 255, 0])
    code = ((ord(vendor[0]) - 64) << 10) | ((ord(vendor[1]) - 64) << 5) | (ord(vendor[2]) - 64)
    block[8:10] = code.to_bytes(2, "big")
    block[10:12] = product.to_bytes(2, "little")
    block[12:16] = serial.to_bytes(4, "little")
    block[16:20] = bytes([1, 30, 1, 4])
    block[25:35] = bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])  # sRGB-like primaries
    descriptor = bytearray(18)
    descriptor[3] = 0xFC
    descriptor[5:18] = (name.encode() + b"\n").ljust(13, b" ")[:13]
    block[54:72] = descriptor
    for offset in (72, 90, 108):
        block[offset + 3] = 0x10
    block[127] = (-sum(block[:127])) & 0xFF
    return "0x" + block.hex()


def start_dummy_displays(session):
    conf = os.path.join(session.root, "xorg.conf")
    with open(conf, "w") as f:
        f.write(XORG_CONF)
    log = os.path.join(session.root, "xorg.log")
    session.start_x_server(["Xorg", "-config", conf, "-noreset", "-nolisten", "tcp", "-logfile", log], log)
    xrandr = lambda *args: run(["xrandr"] + list(args), session.env)
    xrandr("--output", "DUMMY0", "--mode", "1280x800", "--primary")
    xrandr("--addmode", "DUMMY1", "1024x768")
    tool = os.path.join(os.path.dirname(session.binary), "set_output_edid")
    for output, data in (("DUMMY0", edid("LMV", 0x1001, 1111, "Probe Left")),
                         ("DUMMY1", edid("LMV", 0x1002, 2222, "Probe Right"))):
        result = run([tool, output, data], session.env)
        check(result.returncode == 0, "set_output_edid %s: %s" % (output, result.stdout + result.stderr))
    attach_right(session)


def attach_right(session):
    run(["xrandr", "--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"], session.env)
    wait_until(lambda: "Monitors: 2" in run(["xrandr", "--listmonitors"], session.env).stdout, "two monitors")


def detach_right(session):
    run(["xrandr", "--output", "DUMMY1", "--off"], session.env)
    wait_until(lambda: "Monitors: 1" in run(["xrandr", "--listmonitors"], session.env).stdout, "one monitor")


def drag_panel_to(session, probe, target):
    """Drags the panel by its header so that its top-left corner lands on `target` (X's
    coordinates) and returns the recorded frame (y up)."""
    x, y, _, _ = geometry(session, probe.window)
    start = header_point(session, probe)
    offset = (start[0] - x, start[1] - y)
    lines = len(probe.lines())
    end = (target[0] + offset[0], target[1] + offset[1])
    drag(session, start, [((start[0] + end[0]) // 2, (start[1] + end[1]) // 2), end], alt_at=0)
    ended = probe.wait_for("drag-ended ", after=lines)
    return [float(v) for v in ended.split()[1:5]]


def placement_comes_back_per_display_arrangement(session):
    if os.geteuid() != 0:
        print("SKIPPED: Xorg with the dummy driver needs root here")
        session.close()
        sys.exit(SKIP)
    start_dummy_displays(session)
    session.start_window_manager()
    book = os.path.join(session.root, "book.json")
    run(["xdotool", "mousemove", "100", "100"], session.env)

    probe = Probe(session, "--book", book)
    check(len(probe.screens) == 2, "Qt sees two screens: %r" % probe.screens)
    ids = [screen_id for screen_id, _ in probe.screens]
    check(all(re.fullmatch(r"[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}", i) for i in ids)
          and ids[0] != ids[1], "the screens are named by their EDID: %r" % ids)
    both = drag_panel_to(session, probe, (1280 + 300, 200))
    check(both[0] >= 1280, "moved onto the right display: %r" % both)
    probe.stop()

    detach_right(session)
    probe = Probe(session, "--book", book)
    check([i for i, _ in probe.screens] == ids[:1], "the left display keeps its id: %r" % probe.screens)
    # The right display is gone: the same proportions on the left one.
    placement = json.load(open(book))["bySignature"]
    remembered = list(placement.values())[0]
    vf = probe.screens[0][1]
    expected_x = vf[0] + vf[2] * remembered["relativeX"]
    check(abs(probe.frame[0] - expected_x) <= 1, "proportional place: %r, expected x %r" % (probe.frame, expected_x))
    alone = drag_panel_to(session, probe, (150, 300))
    probe.stop()

    attach_right(session)
    probe = Probe(session, "--book", book)
    check([i for i, _ in probe.screens] == ids, "both displays keep their ids")
    check(probe.frame == both, "back where it was on two displays: %r, expected %r" % (probe.frame, both))
    probe.stop()

    detach_right(session)
    probe = Probe(session, "--book", book)
    check(probe.frame == alone, "back where it was on one display: %r, expected %r" % (probe.frame, alone))
    probe.stop()
    check(len(json.load(open(book))["bySignature"]) == 2, "one placement per arrangement")


CASES = [
    panel_floats_on_every_desktop_without_decorations,
    escape_gives_the_keyboard_back,
    body_is_opaque_and_rounded_without_a_compositor,
    body_is_translucent_with_a_compositor,
    header_drag_snaps_and_alt_lets_it_follow,
    format_bar_acts_on_the_first_click_keeping_the_editor_focus,
    bad_placements_resolve_on_screen_and_stay_untouched,
    placement_comes_back_per_display_arrangement,
]

if __name__ == "__main__":
    sys.exit(main(CASES))
