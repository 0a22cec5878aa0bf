#!/usr/bin/env python3
"""End-to-end cases of cloud sync: two copies of the application (two home folders, two
session buses, each with its own unlocked keyring) sharing one WebDAV server (lighttpd on
127.0.0.1, stopped by process id). The applications reach the server through a small front
door that can fail on purpose (507, or the server stopping in the middle of a sync).

Each copy is started, left to sync and quit; edits "made offline" are written into its store
while it is not running, as an edit leaves them (new text, a later change time). What the
user sees is read from the status lines the application logs.

Usage: sync_e2e.py <path to lumivane> <case>
"""

import http.client
import http.server
import os
import signal
import socket
import subprocess
import sys
import threading

from e2e_session import WELCOME_ID, Session, check, main, read, run, run_sql, wait_until

USER = "alice"
PASSWORD = "pass phrase 42"
RESUME = 180  # a failed sync is tried again after 30 s; the sanitizer build is slow
NETWORK_LOST = "Sync status: Sync problem: The network connection was lost."
NOW = "((julianday('now') - 2440587.5) * 86400.0)"  # seconds since 1970, in SQL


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


# Headers that belong to one connection, not to the request.
HOP_BY_HOP = {"connection", "keep-alive", "transfer-encoding", "content-length", "proxy-connection"}


class FrontDoor:
    """Passes every request on to the WebDAV server, unless told to fail: with `full` set it
    answers each PUT with 507 Insufficient Storage; with `fail_next_put` set it answers the next
    PUT with 500 Internal Server Error; with `stop_at_put` set it stops the server as the next
    PUT arrives. Requests the stopped server cannot take end their connection
    without an answer, as the server's own would."""

    def __init__(self, server):
        self.server = server
        self.full = False
        self.fail_next_put = False
        self.stop_at_put = False
        self.answered = []
        door = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def __getattr__(self, name):
                if name.startswith("do_"):
                    return self.relay
                raise AttributeError(name)

            def relay(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if self.command == "PUT" and door.full:
                    return self.answer(507, "Insufficient Storage", [], b"")
                if self.command == "PUT" and door.fail_next_put:
                    door.fail_next_put = False
                    return self.answer(500, "Internal Server Error", [], b"")
                if self.command == "PUT" and door.stop_at_put:
                    door.stop_at_put = False
                    door.server.stop()
                try:
                    upstream = http.client.HTTPConnection("127.0.0.1", door.server.port, timeout=60)
                    headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
                    upstream.request(self.command, self.path, body=body, headers=headers)
                    response = upstream.getresponse()
                    data = response.read()
                    upstream.close()
                except OSError:
                    self.close_connection = True
                    return
                self.answer(response.status, response.reason,
                            [(k, v) for k, v in response.getheaders() if k.lower() not in HOP_BY_HOP], data)

            def answer(self, status, reason, headers, data):
                door.answered.append((self.command, status))
                try:
                    self.send_response_only(status, reason)
                    for key, value in headers:
                        self.send_header(key, value)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                except OSError:  # the application gave up on an answer too large to be a note
                    self.close_connection = True

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.daemon_threads = True
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    @property
    def address(self):
        return "http://127.0.0.1:%d/dav/" % self.http.server_address[1]

    def close(self):
        self.http.shutdown()
        self.http.server_close()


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


def sign_in(session, address, password=PASSWORD):
    """What the Sync pane keeps after a successful test: the address and user name in the
    settings, the password in the keyring."""
    os.makedirs(os.path.dirname(session.settings_file), exist_ok=True)
    with open(session.settings_file, "a") as f:
        f.write("[General]\ncloudServerAddress=%s\ncloudUserName=%s\n" % (address, USER))
    identifier = "%s@%s" % (USER, address)
    stored = subprocess.run(["secret-tool", "store", "--label=Lumivane", "user", identifier,
                             "server", "com.lumivane.app", "type", "plaintext"],
                            input=password, text=True, env=session.env, capture_output=True)
    check(stored.returncode == 0, "storing the password failed: " + stored.stderr)


def sql(session, statement):
    result = run_sql(session.store, statement, session.env)
    check(result.returncode == 0, "sqlite3 failed: " + result.stderr)


def count(session, where="1"):
    result = run_sql(session.store, "SELECT count(*) FROM Note WHERE " + where, session.env, "-readonly")
    check(result.returncode == 0, "sqlite3 failed: " + result.stderr)
    return int(result.stdout.strip())


def write_offline(session, note_id, old, new, seconds_later):
    """What a user's edit leaves in the store: new text, a later change time."""
    sql(session, "UPDATE Note SET documentData = CAST(replace(CAST(documentData AS TEXT), '%s', '%s') AS BLOB), "
                 "plainText = replace(plainText, '%s', '%s'), modifiedAt = modifiedAt + %d WHERE id = '%s'"
        % (old, new, old, new, seconds_later, note_id))


def all_uploaded(session):
    return count(session) > 0 and count(session, "cloudUploadedModifiedAt IS NULL "
                                                 "OR abs(cloudUploadedModifiedAt - modifiedAt) >= 0.002") == 0


def welcome(text):
    return "id = '%s' AND plainText LIKE '%s%%'" % (WELCOME_ID, text)


def run_once(session, until, what, timeout=60):
    """Starts the application, waits for `until`, and quits it the normal way; returns its log."""
    process, log = session.launch_and_wait()
    wait_until(until, what, timeout)
    check(session.stop(process) == 0, "SIGTERM ends with exit code 0")
    return read(log)


def setup(session, front=False, other_password=PASSWORD):
    """The server, this session signed in (through the front door when asked) and a second
    computer signed in beside it."""
    server = WebDavServer(session.root)
    server.start()
    session.cleanup = [server.stop]
    address = "http://127.0.0.1:%d/dav/" % server.port
    door = None
    if front:
        door = FrontDoor(server)
        session.cleanup.append(door.close)
        address = door.address
    unlock_keyring(session)
    other = Session(session.binary)
    session.other = other
    session.cleanup.append(other.close)
    bus = own_bus(other)
    session.cleanup.append(bus.kill)
    unlock_keyring(other)
    sign_in(session, address)
    sign_in(other, address, other_password)
    return server, door, other


def teardown(session):
    other = getattr(session, "other", None)
    for index, _ in enumerate(other.processes if other else []):
        print("--- log of the other computer's launch %d ---\n%s"
              % (index, read(os.path.join(other.root, "lumivane-%d.log" % index))), file=sys.stderr)
    for step in reversed(getattr(session, "cleanup", [])):
        step()


def no_password_in_files(session):
    for folder in (session.env["HOME"], session.data_dir):
        for base, _, files in os.walk(folder):
            for name in files:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    check(PASSWORD.encode() not in f.read(), "the password is in " + path)


# Cases ------------------------------------------------------------------------------------

def two_computers_share_notes(session):
    server, _, other = setup(session)
    try:
        a, b = session, other
        run_once(a, lambda: server.records() == [WELCOME_ID + ".json"] and all_uploaded(a), "A's first upload")
        # B's own welcome note is the same note with the same text: it merges without a copy.
        run_once(b, lambda: all_uploaded(b), "B's first sync")
        check(count(b) == 1, "B holds one welcome note, not %d notes" % count(b))

        # A note written on A appears on B.
        write_offline(a, WELCOME_ID, "Welcome to Lumivane", "Written on A", 100)
        run_once(a, lambda: all_uploaded(a), "A's edit to go up")
        process, log = b.launch_and_wait()
        wait_until(lambda: count(b, welcome("Written on A")) == 1, "A's note on B")
        wait_until(lambda: "Sync status: Synced" in read(log), "B's status to read synced")
        check(b.stop(process) == 0, "SIGTERM ends with exit code 0")
        check(count(b) == 1, "the edit came as the same note")

        # Both edit the same note before either syncs: the later edit (B's) wins on both, A's
        # text is kept in Recently Deleted as a copy, nothing is lost.
        write_offline(a, WELCOME_ID, "Written on A", "Edited on A", 100)
        write_offline(b, WELCOME_ID, "Written on A", "Edited on B", 200)
        run_once(a, lambda: all_uploaded(a), "A's edit to go up")
        copy_of_a = ("plainText LIKE 'Edited on A%%' AND deletedAt IS NOT NULL AND conflictOfNoteID = '%s'"
                     % WELCOME_ID)
        run_once(b, lambda: count(b, copy_of_a) == 1 and all_uploaded(b), "B to merge and send")
        run_once(a, lambda: count(a, welcome("Edited on B")) == 1 and count(a, copy_of_a) == 1 and all_uploaded(a),
                 "A to fetch the merge")
        for computer in (a, b):
            check(count(computer, welcome("Edited on B") + " AND deletedAt IS NULL") == 1
                  and count(computer, copy_of_a) == 1 and count(computer) == 2,
                  "one note and its conflict copy, got %r" % computer.notes("id, plainText, deletedAt"))

        # A delete on A moves the note to Recently Deleted on B. Deleted now: a note deleted
        # more than 30 days ago would be purged at the next start.
        sql(a, "UPDATE Note SET deletedAt = %s, modifiedAt = %s WHERE id = '%s'" % (NOW, NOW, WELCOME_ID))
        run_once(a, lambda: all_uploaded(a), "A's delete to go up")
        run_once(b, lambda: count(b, welcome("Edited on B") + " AND deletedAt IS NOT NULL") == 1,
                 "the note in Recently Deleted on B")
        check(count(b) == 2, "nothing was purged on B")
        no_password_in_files(a)
        no_password_in_files(b)
    finally:
        teardown(session)


def server_faults_lose_nothing(session):
    server, door, other = setup(session, front=True, other_password="wrong")
    try:
        a, b = session, other
        run_once(a, lambda: all_uploaded(a), "A's first upload")

        # Files that are no notes sit beside ours: skipped, and the rest still syncs.
        with open(os.path.join(server.zone, "11111111-2222-3333-4444-555555555555.json"), "w") as f:
            f.write("{ garbage")
        with open(os.path.join(server.zone, "66666666-2222-3333-4444-555555555555.json"), "wb") as f:
            f.truncate(50 * 1024 * 1024)
        write_offline(a, WELCOME_ID, "Welcome to Lumivane", "Still mine", 100)
        log = run_once(a, lambda: all_uploaded(a), "the edit to go up beside unreadable files")
        check(count(a) == 1, "no note came from the unreadable files: %r" % a.notes("id, plainText"))
        check("Sync problem" not in log, "unreadable files are no problem of the user's:\n" + log)

        # The server is full: the edit stays here, the status says why, and it goes up once
        # there is room again.
        door.full = True
        write_offline(a, WELCOME_ID, "Still mine", "Written while full", 100)
        process, log = a.launch_and_wait()
        wait_until(lambda: "Sync status: Sync problem: Your cloud storage is full." in read(log), "the full status")
        check(count(a, welcome("Written while full")) == 1 and not all_uploaded(a), "the edit is kept, not sent")
        door.full = False
        wait_until(lambda: all_uploaded(a), "the upload once there is room", RESUME)
        wait_until(lambda: "Sync status: Synced" in read(log).split("storage is full.")[-1], "the synced status")
        check(a.stop(process) == 0, "SIGTERM ends with exit code 0")
        check(("PUT", 507) in door.answered, "the server was full for a while")

        # One upload answered 500, a hiccup, and nobody presses anything: the edit is kept,
        # the status says why and never reads synced, and the edit goes up by itself at the
        # next try.
        door.fail_next_put = True
        write_offline(a, WELCOME_ID, "Written while full", "Refused once", 100)
        process, log = a.launch_and_wait()
        refused = "Sync status: Sync problem: The server rejected the request."
        wait_until(lambda: refused in read(log), "the status after the refused upload")
        check(not all_uploaded(a), "the refused edit is not taken for sent")
        wait_until(lambda: all_uploaded(a), "the upload at the next try", RESUME)
        wait_until(lambda: "Sync status: Synced" in read(log).split(refused)[-1], "the synced status")
        check(a.stop(process) == 0, "SIGTERM ends with exit code 0")
        check(("PUT", 500) in door.answered, "the server refused one upload")

        # A wrong password on B: nothing local changes, nothing is sent, the status says so.
        process, log = b.launch_and_wait()
        # Refused once, the password is asked again before the problem shows.
        wait_until(lambda: "Sync status: Sync problem: Sign in to the cloud in Settings." in read(log),
                   "B's status with a wrong password", RESUME)
        check(b.stop(process) == 0, "SIGTERM ends with exit code 0")
        check(count(b) == 1 and count(b, "cloudSystemFields IS NULL") == 1, "B got nothing with a wrong password")
        check(count(a, welcome("Refused once")) == 1, "A still holds its note")
        no_password_in_files(a)
    finally:
        teardown(session)


def sync_resumes_when_the_server_is_back(session):
    server, door, _ = setup(session, front=True)
    try:
        a = session
        run_once(a, lambda: all_uploaded(a), "A's first upload")

        # The server is away when the application starts: the note stays as it is, and it
        # syncs once the server is back.
        server.stop()
        write_offline(a, WELCOME_ID, "Welcome to Lumivane", "Written while away", 100)
        process, log = a.launch_and_wait()
        # Shown once the next try finds the server away too.
        wait_until(lambda: NETWORK_LOST in read(log), "the status while the server is away", RESUME)
        check(count(a, welcome("Written while away")) == 1, "the note is kept while the server is away")
        server.start()
        wait_until(lambda: all_uploaded(a), "the upload once the server is back", RESUME)
        check(a.stop(process) == 0, "SIGTERM ends with exit code 0")

        # The server stops in the middle of a sync: after the listing, as the edit goes up.
        door.stop_at_put = True
        write_offline(a, WELCOME_ID, "Written while away", "Written as it stopped", 100)
        process, log = a.launch_and_wait()
        wait_until(lambda: NETWORK_LOST in read(log), "the status once the server stopped", RESUME)
        check(count(a, welcome("Written as it stopped")) == 1 and not all_uploaded(a), "the edit is kept, not sent")
        server.start()
        wait_until(lambda: all_uploaded(a), "the upload once the server is back", RESUME)
        wait_until(lambda: "Sync status: Synced" in read(log).split(NETWORK_LOST)[-1], "the synced status")
        check(a.stop(process) == 0, "SIGTERM ends with exit code 0")
        check(count(a) == 1, "nothing was lost or added")
    finally:
        teardown(session)


if __name__ == "__main__":
    sys.exit(main([two_computers_share_notes, server_faults_lose_nothing, sync_resumes_when_the_server_is_back]))
