#!/usr/bin/env python3
"""End-to-end cases of the note editor: a note's editor in a window of its own (editor_probe,
beside the application binary) driven with real X11 input from xdotool, and read back from
what the probe reports.

Usage: editor_e2e.py <path to lumivane> <case>
"""

import json
import os
import subprocess
import sys

from e2e_session import ClipboardOwner, Failure, check, main, read, run, wait_until


class EditorProbe:
    """One editor_probe process and the lines it reports."""

    def __init__(self, session):
        self.session = session
        self.log = os.path.join(session.root, "lumivane-%d.log" % len(session.processes))
        binary = os.path.join(os.path.dirname(session.binary), "editor_probe")
        with open(self.log, "w") as out:
            self.process = subprocess.Popen([binary], env=session.env, stdout=out, stderr=subprocess.STDOUT)
        session.processes.append(self.process)
        self.window = self.wait_for(lambda line: line.startswith("shown ")).split()[1]

    def lines(self):
        return read(self.log).splitlines()

    def wait_for(self, matches, what="the probe to report"):
        def found():
            check(self.process.poll() is None, "the probe ended:\n" + read(self.log))
            hits = [line for line in self.lines() if matches(line)]
            return hits[-1] if hits else None
        return wait_until(found, what)

    def wait_for_document(self, matches, what):
        def document():
            for line in reversed(self.lines()):
                if line.startswith("document "):
                    try:
                        blocks = json.loads(line[len("document "):])["b"]
                    except ValueError:
                        return None  # a long line read while the probe is still writing it
                    return blocks if matches(blocks) else None
            return None
        return wait_until(document, what)

    def type(self, text):
        run(["xdotool", "windowfocus", "--sync", self.window], self.session.env)
        result = run(["xdotool", "type", "--delay", "60", "--", text], self.session.env)
        check(result.returncode == 0, "xdotool type failed: " + result.stderr)

    def key(self, *keys):
        run(["xdotool", "windowfocus", "--sync", self.window], self.session.env)
        result = run(["xdotool", "key", "--delay", "60", "--"] + list(keys), self.session.env)
        check(result.returncode == 0, "xdotool key failed: " + result.stderr)


def text_of(block):
    return "".join(run.get("t", "") for run in block.get("r", []))


def checklist_item_typed_and_ticked_with_real_input(session):
    probe = EditorProbe(session)
    probe.type("- [ ] milk")
    blocks = probe.wait_for_document(
        lambda b: b and b[0].get("k") == "checklist" and text_of(b[0]) == "milk", "a checklist item")
    check(not blocks[0].get("c", False), "a new item is not done: %r" % blocks[0])
    x, y = probe.wait_for(lambda line: line.startswith("checkbox "), "the checkbox").split()[1:3]
    run(["xdotool", "mousemove", "--sync", x, y, "click", "1"], session.env)
    blocks = probe.wait_for_document(lambda b: b and b[0].get("c") is True, "the item to be ticked")
    check(text_of(blocks[0]) == "milk", "the click changes no text: %r" % blocks[0])


def spelling_and_links_in_a_real_run(session):
    probe = EditorProbe(session)
    probe.type("Teh notes at https://example.org and me@example.org ok")
    blocks = probe.wait_for_document(lambda b: b and text_of(b[0]).endswith(" ok"), "the typed line")
    links = [(run["t"], run.get("l")) for run in blocks[0]["r"] if run.get("l")]
    check(links == [("https://example.org", "https://example.org"), ("me@example.org", "mailto:me@example.org")],
          "the addresses became links: %r" % blocks[0]["r"])
    probe.wait_for(lambda line: line == "misspelled Teh", "the misspelt word to be marked")


def formatting_keys_and_copy_to_another_process(session):
    source = EditorProbe(session)
    source.type("**bold** x")
    source.wait_for_document(
        lambda b: b and [(r["t"], r.get("s", 0)) for r in b[0].get("r", [])] == [("bold", 1), (" x", 0)],
        "the stars to make the word bold")
    source.key("ctrl+shift+8")
    source.wait_for_document(lambda b: b and b[0].get("k") == "bullet", "Ctrl+Shift+8 to make a bullet")
    source.key("ctrl+a", "ctrl+c")
    # The copy stays with the first editor's process, which serves it to the second one.
    target = EditorProbe(session)
    target.key("ctrl+shift+v")
    blocks = target.wait_for_document(
        lambda b: b and b[0].get("k") == "bullet" and text_of(b[0]) == "bold x", "the pasted bullet")
    check(blocks[0]["r"][0] == {"t": "bold", "s": 1}, "the paste kept the bold word: %r" % blocks[0]["r"])


def large_clipboard_is_refused_before_it_is_fetched(session):
    probe = EditorProbe(session)
    refusals = lambda: len([line for line in probe.lines() if line.startswith("refused ")])
    # 50 MB announced as such: refused before a byte of it is sent.
    owner = ClipboardOwner(session, "UTF8_STRING", 50_000_000)
    probe.key("ctrl+v")
    probe.wait_for(lambda line: line == "refused The text is too long to paste.", "the refusal at the caret")
    check(owner.sent() == 0, "nothing was fetched: %d bytes were" % owner.sent())
    # Announced as small: the reading stops a piece past what a paste takes.
    owner = ClipboardOwner(session, "UTF8_STRING", 50_000_000, announced=1000)
    probe.key("ctrl+v")
    wait_until(lambda: refusals() == 2, "the second refusal")
    check(owner.sent() < 4_000_000, "the reading stopped early: %d bytes were fetched" % owner.sent())
    # Formatted text too large with no plain text beside it says so too.
    ClipboardOwner(session, "text/html", 50_000_000)
    probe.key("ctrl+shift+v")
    probe.wait_for(lambda line: line == "refused The formatted text is too large to paste.", "the HTML refusal")
    # Within the bound, served in pieces: pasted whole.
    owner = ClipboardOwner(session, "UTF8_STRING", 1_000_000)
    probe.key("ctrl+v")
    blocks = probe.wait_for_document(lambda b: len(b) >= 12_000, "the pasted lines")
    check(sum(len(text_of(b)) for b in blocks) + len(blocks) - 1 == 1_000_000,
          "every character came: %d blocks" % len(blocks))
    check(owner.sent() == 1_000_000 and refusals() == 3, "one whole transfer, no refusal")


def large_primary_selection_is_refused_before_it_is_fetched(session):
    probe = EditorProbe(session)
    middle_click = lambda: run(["xdotool", "mousemove", "--window", probe.window, "--sync", "40", "40",
                                "click", "2"], session.env)
    # 50 MB announced as such: refused before a byte of it is sent.
    owner = ClipboardOwner(session, "UTF8_STRING", 50_000_000, selection="PRIMARY")
    middle_click()
    probe.wait_for(lambda line: line == "refused The text is too long to paste.", "the refusal at the click")
    check(owner.sent() == 0, "nothing was fetched: %d bytes were" % owner.sent())
    # Within the bound: pasted whole, as Ctrl+V pastes it.
    owner = ClipboardOwner(session, "UTF8_STRING", 1_000_000, selection="PRIMARY")
    middle_click()
    blocks = probe.wait_for_document(lambda b: len(b) >= 12_000, "the pasted lines")
    check(sum(len(text_of(b)) for b in blocks) + len(blocks) - 1 == 1_000_000,
          "every character came: %d blocks" % len(blocks))
    check(owner.sent() == 1_000_000, "one whole transfer")


def large_drop_is_refused_before_it_is_fetched(session):
    probe = EditorProbe(session)
    # 50 MB announced as such: refused before a byte of it is sent, and the drop ends.
    owner = ClipboardOwner(session, "UTF8_STRING", 50_000_000, drop_on=probe.window)
    probe.wait_for(lambda line: line == "refused The text is too long to paste.", "the refusal at the drop")
    wait_until(lambda: "finished" in read(owner.log).split(), "the drop to end")
    check(owner.sent() == 0, "nothing was fetched: %d bytes were" % owner.sent())
    # Within the bound: dropped whole, as Ctrl+V pastes it.
    owner = ClipboardOwner(session, "UTF8_STRING", 1_000_000, drop_on=probe.window)
    blocks = probe.wait_for_document(lambda b: len(b) >= 12_000, "the dropped lines")
    check(sum(len(text_of(b)) for b in blocks) + len(blocks) - 1 == 1_000_000,
          "every character came: %d blocks" % len(blocks))
    check(owner.sent() == 1_000_000, "one whole transfer")


CASES = [checklist_item_typed_and_ticked_with_real_input, spelling_and_links_in_a_real_run,
         formatting_keys_and_copy_to_another_process, large_clipboard_is_refused_before_it_is_fetched,
         large_primary_selection_is_refused_before_it_is_fetched, large_drop_is_refused_before_it_is_fetched]

if __name__ == "__main__":
    sys.exit(main(CASES))
