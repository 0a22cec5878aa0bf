#!/usr/bin/env python3
"""End-to-end cases of the move of an AppImage into ~/Applications.

Usage: updates_e2e.py <path to lumivane> <case>
"""

import os
import shutil
import signal
import sys

from e2e_session import WAIT, WELCOME_ID, Failure, check, main, press_return_in, read, wait_until


def processes_running(path):
    """Ids of the processes whose executable is the file at `path`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % entry) == path:
                found.append(int(entry))
        except OSError:
            pass
    return found


def move_appimage_into_applications(session):
    home = session.env["HOME"]
    downloads = os.path.join(home, "Ann's \"new\" downloads")
    os.makedirs(downloads)
    appimage = os.path.join(downloads, "Lumivane 'x86_64'.AppImage")
    shutil.copy2(session.binary, appimage)
    applications = os.path.join(home, "Applications")
    os.makedirs(applications)
    destination = os.path.join(applications, os.path.basename(appimage))
    with open(destination, "w") as f:
        f.write("older copy")

    session.binary = appimage
    session.env["APPIMAGE"] = appimage
    # The window class otherwise follows the file name; an AppImage's inner binary keeps it.
    session.env["RESOURCE_NAME"] = "lumivane"
    process, log = session.launch()
    alert = wait_until(session.modal_windows, "the offer to move")[0]
    press_return_in(session, alert)
    try:
        code = process.wait(timeout=WAIT)
    except Exception:
        raise Failure("the launch did not end after the move")
    check(code == 0, "the moved launch ends with exit code 0, got %d:\n%s" % (code, read(log)))
    check("Launch finished in" not in read(log), "the launch stops after the move")

    with open(appimage, "rb") as source, open(destination, "rb") as copy:
        check(source.read() == copy.read(), "the copy in ~/Applications is the AppImage")
    trashed = os.path.join(session.env["XDG_DATA_HOME"], "Trash", "files", os.path.basename(appimage))
    check(read(trashed) == "older copy", "the older copy went to the trash")

    # The copy starts once this process has gone, from ~/Applications, and asks nothing.
    relaunched = wait_until(lambda: processes_running(destination), "the relaunched copy")
    wait_until(lambda: os.path.exists(session.store) and session.notes() == [WELCOME_ID],
               "the relaunched copy to open the store")
    check(not session.modal_windows(), "the relaunched copy makes no offer")
    for pid in relaunched:
        os.kill(pid, signal.SIGTERM)
    wait_until(lambda: not processes_running(destination), "the relaunched copy to quit")


CASES = (
    move_appimage_into_applications,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
