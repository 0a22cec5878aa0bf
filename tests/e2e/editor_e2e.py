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

from e2e_session import Failure, check, main, read, run, wait_until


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
                    blocks = json.loads(line[len("document "):])["b"]
                    return blocks if matches(blocks) else None
            return None
        return wait_until(document, what)

    def type(self, text):
        run(["xdotool", "windowfocus", "--sync", self.window], self.session.env)
        result = run(["xdotool", "type", "--delay", "60", "--", text], self.session.env)
        check(result.returncode == 0, "xdotool type failed: " + result.stderr)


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


CASES = [checklist_item_typed_and_ticked_with_real_input, spelling_and_links_in_a_real_run]

if __name__ == "__main__":
    sys.exit(main(CASES))
