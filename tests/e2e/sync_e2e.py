#!/usr/bin/env python3
"""End-to-end cases of cloud sync: two copies of the application (two home folders, two
session buses, each with its own unlocked keyring) sharing one WebDAV server (lighttpd on
127.0.0.1, stopped by process id).

Usage: sync_e2e.py <path to lumivane> <case>
"""

import os
import signal
import socket
import subprocess
import sys

from e2e_session import WELCOME_ID, Session, check, main, read, run, wait_until

USER = "alice"
PASSWORD = "pass phrase 42"


class WebDavServer:
    def __init__(self, root):
        self.root = os.path.join(root, "webdav")
        self.www = os.path.join(self.root, "www")
        os.makedirs(os.path.join(self.www, "dav"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        with open(os.path.join(self.root, "users"), "w") as f:
            f.write("%s:%s\n" % (USER, PASSWORD))
        with open(os.path.join(self.root, "lighttpd.conf"), "w") as f:
            f.write("""server.document-root = "{r}/www"
server.bind = "127.0.0.1"
server.port = {p}
server.modules = ("mod_auth", "mod_authn_file", "mod_webdav")
server.stat-cache-engine = "disable"
server.upload-dirs = ("{r}")
server.errorlog = "{r}/error.log"
mimetype.assign = (".json" => "application/json", "" => "application/octet-stream")
webdav.activate = "enable"
webdav.is-readonly = "disable"
webdav.sqlite-db-name = "{r}/webdav.db"
auth.backend = "plain"
auth.backend.plain.userfile = "{r}/users"
auth.require = ("/" => ("method" => "basic", "realm" => "Lumivane", "require" => "valid-user"))
""".format(r=self.root, p=self.port))
        self.process = None

    @property
    def address(self):
        return "http://127.0.0.1:%d/dav/" % self.port

    @property
    def zone(self):
        return os.path.join(self.www, "dav", "Lumivane", "Notes")

    def records(self):
        try:
            return sorted(name for name in os.listdir(self.zone) if name.endswith(".json"))
        except FileNotFoundError:
            return []

    def start(self):
        self.process = subprocess.Popen(["/usr/sbin/lighttpd", "-D", "-f", os.path.join(self.root, "lighttpd.conf")])

        def accepts():
            with socket.socket() as probe:
                return probe.connect_ex(("127.0.0.1", self.port)) == 0
        wait_until(accepts, "the WebDAV server")

    def stop(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=60)


def own_bus(session):
    """Gives a second session a session bus of its own, so two copies of the application
    can run side by side."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, text=True, env=session.env)
    session.env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
    return daemon


def unlock_keyring(session):
    """An unlocked keyring on the session's bus; it ends with the bus."""
    started = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"keyring password",
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=session.env, timeout=60)
    check(started.returncode == 0, "the keyring did not start")


def sign_in(session, server, password=PASSWORD):
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "a") as f:
        f.write("[General]\ncloudServerAddress=%s\ncloudUserName=%s\n" % (server.address, USER))
    identifier = "%s@%s" % (USER, server.address)
    stored = subprocess.run(["secret-tool", "store", "--label=Lumivane", "user", identifier,
                             "server", "com.lumivane.app", "type", "plaintext"],
                            input=password, text=True, env=session.env, capture_output=True)
    check(stored.returncode == 0, "storing the password failed: " + stored.stderr)


def sql(session, statement):
    result = run(["sqlite3", session.store, statement], session.env)
    check(result.returncode == 0, "sqlite3 failed: " + result.stderr)


def write_offline(session, note_id, old, new, seconds_later):
    """What a user's edit leaves in the store: new text, a later change time."""
    sql(session, "UPDATE Note SET documentData = CAST(replace(CAST(documentData AS TEXT), '%s', '%s') AS BLOB), "
                 "plainText = replace(plainText, '%s', '%s'), modifiedAt = modifiedAt + %d WHERE id = '%s'"
        % (old, new, old, new, seconds_later, note_id))


def run_once(session, until, what):
    """Starts the application, waits for `until`, and quits it the normal way."""
    process, log = session.launch_and_wait()
    wait_until(until, what)
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
    return log


def uploaded(session):
    return session.notes("cloudUploadedModifiedAt IS NOT NULL AND abs(cloudUploadedModifiedAt - modifiedAt) < 0.002")


def all_uploaded(session):
    rows = uploaded(session)
    return rows and all(row == "1" for row in rows)


def setup(session):
    server = WebDavServer(session.root)
    server.start()
    session.cleanup = [server.stop]
    unlock_keyring(session)
    other = Session(session.binary)
    session.other = other
    session.cleanup.append(other.close)
    bus = own_bus(other)
    session.cleanup.append(bus.kill)
    unlock_keyring(other)
    sign_in(session, server)
    sign_in(other, server)
    return server, other


def teardown(session):
    for index, _ in enumerate(getattr(session, "other", Session("")).processes):
        print("--- log of the other computer's launch %d ---\n%s"
              % (index, read(os.path.join(session.other.root, "lumivane-%d.log" % index))), file=sys.stderr)
    for step in reversed(getattr(session, "cleanup", [])):
        step()


def no_password_in_files(session):
    for folder in (session.env["XDG_CONFIG_HOME"], session.data_dir, session.root):
        for base, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(base, name)
                if "webdav" in path or "keyrings" in path:
                    continue
                with open(path, "rb") as f:
                    check(PASSWORD.encode() not in f.read(), "the password is in " + path)


# Cases ------------------------------------------------------------------------------------

def two_computers_share_notes(session):
    server, other = setup(session)
    try:
        a, b = session, other
        run_once(a, lambda: server.records() == [WELCOME_ID + ".json"] and all_uploaded(a), "A's first upload")

        # Later than B's own welcome note, which B makes when it first starts.
        write_offline(a, WELCOME_ID, "Welcome to Lumivane", "Written on A", 100000)
        run_once(a, lambda: all_uploaded(a), "A's edit to go up")
        run_once(b, lambda: b.notes("plainText LIKE 'Written on A%'") == ["1"], "A's note on B")

        # Both edit the same note before either syncs: the later edit wins on both, the other
        # text is kept in Recently Deleted, nothing is lost.
        write_offline(a, WELCOME_ID, "Written on A", "Edited on A", 100)
        write_offline(b, WELCOME_ID, "Written on A", "Edited on B", 200)
        run_once(a, lambda: all_uploaded(a), "A's edit to go up")
        copy_of_a = "plainText LIKE 'Edited on A%%' AND deletedAt IS NOT NULL AND conflictOfNoteID = '%s'" % WELCOME_ID
        run_once(b, lambda: b.notes(copy_of_a) == ["1"] and all_uploaded(b), "B to merge and send")
        run_once(a, lambda: a.notes("plainText LIKE 'Edited on B%'") == ["1"] and a.notes(copy_of_a) == ["1"]
                 and all_uploaded(a), "A to fetch the merge")
        for computer in (a, b):
            live = computer.notes("plainText LIKE 'Edited on B%' AND deletedAt IS NULL")
            copy = computer.notes(copy_of_a)
            check(live == ["1"] and copy == ["1"], "one note and its conflict copy, got %r / %r" % (live, copy))

        # A delete on A moves the note to Recently Deleted on B.
        sql(a, "UPDATE Note SET deletedAt = modifiedAt + 300, modifiedAt = modifiedAt + 300 WHERE id = '%s'"
            % WELCOME_ID)
        run_once(a, lambda: all_uploaded(a), "A's delete to go up")
        run_once(b, lambda: b.notes("deletedAt IS NULL") == [], "the delete on B")
        no_password_in_files(a)
        no_password_in_files(b)
    finally:
        teardown(session)


def server_faults_lose_nothing(session):
    server, other = setup(session)
    try:
        a = session
        run_once(a, lambda: all_uploaded(a), "A's first upload")
        before = a.notes()

        # Files that are no notes sit beside ours: skipped, and the rest still syncs.
        with open(os.path.join(server.zone, "11111111-2222-3333-4444-555555555555.json"), "w") as f:
            f.write("{ garbage")
        with open(os.path.join(server.zone, "66666666-2222-3333-4444-555555555555.json"), "wb") as f:
            f.truncate(50 * 1024 * 1024)
        write_offline(a, WELCOME_ID, "Welcome to Lumivane", "Still mine", 100)
        run_once(a, lambda: all_uploaded(a), "the edit to go up beside unreadable files")
        check(len(a.notes()) == len(before), "no note came from the unreadable files: %r" % a.notes("id, plainText, deletedAt"))

        # The server is away: the note stays as it is; once the server is back it syncs.
        server.stop()
        write_offline(a, WELCOME_ID, "Still mine", "Written while away", 100)
        process, log = a.launch_and_wait()
        check(a.notes("plainText LIKE 'Written while away%'") == ["1"], "the note is kept while the server is away")
        server.start()
        wait_until(lambda: all_uploaded(a), "the upload once the server is back", timeout=180)
        check(a.stop(process) == 0, "SIGTERM ends with exit code 0")

        # A wrong password: nothing local changes.
        other_home = other
        sign_in(other_home, server, password="wrong")
        run_once(other_home, lambda: len(other_home.notes()) == 1, "B with a wrong password")
        check(other_home.notes("cloudSystemFields IS NULL") == ["1"], "B got nothing with a wrong password")
        check(len(before) == 1, "A still holds its one note")
        no_password_in_files(a)
    finally:
        teardown(session)


if __name__ == "__main__":
    sys.exit(main([two_computers_share_notes, server_faults_lose_nothing]))
