#!/usr/bin/env python3
"""Runs a command on a virtual X display of its own and returns its exit status.

Usage: virtual_display.py [Xvfb arguments] -- <command> [arguments]

The server picks a free display number itself (-displayfd): commands started at the same
moment never race for one number, as two picking the first free one by its lock file can.
"""

import os
import select
import subprocess
import sys

START_WAIT = 60.0  # generous: a busy machine starts a server slowly


def main():
    if "--" not in sys.argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = sys.argv.index("--")
    server_args, command = sys.argv[1:split], sys.argv[split + 1:]
    readable, writable = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writable), "-nolisten", "tcp"] + server_args,
                              pass_fds=(writable,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writable)
    number = b""
    with os.fdopen(readable, "rb") as announced:
        if select.select([announced], [], [], START_WAIT)[0]:
            number = announced.readline().strip()
    try:
        if not number.isdigit() or server.poll() is not None:
            print("Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=":" + number.decode())
        env.pop("XAUTHORITY", None)
        return subprocess.call(command, env=env)
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
