"""A debugger asked for in the user's option variable: jdb, attached to the
sample archive run as the launcher runs it, prints the password; through the
launcher, under Wine and the relay, it finds no runtime to attach to, and the
application runs as ever."""
import os
import pathlib
import re
import select
import socket
import subprocess
import time
import unittest

from relay_env import RelayServer, lines, marked_folder, relay_shipment
from test_end_to_end import SAMPLE
from wine_env import built_in, key_block, clean_wine_environment

VARIABLES = built_in.OPTION_VARIABLES
DEBUGGER = "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:%d"
STEP_SECONDS = 30
ATTEMPTS = 30

# The attack, as typed at jdb: (command, what jdb prints once it has done it,
# or None where the next command shows it).
# The guard's list of option variables is emptied (the array behind the
# unmodifiable list, there once the check has begun) and the check begun
# again; its refusal of the start options is cleared once its own thread
# has given it (the step over the join); the password is printed where the
# keys are derived from it, at a breakpoint set only after the verdict, since
# the loader rehearses the derivation on a made-up password while the guard
# judges. jdb names an event before it makes the stopped thread its current
# one, and the place after: a command that needs the thread waits for the
# place.
GUARD = "vrelrt.loader.guard.RuntimeGuard"
VARIABLE_LIST = "vrelrt.loader.base.Facts.OPTION_VARIABLES.list.a"
PASSWORD_GETTER = "vrelrt.loader.key.CipherSettings.password"
ATTACK = [
    (None, rb"VM Started:[\s\S]*No frames on the current call stack"),
    ("stop in %s.checkEnvironment" % GUARD, rb"breakpoint vrelrt\.loader\.guard\.RuntimeGuard\.checkEnvironment"),
    ("stop in %s$StartOptions.await" % GUARD, rb"breakpoint vrelrt\.loader\.guard\.RuntimeGuard\$StartOptions\.await"),
    ("run", rb"Breakpoint hit: .*RuntimeGuard\.checkEnvironment\(\), line="),
    ("next", rb"Step completed: .*RuntimeGuard\.checkEnvironment\(\), line="),
] + [
    ('set %s[%d] = "NONE"' % (VARIABLE_LIST, index), rb'\.a\[%d\] = "NONE" = "NONE"' % index)
    for index in range(len(VARIABLES))
] + [
    ("pop", None),
    ("where", rb"\[1\] vrelrt\.loader\.start\.Startup\.open"),
    ("clear %s.checkEnvironment" % GUARD, rb"Removed"),
    ("cont", rb"Breakpoint hit: .*RuntimeGuard\$StartOptions\.await\(\), line="),
    ("next", rb"Step completed: .*RuntimeGuard\$StartOptions\.await\(\), line="),
    ("set this.reason = null", rb"this\.reason = null = null"),
    ("stop in %s" % PASSWORD_GETTER, rb"Set breakpoint vrelrt\.loader\.key\.CipherSettings\.password"),
    ("cont", rb"Breakpoint hit: .*CipherSettings\.password\(\), line="),
    ("print new java.lang.String(this.password)", rb'new java\.lang\.String\(this\.password\) = "'),
    ("clear %s" % PASSWORD_GETTER, rb"Removed"),
    ("cont", rb"The application exited"),
]


def free_port():
    """A loopback port the system has just handed out and taken back."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Output:
    """What a process prints, read as it comes; every wait is bounded."""

    def __init__(self, stream):
        self.stream, self.data, self.seen = stream, b"", 0

    def wait_for(self, pattern, timeout):
        """Whether PATTERN turns up after what was matched before, within TIMEOUT seconds."""
        deadline = time.monotonic() + timeout
        while True:
            match = re.search(pattern, self.data[self.seen:])
            if match:
                self.seen += match.end()
                return True
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.stream], [], [], remaining)[0]:
                return False
            chunk = os.read(self.stream.fileno(), 65536)
            if not chunk:
                return False
            self.data += chunk

    def drain(self, timeout):
        """Reads the rest, to the end or for at most TIMEOUT seconds."""
        deadline = time.monotonic() + timeout
        while (remaining := deadline - time.monotonic()) > 0 and select.select([self.stream], [], [], remaining)[0]:
            chunk = os.read(self.stream.fileno(), 65536)
            if not chunk:
                break
            self.data += chunk


def attack(port):
    """Runs jdb against PORT through ATTACK; gives (the steps it got through, all it printed)."""
    jdb = subprocess.Popen(["jdb", "-attach", "127.0.0.1:%d" % port], env=clean_wine_environment({}),
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = Output(jdb.stdout)
    done = 0
    try:
        for command, printed in ATTACK:
            if command is not None:
                jdb.stdin.write(command.encode() + b"\n")
                jdb.stdin.flush()
            if printed is not None and not output.wait_for(printed, STEP_SECONDS):
                break
            done += 1
    except BrokenPipeError:
        pass
    finally:
        if jdb.poll() is None:
            jdb.kill()
        jdb.wait(30)
        output.drain(STEP_SECONDS)
        jdb.stdin.close()
        jdb.stdout.close()
    return done, output.data


class DebuggerInTheUsersEnvironment(unittest.TestCase):
    def setUp(self):
        self._marked = marked_folder("debugger")
        self.folder = pathlib.Path(self._marked.name)
        self.password = key_block().split(b"\r\n")[3]

    def tearDown(self):
        self._marked.cleanup()

    def masked(self, text):
        """jdb's output as a failure may show it: without the password."""
        return text.replace(self.password, b"<password>").decode("utf-8", "replace")

    def control(self, env, port):
        """The archive run by the host's java as the launcher runs it: its
        options, the variable, the key block on standard input; jdb attached.
        Gives (whether jdb printed the password, the runtime's exit status,
        its output)."""
        java = subprocess.Popen(["java"] + list(built_in.RUNTIME_OPTIONS) + ["-jar", str(SAMPLE["archive"])],
                                env=clean_wine_environment(env), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            java.stdin.write(key_block())
            java.stdin.close()
            output = Output(java.stdout)
            listening = output.wait_for(rb"Listening for transport dt_socket at address: %d" % port, STEP_SECONDS)
            self.assertTrue(listening, "the runtime took the variable and waits for a debugger")
            done, printed = attack(port)
            self.assertEqual(done, len(ATTACK), "control: the attack stopped here:\n%s" % self.masked(printed)[-2000:])
            status = java.wait(STEP_SECONDS)
            output.drain(STEP_SECONDS)
            return self.password in printed, status, output.data
        finally:
            if java.poll() is None:
                java.kill()
            java.wait(30)
            java.stdout.close()

    def through_the_launcher(self, env, port):
        """The sample shipment under Wine with the relay as its runtime and the
        variable set; jdb tries to attach while it runs. Gives (the launcher's
        exit status, its output, its errors, every jdb attempt's steps done,
        whether any printed the password)."""
        folder = self.folder / ("shipment-%d" % port)
        folder.mkdir()
        shipment = relay_shipment(folder)
        with RelayServer(shipment.bin, log_folder=self.folder):
            launcher = subprocess.Popen(["wine", str(shipment.launcher)], cwd=shipment.folder,
                                        env=clean_wine_environment(env), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                attempts, leaked = [], False
                deadline = time.monotonic() + ATTEMPTS * 4
                while launcher.poll() is None and len(attempts) < ATTEMPTS and time.monotonic() < deadline:
                    done, printed = attack(port)
                    attempts.append(done)
                    leaked = leaked or self.password in printed
                out, err = launcher.communicate(timeout=180)
                return launcher.returncode, out, err, attempts, leaked
            finally:
                if launcher.poll() is None:
                    launcher.kill()
                    launcher.communicate(timeout=30)

    def test_jdb_prints_the_password_only_where_the_variable_reaches_the_runtime(self):
        for variable in VARIABLES:
            with self.subTest(variable):
                port = free_port()
                env = {variable: DEBUGGER % port}

                printed, status, out = self.control(env, port)
                self.assertTrue(printed, "control: jdb printed the password")
                self.assertEqual(status, 0)
                self.assertEqual(lines(out)[-len(SAMPLE["stdout"]):], SAMPLE["stdout"])

                status, out, err, attempts, leaked = self.through_the_launcher(env, port)
                self.assertTrue(attempts, "jdb tried while the launcher ran")
                self.assertEqual(max(attempts), 0, "jdb never attached")
                self.assertFalse(leaked, "no jdb output holds the password")
                self.assertFalse(self.password in out + err, "no output of the launcher holds the password")
                self.assertEqual(status, 0)
                self.assertEqual(lines(out), SAMPLE["stdout"])
                self.assertEqual(lines(err), SAMPLE["stderr"])


if __name__ == "__main__":
    unittest.main()
