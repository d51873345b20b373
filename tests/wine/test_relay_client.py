"""The relay's client under Wine against a server of the test's own: each
frame it reads from the server, at the largest size it takes, one byte past
it, and at the largest size a frame's head can name. Past its limit the
client stops at the frame's head with its one line and exit code; a client
that read on would go on to the exit code the fake server sends next."""
import hashlib
import pathlib
import secrets
import shutil
import socket
import struct
import subprocess
import sys
import threading
import unittest

from relay_env import CANNOT_START, CONNECTION_LOST, RELAY, lines, marked_folder
from wine_env import ROOT, communicate_until_exit, start_wine_session, wine_environment

sys.path.insert(0, str(ROOT / "relay"))
import relay_server  # noqa: E402

LIMIT = relay_server.MAX_CLIENT_FRAME
# The most a frame's head can name: sent as the head alone.
LARGEST = 0xFFFFFFFF
SIZES = (LIMIT, LIMIT + 1, LARGEST)
# The run's exit code, which only a client that took every frame reaches.
RUN_EXIT = 7
SECONDS = 120
NOT_STARTED = "relay: the relay server ended the connection before the run started"
CUT_OFF = "relay: the connection to the relay server ended before the runtime's exit code"
REFUSED = "relay: the relay server refused the run: "

# (what the frame is, where the server sends it, its type): every frame the
# client reads. "answer" answers the token, "start" follows the request, and
# "run" follows the start.
FRAMES = (
    ("the variables' names", "answer", b"N"),
    ("a refusal of the token", "answer", b"F"),
    ("the start", "start", b"S"),
    ("a refusal of the request", "start", b"F"),
    ("standard output", "run", b"O"),
    ("standard error", "run", b"R"),
    ("an exit code", "run", b"X"),
    ("a refusal in the middle of the run", "run", b"F"),
    ("a type the client skips", "run", b"Z"),
)


def frame(kind, payload=b""):
    return kind + struct.pack(">I", len(payload)) + payload


def frame_of_size(kind, size):
    """A frame of KIND whose head names SIZE bytes, and its payload unless
    SIZE is LARGEST; the names' payload is NUL bytes, the others' "f"."""
    filler = b"\0" if kind == b"N" else b"f"
    return kind + struct.pack(">I", size) + (b"" if size == LARGEST else filler * size)


def expected(kind, where, size):
    """(exit code, standard output, standard error's lines) of the client."""
    if size > LIMIT:
        return (CONNECTION_LOST, b"", [CUT_OFF]) if where == "run" else (CANNOT_START, b"", [NOT_STARTED])
    payload = b"f" * size
    return {b"F": (CANNOT_START, b"", [REFUSED + payload.decode()]), b"O": (RUN_EXIT, payload, []),
            b"R": (RUN_EXIT, b"", [payload.decode()])}.get(kind, (RUN_EXIT, b"", []))


def shown(data):
    """DATA, or for a long one its size, start and digest: what a failure
    message can hold."""
    if len(data) <= 200:
        return data
    raw = data.encode() if isinstance(data, str) else data
    return "%d bytes, %r..., SHA-256 %s" % (len(raw), raw[:40], hashlib.sha256(raw).hexdigest()[:16])


class FakeServer:
    """One connection on 127.0.0.1, served as relay_server.py serves it but
    with chosen frames: ANSWER to the token, then, once the request is read,
    AFTER_REQUEST. Its connection file is the real server's. Every wait is
    bounded, and the end of the with block, once the client has exited, ends
    the last: Wine's server can hold a connection open past its process's
    end while it has bytes unread."""

    def __init__(self, bin_folder, answer, after_request):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(SECONDS)
        self.token = secrets.token_hex(32)
        relay_server.write_connection_file(str(pathlib.Path(bin_folder) / "relay.conn"),
                                           self.listener.getsockname()[1], self.token)
        self.answer, self.after_request = answer, after_request
        self.token_shown = False
        self.conn = None
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        # Wakes the accept or the read the thread may still wait in.
        for sock in filter(None, (self.listener, self.conn)):
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.thread.join(SECONDS)
        self.listener.close()

    def serve(self):
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        self.conn = conn
        with conn:
            conn.settimeout(SECONDS)
            try:
                kind, shown_token = relay_server.receive_frame(conn, relay_server.MAX_TOKEN)
                self.token_shown = kind == b"T" and shown_token == self.token.encode()
                conn.sendall(self.answer)
                for _ in range(relay_server.MAX_FIELDS):
                    if relay_server.receive_frame(conn, relay_server.MAX_FIELD)[0] == b"G":
                        break
                conn.sendall(self.after_request)
                # As the real server ends: the client closes first, so that
                # nothing left unread resets the connection under the exit code.
                conn.shutdown(socket.SHUT_WR)
                for _ in range(64):
                    if not conn.recv(65536):
                        break
            except (OSError, EOFError, relay_server.Refused):
                pass


class FramesFromTheServer(unittest.TestCase):
    def setUp(self):
        start_wine_session()
        self._marked = marked_folder("client")
        self.bin = pathlib.Path(self._marked.name) / "jre" / "bin"
        self.bin.mkdir(parents=True)
        self.relay = self.bin / "java.exe"
        shutil.copy(RELAY, self.relay)

    def tearDown(self):
        self._marked.cleanup()

    def test_frames_up_to_the_limit_are_taken_and_one_past_it_ends_the_run(self):
        run_exit = frame(b"X", struct.pack(">I", RUN_EXIT))
        for name, where, kind in FRAMES:
            for size in SIZES:
                with self.subTest(frame=name, size=size):
                    sent = frame_of_size(kind, size)
                    answer = sent if where == "answer" else frame(b"N")
                    after_request = {"answer": frame(b"S"), "start": sent, "run": frame(b"S") + sent}[where]
                    with FakeServer(self.bin, answer, after_request + run_exit) as server:
                        with subprocess.Popen(["wine", str(self.relay), "-version"], cwd=self._marked.name,
                                              env=wine_environment(), stdin=subprocess.DEVNULL,
                                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as relay:
                            out, err = communicate_until_exit(relay, SECONDS)
                    self.assertTrue(server.token_shown, "the relay did not show its token")
                    status, want_out, want_err = expected(kind, where, size)
                    self.assertEqual((relay.returncode, shown(out), [shown(line) for line in lines(err)]),
                                     (status, shown(want_out), [shown(line) for line in want_err]))


if __name__ == "__main__":
    unittest.main()
