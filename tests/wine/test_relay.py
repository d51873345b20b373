"""The runtime relay on its own under Wine: what it hands the host's java,
what comes back, and how it fails."""
import os
import pathlib
import select
import shutil
import socket
import struct
import subprocess
import time
import unittest

from relay_env import (CANNOT_START, CONNECTION_LOST, RELAY, RelayServer, app_jar, is_ours, lines, marked_folder,
                       read_line)
from wine_env import built_in, communicate_until_exit, start_wine_session, wine_environment

RUNTIME_VARIABLES = built_in.OPTION_VARIABLES
APP = ["-cp", "relay-app.jar", "relayapp.RelayApp"]


class RelayCase(unittest.TestCase):
    # Where the relay runs, inside the test's folder.
    SUBFOLDER = "."

    def setUp(self):
        start_wine_session()
        self._marked = marked_folder("relay")
        self.work = pathlib.Path(self._marked.name) / self.SUBFOLDER
        self.work.mkdir(parents=True, exist_ok=True)
        self.bin = self.work / "jre" / "bin"
        self.bin.mkdir(parents=True)
        self.relay = self.bin / "java.exe"
        shutil.copy(RELAY, self.relay)
        shutil.copy(app_jar(), self.work / "relay-app.jar")

    def tearDown(self):
        self._marked.cleanup()

    def run_relay(self, args, relay_env=None, timeout=120):
        env = {name: value for name, value in wine_environment().items() if name not in RUNTIME_VARIABLES}
        env.update(relay_env or {})
        with subprocess.Popen(["wine", str(self.relay)] + list(args), cwd=self.work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as relay:
            out, err = communicate_until_exit(relay, timeout)
        return relay.returncode, out, err


class WhatReachesTheHost(RelayCase):
    SUBFOLDER = "work dir caf\u00e9 \u4e2d"

    def test_arguments_and_working_directory(self):
        args = ["plain", "two words", "", 'quote"inside', "trailing\\", "back\\\\slash", "tab\there",
                "caf\u00e9 \u4e2d", "-version"]
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            status, out, err = self.run_relay(APP + args)
            self.assertEqual(status, 0, err)
            self.assertEqual(server.wait(), 0)
        printed = lines(out)
        self.assertIn("arguments: %d" % len(args), printed)
        for index, arg in enumerate(args):
            self.assertIn("argument %d: [%s]" % (index, arg), printed)
        self.assertIn("user.dir: %s" % self.work, printed)
        self.assertEqual(lines(err), ["relay app on standard error"])

    def test_runtime_option_variables_are_exactly_the_relays(self):
        # (the relay's variables, the server's own, the properties the host runtime sees)
        cases = (
            ({"JAVA_TOOL_OPTIONS": "-Drelay.tool=t", "_JAVA_OPTIONS": "-Drelay.underscore=u"},
             {"JDK_JAVA_OPTIONS": "-Drelay.jdk=server"}, ("t", "u", "unset")),
            ({"JDK_JAVA_OPTIONS": "-Drelay.jdk=j"},
             {"JAVA_TOOL_OPTIONS": "-Drelay.tool=server", "_JAVA_OPTIONS": "-Drelay.underscore=server"},
             ("unset", "unset", "j")),
            ({}, {name: "-Drelay.tool=server" for name in RUNTIME_VARIABLES}, ("unset", "unset", "unset")),
        )
        for relay_env, server_env, (tool, underscore, jdk) in cases:
            with self.subTest(relay=sorted(relay_env)):
                with RelayServer(self.bin, env=server_env, log_folder=self._marked.name):
                    status, out, err = self.run_relay(APP, relay_env=relay_env)
                self.assertEqual(status, 0, err)
                printed = lines(out)
                self.assertIn("relay.tool: " + tool, printed)
                self.assertIn("relay.underscore: " + underscore, printed)
                self.assertIn("relay.jdk: " + jdk, printed)

    def test_exit_codes(self):
        for code in (0, 1, 3, 255):
            with self.subTest(code=code):
                with RelayServer(self.bin, env={"RELAY_APP_EXIT": str(code)}, log_folder=self._marked.name):
                    status, _, err = self.run_relay(APP)
                self.assertEqual(status, code, err)


class Streaming(RelayCase):
    def test_input_and_output_pass_as_they_come(self):
        # Each line is echoed before the next is written: neither side may
        # wait for the end of its stream.
        with RelayServer(self.bin, env={"RELAY_APP_MODE": "echo"}, log_folder=self._marked.name) as server:
            env = {k: v for k, v in wine_environment().items() if k not in RUNTIME_VARIABLES}
            with subprocess.Popen(["wine", str(self.relay)] + APP, cwd=self.work, env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as relay:
                try:
                    for _ in range(20):
                        if read_line(relay.stdout, 60).startswith(b"relay.jdk: "):
                            break
                    for index in range(3):
                        relay.stdin.write(b"line %d\n" % index)
                        relay.stdin.flush()
                        self.assertEqual(read_line(relay.stdout, 60), b"echo: line %d\n" % index)
                    relay.stdin.close()
                    self.assertEqual(read_line(relay.stdout, 60), b"echo: end of input\n")
                    self.assertEqual(relay.wait(60), 0)
                finally:
                    if relay.poll() is None:
                        relay.kill()
            self.assertEqual(server.wait(), 0)

    def test_client_that_goes_away_ends_the_runtime_and_the_server(self):
        with RelayServer(self.bin, env={"RELAY_APP_MODE": "echo"}, log_folder=self._marked.name) as server:
            with subprocess.Popen(["wine", str(self.relay)] + APP, cwd=self.work, env=wine_environment(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL) as relay:
                self.assertEqual(read_line(relay.stdout, 60), b"relay app on standard output\n")
                relay.kill()
                relay.wait(30)
            self.assertEqual(server.wait(), 0)
            self.assertIn("client went away", server.log())
            for pid in server.runtime_pids():
                self.assertFalse(is_ours(pid), "runtime %d still alive" % pid)


class RelayFailures(RelayCase):
    def assertOneLine(self, result, prefix):
        status, out, err = result
        self.assertEqual(status, CANNOT_START, err)
        self.assertEqual(out, b"")
        printed = lines(err)
        self.assertEqual(len(printed), 1, printed)
        self.assertTrue(printed[0].startswith(prefix), printed)

    def test_no_connection_file(self):
        self.assertOneLine(self.run_relay(APP), "relay: no relay server set up: cannot open ")

    def test_nothing_listening(self):
        # Bound but not listening: the port stays this test's and refuses.
        with socket.socket() as held:
            held.bind(("127.0.0.1", 0))
            port = held.getsockname()[1]
            (self.bin / "relay.conn").write_text("%d %s\n" % (port, "0" * 64))
            self.assertOneLine(self.run_relay(APP), "relay: cannot reach the relay server on 127.0.0.1:%d: " % port)

    def test_malformed_connection_file(self):
        (self.bin / "relay.conn").write_text("not a port\n")
        self.assertOneLine(self.run_relay(APP), "relay: the connection file ")

    def test_wrong_token_runs_nothing(self):
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            (self.bin / "relay.conn").write_text("%d %s\n" % (server.port(), "f" * 64))
            self.assertOneLine(self.run_relay(APP), "relay: the relay server refused the run: token refused")
            self.assertIn("token refused", server.log())
            self.assertEqual(server.runtime_pids(), [])
            self.assertIsNone(server.process.poll(), "a refused token must not end the run")

    def test_server_gone_in_the_middle_of_a_run(self):
        with RelayServer(self.bin, env={"RELAY_APP_MODE": "echo"}, log_folder=self._marked.name) as server:
            with subprocess.Popen(["wine", str(self.relay)] + APP, cwd=self.work, env=wine_environment(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as relay:
                try:
                    self.assertEqual(read_line(relay.stdout, 60), b"relay app on standard output\n")
                    server.process.kill()
                    # The runtime's input ends with the server, so it ends too.
                    _, err = communicate_until_exit(relay, 60)
                    self.assertEqual(relay.returncode, CONNECTION_LOST)
                    self.assertEqual(lines(err)[-1],
                                     "relay: the connection to the relay server ended before the runtime's exit code")
                finally:
                    if relay.poll() is None:
                        relay.kill()


def frame(kind, payload=b""):
    return kind + struct.pack(">I", len(payload)) + payload


def exchange(port, data):
    """Sends DATA to the server as a client would; gives the frames it answers."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as conn:
        conn.sendall(data)
        received = b""
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            received += chunk
    frames = []
    while len(received) >= 5:
        length = struct.unpack(">I", received[1:5])[0]
        frames.append((received[:1], received[5:5 + length]))
        received = received[5 + length:]
    return frames


def trickle_until_cut_off(port, data, pause, timeout):
    """Sends DATA a byte at a time, PAUSE seconds apart; gives the time the
    server ended the connection, or None if it had not within TIMEOUT."""
    deadline = time.monotonic() + timeout
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as conn:
        for byte in data:
            try:
                conn.sendall(bytes([byte]))
                readable = select.select([conn], [], [], max(0, min(pause, deadline - time.monotonic())))[0]
                while readable:
                    if not conn.recv(65536):
                        return time.monotonic()
                    readable = select.select([conn], [], [], 0)[0]
            except OSError:
                return time.monotonic()
            if time.monotonic() >= deadline:
                return None
    return None


class Server(RelayCase):
    def assert_each_refused(self, cases):
        """(name, request after the token, refusal): each refused in one frame, with nothing run."""
        names = "\0".join(RUNTIME_VARIABLES).encode()
        for name, request, refusal in cases:
            with self.subTest(case=name):
                with RelayServer(self.bin, log_folder=self._marked.name) as server:
                    token = (self.bin / "relay.conn").read_text().split()[1].encode()
                    answer = exchange(server.port(), frame(b"T", token) + request)
                    self.assertEqual(answer, [(b"N", names), (b"F", refusal.encode())])
                    self.assertEqual(server.wait(), 1, "the server ends once its one run is refused")
                    self.assertEqual(server.runtime_pids(), [])
                    self.assertNotIn("Traceback", server.log())

    def test_hostile_requests_run_nothing(self):
        # (name, what follows a right token, the refusal's text)
        cases = (
            ("another variable", frame(b"D", str(self.work).encode()) + frame(b"V", b"LD_PRELOAD=/x.so") + frame(b"G"),
             "LD_PRELOAD is not a runtime option variable"),
            ("no such folder", frame(b"D", b"/nonexistent/relay") + frame(b"G"),
             "the working directory /nonexistent/relay is not a folder on the host"),
            ("no folder", frame(b"A", b"-version") + frame(b"G"), "the request names no working directory"),
            ("oversized field", frame(b"D", str(self.work).encode()) + b"A" + struct.pack(">I", 1 << 30),
             "a frame of 1073741824 bytes is over the limit"),
            ("unknown frame", frame(b"D", str(self.work).encode()) + frame(b"Z") + frame(b"G"),
             "unexpected frame b'Z' in the request"),
            ("NUL in an argument", frame(b"D", str(self.work).encode()) + frame(b"A", b"-ver\0sion") + frame(b"G"),
             "the request's A frame holds a NUL byte"),
            ("NUL in the folder", frame(b"D", str(self.work).encode() + b"\0x") + frame(b"G"),
             "the request's D frame holds a NUL byte"),
            ("NUL in a variable", frame(b"D", str(self.work).encode()) + frame(b"V", b"JAVA_TOOL_OPTIONS=-Da=\0")
             + frame(b"G"), "the request's V frame holds a NUL byte"),
        )
        self.assert_each_refused(cases)

    def test_requests_past_the_servers_limits_run_nothing(self):
        # The limits the server holds to, each just passed: fields within
        # their own size that add up past the whole request's, and more
        # fields than a request may have, each one byte.
        work = frame(b"D", str(self.work).encode())
        cases = (
            ("past the whole request's size", work + frame(b"A", b"x" * (64 << 10)) * 17 + frame(b"G"),
             "the request is over %d bytes" % (1 << 20)),
            ("past the number of fields", work + frame(b"A", b"x") * 4100 + frame(b"G"),
             "the request has too many fields"),
        )
        self.assert_each_refused(cases)

    def test_a_token_frame_past_its_limit_is_refused_at_once(self):
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            answer = exchange(server.port(), b"T" + struct.pack(">I", 1 << 30) + b"0" * 64)
            self.assertEqual(answer, [(b"F", b"token refused")])
            self.assertIn("token refused: a frame of %d bytes is over the limit" % (1 << 30), server.log())

    def test_connections_past_the_limit_are_closed_at_once(self):
        # 32 connections that say nothing hold every place the server has
        # until their time runs out; one more is closed before it is read.
        limit = 32
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            held = []
            try:
                for _ in range(limit):
                    held.append(socket.create_connection(("127.0.0.1", server.port()), timeout=30))
                deadline = time.monotonic() + 30
                while server.connections() < limit and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(server.connections(), limit)
                with socket.create_connection(("127.0.0.1", server.port()), timeout=30) as extra:
                    self.assertEqual(extra.recv(64), b"", "the extra connection is closed unread")
                self.assertIn("%d connections served already" % limit, server.log())
                self.assertEqual(server.connections(), limit)
            finally:
                for conn in held:
                    conn.close()
            self.assertEqual(server.runtime_pids(), [])

    def test_an_input_frame_past_its_limit_ends_the_run(self):
        # A frame one byte over the limit, then the end of input: the server
        # ends the runtime instead of passing it on, and sends no exit code.
        with RelayServer(self.bin, env={"RELAY_APP_MODE": "echo"}, log_folder=self._marked.name) as server:
            token = (self.bin / "relay.conn").read_text().split()[1].encode()
            request = frame(b"T", token) + frame(b"D", str(self.work).encode()) + b"".join(
                frame(b"A", arg.encode()) for arg in APP) + frame(b"G")
            oversized = (1 << 20) + 1
            with socket.create_connection(("127.0.0.1", server.port()), timeout=30) as conn:
                conn.sendall(request)
                received = b""
                while b"S\0\0\0\0" not in received:
                    chunk = conn.recv(65536)
                    self.assertTrue(chunk, "the run did not start: %r" % received)
                    received += chunk
                try:
                    conn.sendall(b"I" + struct.pack(">I", oversized) + b"x" * oversized + frame(b"E"))
                    while True:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        received += chunk
                except OSError:
                    pass  # the server closed the connection with the frame unread
            self.assertNotIn(b"X\0\0\0\x04", received, "an exit code came back")
            self.assertEqual(server.wait(), 0)
            self.assertIn("client refused: an input frame of %d bytes is over the limit" % oversized, server.log())
            self.assertIn("client went away", server.log())
            for pid in server.runtime_pids():
                self.assertFalse(is_ours(pid), "runtime %d still alive" % pid)

    def test_token_is_checked_first(self):
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            request = frame(b"D", str(self.work).encode()) + frame(b"A", b"-version") + frame(b"G")
            for shown in (b"", b"0" * 64, b"x" * 4096):
                answer = exchange(server.port(), frame(b"T", shown) + request)
                self.assertEqual(answer, [(b"F", b"token refused")])
            self.assertEqual(server.log().count("token refused"), 3)
            self.assertEqual(server.runtime_pids(), [])

    def test_other_users_connections_do_not_stop_the_run(self):
        # Anyone on the machine can reach the port: wrong tokens, more than
        # the five that once ended the server, and a connection that says
        # nothing and stays open are refused while the relay's run goes on.
        with RelayServer(self.bin, log_folder=self._marked.name) as server:
            with socket.create_connection(("127.0.0.1", server.port()), timeout=30) as silent:
                for shown in [b"0" * 64] * 6 + [b"", b"\0" * 64]:
                    self.assertEqual(exchange(server.port(), frame(b"T", shown)), [(b"F", b"token refused")])
                status, out, err = self.run_relay(APP)
                self.assertEqual(status, 0, err)
                self.assertIn("relay app on standard output", lines(out))
                self.assertEqual(server.wait(), 0)
                silent.settimeout(30)
                # Refused when its time ran out, or closed with the server.
                self.assertIn(silent.recv(64)[:1], (b"F", b""))
            self.assertGreaterEqual(server.log().count("token refused"), 8)
            self.assertEqual(len(server.runtime_pids()), 1)

    def test_a_trickling_client_is_cut_off_and_the_server_ends_when_idle(self):
        # A byte every half second, far inside any timeout of a single wait,
        # for a token frame of the largest size the server reads: a minute
        # per connection if only the single waits were bounded.
        idle, request_limit, margin = 8, 5, 3
        trickle = b"T" + struct.pack(">I", 128) + b"0" * 128
        with RelayServer(self.bin, idle=idle, log_folder=self._marked.name) as server:
            started = time.monotonic()
            for limit in (request_limit, idle - request_limit):
                connected = time.monotonic()
                cut_off = trickle_until_cut_off(server.port(), trickle, 0.5, limit + margin)
                self.assertIsNotNone(cut_off, "still connected after %g s" % (limit + margin))
                self.assertLess(cut_off - connected, limit + margin)
            self.assertEqual(server.wait(max(0.1, idle + margin - (time.monotonic() - started))), 3)
            self.assertIn("no run within", server.log())
            self.assertEqual(server.runtime_pids(), [])

    def test_ends_alone_when_idle_and_never_shows_the_token(self):
        with RelayServer(self.bin, idle=1, log_folder=self._marked.name) as server:
            token = (self.bin / "relay.conn").read_text().split()[1]
            self.assertEqual(os.stat(self.bin / "relay.conn").st_mode & 0o077, 0)
            self.assertEqual(server.wait(30), 3)
            server.stop()
            self.assertFalse((self.bin / "relay.conn").exists())
            shown = server.printed.decode("utf-8", "replace") + server.log()
            self.assertTrue(token not in shown, "the token was printed")


if __name__ == "__main__":
    unittest.main()
