#!/usr/bin/env python3
"""Host side of the runtime relay: serves one run of the host's java for the
Windows stand-in java.exe (java_relay.cpp), then ends.

    relay_server.py --conn-file DIR/relay.conn [--java PATH] [--idle SECONDS] [--log FILE]

It listens on 127.0.0.1 at a port the system picks, writes "PORT TOKEN" to
the connection file (mode 0600, the token random for this run) and prints
"ready" on its standard output. It ends after one run, or after --idle seconds
without a run. Other users of the machine can reach the port too: a
connection that fails the token, says nothing or breaks the protocol is
refused on its own thread and ends nothing else. Each has a few seconds for
its whole request (never past the idle time), however slowly its bytes come,
and a bounded number of bytes; at most MAX_CONNECTIONS are served at once,
and one more is closed at once.

Wire format: frames of one type byte, a 4-byte big-endian length, then the
payload. Client to server: T token. Server to client: N the names of the
runtime's option variables, NUL-separated (the loader's list, which the
client sends the values of), or F text (refused). Client to server: D host
working directory, A argument (one each, in order), V NAME=value of a runtime
option variable, G end of request; then I input bytes and E end of input.
Server to client: S started, or F text (refused, nothing runs); then O
standard output, R standard error, and X the exit code (4 bytes). Texts are
UTF-8; none in a request holds a NUL byte. The client reads no frame over
MAX_CLIENT_FRAME bytes: past it, it ends as when the connection ends.
"""
import argparse
import hmac
import os
import secrets
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import built_in  # noqa: E402

RUNTIME_VARIABLES = built_in.OPTION_VARIABLES
REQUEST_SECONDS = 5
MAX_TOKEN = 128
MAX_FIELD = 64 * 1024
MAX_FIELDS = 4096
MAX_REQUEST = 1 << 20
MAX_INPUT_FRAME = 1 << 20
# The largest frame java_relay.exe reads (its kMaxIncomingFrame); this
# server's own are far smaller, output going in CHUNK pieces.
MAX_CLIENT_FRAME = 1 << 20
MAX_CONNECTIONS = 32
CHUNK = 64 * 1024


class Refused(Exception):
    """A request this server will not run; its text goes back to the client."""


class Log:
    def __init__(self, path):
        self.stream = open(path, "a", buffering=1, encoding="utf-8") if path else sys.stderr
        self.lock = threading.Lock()

    def __call__(self, text):
        with self.lock:
            self.stream.write("relay-server[%d]: %s\n" % (os.getpid(), text))
            self.stream.flush()


def settimeout_until(conn, deadline):
    """Gives the next wait on conn what is left until deadline (a monotonic
    time); a timeout per wait alone would let a client that sends a byte now
    and then hold the server as long as it likes."""
    remaining = deadline - time.monotonic()
    if remaining <= 0:
        raise socket.timeout("the request was not complete in time")
    conn.settimeout(remaining)


def receive_exactly(conn, size, deadline=None):
    data = bytearray()
    while len(data) < size:
        if deadline is not None:
            settimeout_until(conn, deadline)
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return bytes(data)


def receive_frame(conn, limit, deadline=None):
    kind, length = struct.unpack(">cI", receive_exactly(conn, 5, deadline))
    if length > limit:
        raise Refused("a frame of %d bytes is over the limit" % length)
    return kind, receive_exactly(conn, length, deadline)


class Sender:
    """Frames to the client from several threads, one whole frame at a time."""

    def __init__(self, conn):
        self.conn = conn
        self.lock = threading.Lock()

    def send(self, kind, payload=b""):
        with self.lock:
            try:
                self.conn.sendall(struct.pack(">cI", kind, len(payload)) + payload)
                return True
            except OSError:
                return False


def read_request(conn, deadline):
    """(working directory, arguments, runtime variables) of a request whose token was accepted."""
    cwd, args, variables = None, [], {}
    received = 0
    for _ in range(MAX_FIELDS):
        kind, payload = receive_frame(conn, MAX_FIELD, deadline)
        received += len(payload)
        if received > MAX_REQUEST:
            raise Refused("the request is over %d bytes" % MAX_REQUEST)
        text = payload.decode("utf-8", "surrogateescape")
        # No working directory, argument or variable can hold one, and the
        # runtime's start would fail on it.
        if "\0" in text:
            raise Refused("the request's %s frame holds a NUL byte" % kind.decode("ascii", "replace"))
        if kind == b"D" and cwd is None:
            cwd = text
        elif kind == b"A":
            args.append(text)
        elif kind == b"V":
            name, sep, value = text.partition("=")
            if not sep or name not in RUNTIME_VARIABLES:
                raise Refused("%s is not a runtime option variable" % name)
            variables[name] = value
        elif kind == b"G":
            break
        else:
            raise Refused("unexpected frame %r in the request" % kind)
    else:
        raise Refused("the request has too many fields")
    if cwd is None:
        raise Refused("the request names no working directory")
    if not os.path.isdir(cwd):
        raise Refused("the working directory %s is not a folder on the host" % cwd)
    return cwd, args, variables


def pump_output(stream, kind, sender):
    while True:
        chunk = stream.read(CHUNK)
        if not chunk:
            break
        sender.send(kind, chunk)
    stream.close()


def write_all(stream, data):
    while data:
        data = data[stream.write(data):]


def pump_input(conn, process, client_gone, log):
    """Input frames into the runtime's standard input; a client that goes away
    before the exit code, or sends a frame over MAX_INPUT_FRAME, ends the
    runtime. A frame passes in pieces through one buffer, cleared after each
    piece, so the input (the key block first of all) leaves no copy."""
    stdin = process.stdin
    buffer = bytearray(CHUNK)
    view = memoryview(buffer)
    try:
        while True:
            kind, length = struct.unpack(">cI", receive_exactly(conn, 5))
            if length > MAX_INPUT_FRAME:
                raise Refused("an input frame of %d bytes is over the limit" % length)
            left = length
            while left:
                got = conn.recv_into(view[:min(left, len(buffer))])
                if not got:
                    raise EOFError
                left -= got
                if kind == b"I" and stdin is not None:
                    try:
                        write_all(stdin, view[:got])
                    except (BrokenPipeError, ValueError):
                        stdin = None
                view[:got] = bytes(got)
            if kind == b"E" and stdin is not None:
                try:
                    stdin.close()
                except BrokenPipeError:
                    pass
                stdin = None
    except Refused as refusal:
        log("client refused: %s" % refusal)
    except (EOFError, OSError):
        pass
    finally:
        view[:] = bytes(len(buffer))
    client_gone.set()
    if process.poll() is None:
        process.kill()


def serve(conn, java, log, deadline):
    """Runs the one request of this connection, which must be complete by
    deadline; gives its exit code."""
    sender = Sender(conn)
    try:
        cwd, args, variables = read_request(conn, deadline)
    except Refused as refusal:
        log("request refused: %s" % refusal)
        refuse(conn, str(refusal), deadline)
        return None
    env = {k: v for k, v in os.environ.items() if k not in RUNTIME_VARIABLES}
    env.update(variables)
    try:
        process = subprocess.Popen([java] + args, cwd=cwd, env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    except OSError as error:
        log("cannot start %s: %s" % (java, error))
        refuse(conn, "cannot start the host's java: %s" % error.strerror, deadline)
        return None
    log("run pid %d: %d argument(s) in %s, variables %s" % (process.pid, len(args), cwd, sorted(variables)))
    conn.settimeout(None)
    sender.send(b"S")
    client_gone = threading.Event()
    pumps = [threading.Thread(target=pump_output, args=(process.stdout, b"O", sender)),
             threading.Thread(target=pump_output, args=(process.stderr, b"R", sender))]
    for pump in pumps:
        pump.start()
    reader = threading.Thread(target=pump_input, args=(conn, process, client_gone, log), daemon=True)
    reader.start()
    code = process.wait()
    for pump in pumps:
        pump.join()
    # A runtime ended by a signal reports as a shell would.
    status = code if code >= 0 else 128 - code
    if client_gone.is_set():
        log("client went away; pid %d ended with %d" % (process.pid, status))
    else:
        sender.send(b"X", struct.pack(">I", status & 0xFFFFFFFF))
        log("pid %d exited with %d" % (process.pid, status))
        # Closing with input still unread would reset the connection and could
        # lose the exit code on its way: half-close, and let the client close.
        try:
            conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        reader.join(REQUEST_SECONDS)
    return status


def check_token(conn, token, deadline):
    """Refused unless the first frame is the token."""
    kind, shown = receive_frame(conn, MAX_TOKEN, deadline)
    if kind != b"T" or not hmac.compare_digest(shown, token.encode("ascii")):
        raise Refused("not the token")


def refuse(conn, text, deadline):
    """Tells the client why nothing runs. The rest of its request is read and
    dropped first, until deadline: closing with it unread would reset the
    connection, and the client could lose the reason."""
    Sender(conn).send(b"F", text.encode("utf-8"))
    try:
        conn.shutdown(socket.SHUT_WR)
        for _ in range(64):
            settimeout_until(conn, deadline)
            if not conn.recv(CHUNK):
                break
    except OSError:
        pass


def write_connection_file(path, port, token):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as out:
        out.write("%d %s\n" % (port, token))
    os.replace(temporary, path)


class Runs:
    """The server's one run: which connection got it, and its end."""

    def __init__(self):
        self.lock = threading.Lock()
        self.taken = False
        self.over = threading.Event()
        self.status = 1
        self.handlers = threading.BoundedSemaphore(MAX_CONNECTIONS)

    def take(self):
        with self.lock:
            taken, self.taken = self.taken, True
            return not taken

    def finish(self, status):
        self.status = status
        self.over.set()


def handle(conn, peer, token, java, log, idle_deadline, runs):
    """One connection, on a thread of its own: refused unless it shows the
    token in time and no run has been taken; the run's end ends the server."""
    try:
        with conn:
            log("connection from %s:%d" % peer)
            deadline = min(time.monotonic() + REQUEST_SECONDS, idle_deadline)
            try:
                check_token(conn, token, deadline)
                refusal = None
            except socket.timeout:
                refusal = "no whole token in time"
            except Refused as why:
                refusal = str(why)
            except (EOFError, OSError):
                refusal = "the connection ended first"
            if refusal is not None:
                log("token refused: %s" % refusal)
                refuse(conn, "token refused", deadline)
                return
            if not runs.take():
                log("a run was taken already")
                refuse(conn, "a run was taken already", deadline)
                return
            code = None
            try:
                Sender(conn).send(b"N", "\0".join(RUNTIME_VARIABLES).encode("ascii"))
                code = serve(conn, java, log, deadline)
            except (EOFError, OSError) as error:
                log("request ended early: %s" % (error or "end of stream"))
            finally:
                runs.finish(0 if code is not None else 1)
    except Exception as error:  # a thread's end must not go unlogged, whatever ends it
        log("handling %s:%d failed: %s" % (*peer, type(error).__name__))
    finally:
        runs.handlers.release()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--conn-file", required=True)
    parser.add_argument("--java", default=shutil.which("java"))
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--log")
    options = parser.parse_args()
    log = Log(options.log)
    if not options.java:
        log("no java on PATH")
        return 2

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(MAX_CONNECTIONS)
    port = listener.getsockname()[1]
    token = secrets.token_hex(32)
    write_connection_file(options.conn_file, port, token)
    log("listening on 127.0.0.1:%d" % port)
    print("ready", flush=True)
    # Nothing more goes to standard output: a caller may wait for its end.
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)

    idle_deadline = time.monotonic() + options.idle
    runs = Runs()
    try:
        while not runs.over.is_set():
            if not runs.taken and time.monotonic() >= idle_deadline:
                log("no run within %g s; ending" % options.idle)
                runs.status = 3
                break
            listener.settimeout(0.2)
            try:
                conn, peer = listener.accept()
            except socket.timeout:
                continue
            if not runs.handlers.acquire(blocking=False):
                log("%d connections served already; closing one from %s:%d" % (MAX_CONNECTIONS, *peer))
                conn.close()
                continue
            threading.Thread(target=handle, args=(conn, peer, token, options.java, log, idle_deadline, runs),
                             daemon=True).start()
    finally:
        listener.close()
        try:
            os.unlink(options.conn_file)
        except OSError:
            pass
    return runs.status


if __name__ == "__main__":
    sys.exit(main())
