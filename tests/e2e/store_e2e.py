#!/usr/bin/env python3
"""End-to-end cases of the note store's files: what a crash, an outside tool or a full disk
leaves beside Notes.store, and what the application makes of it.

Usage: store_e2e.py <path to lumivane> <case>
"""

import glob
import hashlib
import os
import signal
import sqlite3
import subprocess
import sys

from app_e2e import expect_open_failure_alert
from e2e_session import WELCOME_ID, check, main, read, wait_until

COMPANIONS = ("-wal", "-shm")
SKIP = 77  # ctest's SKIP_RETURN_CODE for this script


def digests(session):
    """sha256 of the store and of every file beside it whose name starts with the store's."""
    result = {}
    for path in glob.glob(glob.escape(session.store) + "*"):
        with open(path, "rb") as f:
            result[os.path.basename(path)] = hashlib.sha256(f.read()).hexdigest()
    return result


def integrity(session):
    db = sqlite3.connect("file:%s?mode=ro" % session.store, uri=True)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()


def crash_with_log(session):
    """Launches the application and kills it, so that its write-ahead log stays behind."""
    process, _ = session.launch_and_wait()
    session.stop(process, signal.SIGKILL)
    for suffix in COMPANIONS:
        check(os.path.exists(session.store + suffix), "a killed launch leaves " + suffix)


def write_and_die(path, statements):
    """Runs SQL in a process that dies without closing the store, as a crash would."""
    script = ("import os, signal, sqlite3, sys\n"
              "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
              "db.execute('PRAGMA journal_mode = WAL')\n"
              "for statement in sys.argv[2:]:\n"
              "    db.execute(statement)\n"
              "os.kill(os.getpid(), signal.SIGKILL)\n")
    subprocess.run([sys.executable, "-c", script, path] + list(statements))


# Cases ------------------------------------------------------------------------------------

def stale_log_of_a_deleted_store_is_moved_aside(session):
    crash_with_log(session)
    kept = digests(session)
    os.remove(session.store)

    process, log = session.launch_and_wait()
    lines = [line for line in read(log).splitlines() if "Moved aside files left beside" in line]
    check(len(lines) == 1, "one log line names what was moved aside:\n" + read(log))
    for suffix in COMPANIONS:
        moved = glob.glob(glob.escape(session.store + suffix) + ".stale-*")
        check(len(moved) == 1, "the old %s is kept under a new name, got %r" % (suffix, moved))
        check(os.path.basename(moved[0]) in lines[0], "the log line names " + moved[0])
        with open(moved[0], "rb") as f:
            check(hashlib.sha256(f.read()).hexdigest() == kept["Notes.store" + suffix],
                  "the old %s is kept byte for byte" % suffix)
    check(session.notes() == [WELCOME_ID], "the new store holds the welcome note once")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
    check(integrity(session) == "ok", "the new store is sound")

    process, _ = session.launch_and_wait()
    check(session.stop(process) == 0, "the next launch opens the store too")


def refused_store_keeps_its_companions(session):
    process, _ = session.launch_and_wait()
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
    # Enough notes for many pages, all in the store file; then one change left in its log.
    db = sqlite3.connect(session.store, isolation_level=None)
    for _ in range(40):
        db.execute("INSERT INTO Note SELECT * FROM Note LIMIT 1")
        db.execute("UPDATE Note SET id = upper(hex(randomblob(16))), plainText = ? WHERE rowid = last_insert_rowid()",
                   ("x" * 3000,))
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    write_and_die(session.store, ["UPDATE Note SET isPinned = 1 WHERE rowid = 1"])
    # Damage a page that the log does not hold: the last one.
    with open(session.store, "r+b") as f:
        f.seek(-4096, os.SEEK_END)
        f.write(b"\x5a" * 4096)
    before = digests(session)
    check(all(("Notes.store" + suffix) in before for suffix in COMPANIONS), "the log is beside the store")
    # As on a first launch, so that the refusal can be told from a launch counter left alone.
    os.remove(session.settings_file)

    process, log = session.launch()
    expect_open_failure_alert(session, process, log)
    check(digests(session) == before, "the store and its companions stay byte for byte as found")


def leftovers_of_a_killed_creation_are_removed(session):
    os.makedirs(session.data_dir)
    ours = ["Notes.store.Ab3xYz.new", "Notes.store.Ab3xYz.new-journal", "Notes.store.q1W2e3.probe"]
    others = ["Notes.store.backup", "Notes.store.Ab3xYz.new.txt", "Other.store.Ab3xYz.new"]
    for name in ours + others:
        with open(os.path.join(session.data_dir, name), "wb") as f:
            f.write(b"left over")

    process, log = session.launch_and_wait()
    for name in ours:
        check(not os.path.exists(os.path.join(session.data_dir, name)), name + " is removed")
    for name in others:
        check(os.path.exists(os.path.join(session.data_dir, name)), name + " is not ours and stays")
    check("Removed what an interrupted start left" in read(log), "the removal is logged:\n" + read(log))
    check(session.notes() == [WELCOME_ID], "the store is made as usual")
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")


def full_disk_is_named_as_the_cause(session):
    # The data folder is a small file system of its own, already full, in a mount namespace
    # of the application's own.
    os.makedirs(session.data_dir)
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespace.insert(1, "--map-root-user")
    if subprocess.run(namespace + ["true"], capture_output=True).returncode != 0:
        print("SKIPPED: no private mount namespace here")
        sys.exit(SKIP)
    fill = ('mount -t tmpfs -o size=64k tmpfs "$1" || exit 97; '
            'dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; shift; exec "$@"')
    log = os.path.join(session.root, "lumivane-0.log")
    with open(log, "w") as out:
        process = subprocess.Popen(namespace + ["sh", "-c", fill, "sh", session.data_dir, session.binary],
                                   env=session.env, stdout=out, stderr=subprocess.STDOUT)
    session.processes.append(process)
    expect_open_failure_alert(session, process, log)
    check("There is not enough free space on the disk for the note store." in read(log),
          "the full disk is named as the cause:\n" + read(log))
    check("no transaction is active" not in read(log), "no stand-in for the cause")


CASES = (
    stale_log_of_a_deleted_store_is_moved_aside,
    refused_store_keeps_its_companions,
    leftovers_of_a_killed_creation_are_removed,
    full_disk_is_named_as_the_cause,
)


if __name__ == "__main__":
    sys.exit(main(CASES))
