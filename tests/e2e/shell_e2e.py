#!/usr/bin/env python3
"""End-to-end cases of the global hotkeys, the selection capture and the D-Bus entry for text.

Usage: shell_e2e.py <path to lumivane> <case>

Every case runs under openbox, so windows get the keyboard as on a desktop. The other programs
of these cases (a window with selected text that owns the clipboard, a clipboard reader, a
holder of a key grab, a D-Bus caller) are shell_e2e_helper, built beside the application.
"""

import hashlib
import os
import queue
import sqlite3
import subprocess
import sys
import threading

from e2e_session import WAIT, WELCOME_ID, ClipboardOwner, Failure, check, main, read, run, wait_until

SERVICES = ["--dest", "com.lumivane.app", "--object-path", "/com/lumivane/app/Services",
            "--method", "com.lumivane.app.Services.NewNoteFromSelection"]
CLIPBOARD_BEFORE = ["text/plain=kept text", "application/x-lumivane-check=kept bytes"]
CAPTURE_GAVE_UP = "Selection capture: nothing was copied"


class Helper:
    """One run of shell_e2e_helper whose output lines are read as they come."""

    def __init__(self, session, *args):
        binary = os.path.join(os.path.dirname(session.binary), "shell_e2e_helper")
        self.process = subprocess.Popen([binary, *args], env=session.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        session.processes.append(self.process)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.seen = []

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, expected):
        while expected not in self.seen:
            try:
                self.seen.append(self.lines.get(timeout=WAIT))
            except queue.Empty:
                raise Failure("the helper never said %r (said %r)" % (expected, self.seen))


def helper_output(session, *args):
    binary = os.path.join(os.path.dirname(session.binary), "shell_e2e_helper")
    result = run([binary, *args], session.env, timeout=WAIT * 3)
    return result.returncode, result.stdout.splitlines()


def launch(session, **settings):
    """Starts the application past its onboarding, with the given settings."""
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "w") as f:
        f.write("[General]\nonboardingCompleted=true\n")
        for key, value in settings.items():
            f.write("%s=%s\n" % (key, value))
    return session.launch_and_wait()


def key(session, combination):
    run(["xdotool", "key", combination], session.env)


def texts(session):
    return session.notes("plainText")


def wait_for_notes(session, text, count):
    """Waits until `count` notes hold `text`; a timeout names the notes there are."""
    try:
        wait_until(lambda: texts(session).count(text) == count, "%d note(s) of %r" % (count, text))
    except Failure as failure:
        raise Failure("%s; the notes: %r" % (failure, texts(session)))


def clipboard(session):
    code, lines = helper_output(session, "clipboard-dump")
    check(code == 0, "the clipboard can be read")
    return lines


def focus_window(session, title):
    window = wait_until(lambda: run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                    session.env).stdout.split(), "the window " + title)[0]
    run(["xdotool", "windowactivate", "--sync", window], session.env)
    wait_until(lambda: run(["xdotool", "getactivewindow"], session.env).stdout.strip() == window,
               "the window %s to have the keyboard" % title)


def tray_icon_image(session):
    """A digest of the tray icon's pixels, read from the window the tray embeds."""
    def embedded():
        panels = run(["xdotool", "search", "--classname", "^panel$"], session.env).stdout.split()
        tray = "".join(run(["xwininfo", "-id", panel, "-tree"], session.env).stdout for panel in panels)
        for window in run(["xdotool", "search", "--classname", "^lumivane$"], session.env).stdout.split():
            if hex(int(window)) in tray:
                return window
        return None
    window = wait_until(embedded, "the tray icon")
    image = subprocess.run(["/usr/bin/import", "-window", window, "rgb:-"], env=session.env,
                           capture_output=True).stdout
    return hashlib.sha256(image).hexdigest() if image else None


# Cases ------------------------------------------------------------------------------------

def hotkeys_create_notes_and_hide_them(session):
    session.start_window_manager()
    launch(session)
    before = len(session.notes())
    key(session, "ctrl+alt+n")
    wait_until(lambda: len(session.notes()) == before + 1, "a note from Ctrl+Alt+N")

    shown = wait_until(lambda: tray_icon_image(session), "the tray icon's picture")
    key(session, "ctrl+alt+h")
    wait_until(lambda: session.setting("notesHidden") == "true", "the notes to be hidden")
    wait_until(lambda: tray_icon_image(session) not in (None, shown), "the tray icon to show hidden notes")
    key(session, "ctrl+alt+h")
    wait_until(lambda: session.setting("notesHidden") == "false", "the notes to be shown again")
    wait_until(lambda: tray_icon_image(session) == shown, "the tray icon to show the notes again")


def capture_copies_the_selection_and_restores_the_clipboard(session):
    session.start_window_manager()
    launch(session, captureUsesAccessibility="true")
    window = Helper(session, "selection-window", "selected words")
    window.wait_for("ready")
    check(clipboard(session) == CLIPBOARD_BEFORE, "the helper offers two formats: %r" % clipboard(session))
    focus_window(session, "selection window")
    key(session, "ctrl+alt+c")
    wait_for_notes(session, "selected words", 1)
    after = clipboard(session)
    check(after == CLIPBOARD_BEFORE, "the clipboard offers both formats again, got %r" % after)

    # Now the application itself serves the clipboard it put back; the next copy takes it over.
    focus_window(session, "selection window")
    key(session, "ctrl+alt+c")
    wait_for_notes(session, "selected words", 2)
    after = clipboard(session)
    check(after == CLIPBOARD_BEFORE, "the clipboard offers both formats once more, got %r" % after)


def capture_without_a_selection_changes_nothing(session):
    session.start_window_manager()
    process, log = launch(session, captureUsesAccessibility="true")
    before = session.notes()
    window = Helper(session, "selection-window", "nothing selected here", "--no-selection")
    window.wait_for("ready")
    focus_window(session, "selection window")
    key(session, "ctrl+alt+c")
    wait_until(lambda: CAPTURE_GAVE_UP in read(log) or session.notes() != before, "the capture to end")
    check(session.notes() == before, "no note is made, got %r" % texts(session))
    check(CAPTURE_GAVE_UP in read(log), "the capture gave up")
    after = clipboard(session)
    check(after == CLIPBOARD_BEFORE, "the clipboard is unchanged, got %r" % after)


def capture_of_a_large_clipboard_is_refused_before_it_is_fetched(session):
    session.start_window_manager()
    launch(session)
    before = session.notes()
    owner = ClipboardOwner(session, "UTF8_STRING", 50_000_000)
    key(session, "ctrl+alt+c")
    wait_until(session.modal_windows, "the alert that the text is too long")
    check(owner.sent() == 0, "nothing was fetched: %d bytes were" % owner.sent())
    check(session.notes() == before, "no note is made, got %r" % texts(session))


def dbus_entry_makes_notes_of_text_only(session):
    process, log = launch(session)
    result = run(["gdbus", "call", "--session", *SERVICES, "  from D-Bus  "], session.env)
    check(result.returncode == 0, "a text is taken: " + result.stderr)
    wait_until(lambda: "from D-Bus" in texts(session), "a note of the text, trimmed")

    count = len(session.notes())
    result = run(["gdbus", "call", "--session", *SERVICES, "  \n "], session.env)
    check(result.returncode != 0 and "There is no text selected." in result.stderr,
          "blank text is refused with the error, got %r" % result.stderr)

    code, reply = helper_output(session, "new-note-from-selection", "x", str(10 * 1024 * 1024))
    check(code == 1 and reply == ["com.lumivane.app.Error.TextTooLong The text is too long for a note."],
          "10 MB of text is refused clearly, got %r" % reply)
    check(len(session.notes()) == count, "no note of blank or oversized text")
    code, reply = helper_output(session, "new-note-from-selection", "y", str(1024 * 1024))
    check(code == 0 and reply == ["ok"], "a text of the largest size is taken, got %r" % reply)
    wait_until(lambda: len(session.notes()) == count + 1, "a note of the largest text")
    check(process.poll() is None, "the application keeps running")


def texts_answered_before_a_quit_are_all_kept(session):
    # Six texts of half a MiB at once become notes in more than one turn; SIGTERM comes as soon
    # as the first is answered. Every text answered is kept byte for byte, and no other.
    process, log = launch(session)
    burst = Helper(session, "new-notes-at-once", "6", str(512 * 1024))
    first = burst.lines.get(timeout=WAIT * 3)
    session.stop(process)
    burst.process.wait(timeout=WAIT)
    said = [first] + [burst.lines.get(timeout=WAIT) for _ in range(5)]
    check(first.startswith("answered "), "a text is taken, got %r" % first)
    answered = [line.split()[1] for line in said if line.startswith("answered ")]
    db = sqlite3.connect("file:%s?mode=ro" % session.store, uri=True)
    stored = [hashlib.sha256(text.encode()).hexdigest() for (text,) in db.execute(
        "SELECT plainText FROM Note WHERE id != ?", (WELCOME_ID,))]
    db.close()
    check(sorted(stored) == sorted(answered), "the %d answered texts are the notes kept, not %d notes (%r)" % (
        len(answered), len(stored), said))


def hotkey_held_by_another_program_is_reported(session):
    session.start_window_manager()
    holder = Helper(session, "grab-ctrl-alt-n")
    holder.wait_for("grabbed")
    process, log = launch(session)
    check("Could not register the hotkey newNote (Ctrl+Alt+N): Another application already uses this key "
          "combination." in read(log), "the refusal is logged:\n" + read(log))
    before = len(session.notes())
    key(session, "ctrl+alt+n")
    holder.wait_for("pressed")

    key(session, "ctrl+alt+h")
    wait_until(lambda: session.setting("notesHidden") == "true", "Ctrl+Alt+H to hide the notes")
    key(session, "ctrl+alt+t")
    wait_until(lambda: session.setting("clickThroughAll") == "true", "Ctrl+Alt+T to turn click-through on")
    window = Helper(session, "selection-window", "unused")
    window.wait_for("ready")
    key(session, "ctrl+alt+c")
    wait_until(lambda: "kept text" in texts(session), "Ctrl+Alt+C to make a note of the clipboard")
    check(len(session.notes()) == before + 1, "Ctrl+Alt+N made no note of its own")
    check(process.poll() is None, "the application keeps running")


def active_window(session):
    return run(["xdotool", "getactivewindow"], session.env).stdout.strip()


def safe_mode_question_turns_syncing_on_and_gives_back_the_keyboard(session):
    session.start_window_manager()
    window = Helper(session, "selection-window", "typing here")
    window.wait_for("ready")
    focus_window(session, "selection window")
    typing_here = active_window(session)
    # Two launches before this one ended within their first 30 s.
    process, log = launch(session, unfinishedLaunches=2)
    question = wait_until(session.modal_windows, "the safe-mode question")[0]
    wait_until(lambda: active_window(session) == question, "the question to have the keyboard")
    check("Sync status" not in read(log), "no sync runs while the question is open")
    # The second button, as a keyboard user reaches it.
    run(["xdotool", "key", "--clearmodifiers", "Tab", "space"], session.env)
    wait_until(lambda: not session.modal_windows(), "the question to close")
    wait_until(lambda: "Syncing turned on from the safe-mode question" in read(log), "the answer in the log")
    wait_until(lambda: "Sync status" in read(log), "the cloud sync to start")
    wait_until(lambda: active_window(session) == typing_here, "the keyboard back in the window it came from")
    check(process.poll() is None, "the application keeps running")


CASES = (
    hotkeys_create_notes_and_hide_them,
    capture_copies_the_selection_and_restores_the_clipboard,
    capture_without_a_selection_changes_nothing,
    capture_of_a_large_clipboard_is_refused_before_it_is_fetched,
    dbus_entry_makes_notes_of_text_only,
    texts_answered_before_a_quit_are_all_kept,
    hotkey_held_by_another_program_is_reported,
    safe_mode_question_turns_syncing_on_and_gives_back_the_keyboard,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
