"""The whole chain under Wine: launcher, key block on the pipe, the real loader
in the host's Java through the relay, and the decrypted application."""
import getpass
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import time
import unittest
import zipfile

from relay_env import (TREE, RelayServer, app_jar, held_sockets, is_ours, launcher_for, lines, marked_folder,
                       our_processes, our_wineserver, pack, relay_shipment)
from wine_env import ARCHIVE, ROOT, SAMPLE_KEY, built_in

sys.path.insert(0, str(ROOT / "tests" / "java"))
import guard_env  # noqa: E402

DUMP_AGENT = ROOT / "tests" / "java" / "dump_agent" / "DumpAgent.java"
OPTION_VARIABLES = built_in.OPTION_VARIABLES

SAMPLE = {
    "launcher": TREE / "dist" / "launcher.exe",
    "archive": TREE / "dist" / ARCHIVE,
    "stdout": ["sample app started with 0 argument(s)",
               "greeting: Hello from a resource inside the sample application.",
               "edition: resource edition 1"],
    "stderr": [],
    "exit variable": "SAMPLE_EXIT_CODE",
}


def own_app():
    launcher, archive = launcher_for("app", jar=app_jar())
    return {
        "launcher": launcher,
        "archive": archive,
        "stdout": ["relay app on standard output", "resource: a note packed inside the relay app", "arguments: 0"],
        "stderr": ["relay app on standard error"],
        "exit variable": "RELAY_APP_EXIT",
    }


def dump_agent(folder):
    """The Java agent that writes out every class it is shown, built in folder."""
    classes = folder / "classes"
    classes.mkdir(parents=True)
    subprocess.run(["javac", "--release", "8", "-nowarn", "-d", str(classes), str(DUMP_AGENT)], check=True,
                   capture_output=True, timeout=300)
    manifest = folder / "manifest.txt"
    manifest.write_text("Premain-Class: DumpAgent\n")
    agent = folder / "dump-agent.jar"
    subprocess.run(["jar", "--create", "--file", str(agent), "--manifest", str(manifest), "-C", str(classes), "."],
                   check=True, capture_output=True, timeout=300)
    return agent


def panics(stderr):
    return [line for line in lines(stderr) if line.startswith("panic: ")]


class Chain(unittest.TestCase):
    def setUp(self):
        self._marked = marked_folder("e2e")
        self.folder = pathlib.Path(self._marked.name)
        self.count = 0

    def tearDown(self):
        self._marked.cleanup()

    def shipment(self, app, archive=None):
        self.count += 1
        folder = self.folder / ("shipment %d" % self.count)
        folder.mkdir()
        return relay_shipment(folder, launcher=app["launcher"], archive=archive or app["archive"])

    def launch(self, shipment, server_env=None, env=None):
        """(status, stdout, stderr, server) of one launch with its own server;
        env is added to the launcher's environment."""
        with RelayServer(shipment.bin, env=server_env, log_folder=self.folder) as server:
            status, out, err = shipment.run(env=env, timeout=180)
            if server.connections() > 0:
                server.wait(30)
        return status, out, err, server

    def apps(self):
        return (("sample", SAMPLE), ("own", own_app()))


class WholeRuns(Chain):
    def test_happy_path(self):
        for name, app in self.apps():
            with self.subTest(app=name):
                shipment = self.shipment(app)
                status, out, err, server = self.launch(shipment)
                self.assertEqual(status, 0, err)
                printed = lines(out)
                self.assertEqual(printed[:len(app["stdout"])], app["stdout"])
                self.assertEqual(lines(err), app["stderr"])
                self.assertIn("5 argument(s) in %s," % shipment.folder, server.log())
                self.assertEqual(server.wait(), 0)
                if name == "own":
                    self.assertIn("user.dir: %s" % shipment.folder, printed)

    def test_application_exit_code_is_the_launchers_report(self):
        for name, app in self.apps():
            with self.subTest(app=name):
                status, out, err, _ = self.launch(self.shipment(app), {app["exit variable"]: "3"})
                self.assertEqual(status, 2, err)
                self.assertEqual(lines(out)[:len(app["stdout"])], app["stdout"])
                self.assertEqual(lines(err)[:len(app["stderr"]) + 1], app["stderr"] + ["panic: exit status 3"])

    def test_input_after_the_key_block_ends_at_once(self):
        started = time.monotonic()
        status, out, err, _ = self.launch(self.shipment(own_app()), {"RELAY_APP_MODE": "stdin"})
        self.assertEqual(status, 0, err)
        self.assertIn("stdin: end of input after 0 byte(s)", lines(out))
        # A runtime left waiting for input would have hung until the timeout.
        self.assertLess(time.monotonic() - started, 120)

    def test_relay_without_its_server(self):
        shipment = self.shipment(SAMPLE)
        status, out, err = shipment.run(timeout=180)
        self.assertEqual(status, 2, err)
        self.assertEqual(out, b"")
        printed = lines(err)
        self.assertTrue(printed[0].startswith("relay: no relay server set up: "), printed)
        self.assertEqual(printed[1], "panic: exit status 120")


class MadeWithAJdkAlone(Chain):
    """The vendor's flow on a machine with nothing but a Java runtime: the
    jar makes the shipment with a PATH that reaches java and nothing else
    (no compiler, CMake or Wine), and the shipment runs."""

    def test_shipment_from_a_path_with_only_java(self):
        java = pathlib.Path(shutil.which("java")).resolve()
        only_java = self.folder / "path-with-only-java"
        only_java.mkdir()
        (only_java / "java").symlink_to(java)
        env = {"PATH": str(only_java), "HOME": str(self.folder), "LANG": "C.UTF-8"}
        for tool in ("javac", "cmake", "wine", "gcc", "g++", "i686-w64-mingw32-g++-win32", "make", "python3"):
            self.assertIsNone(shutil.which(tool, path=env["PATH"]), tool)
        made = self.folder / "made"
        done = subprocess.run(["java", "-jar", str(TREE / "vrel-pack.jar"), "--jar", str(app_jar()), "--key-file",
                               str(SAMPLE_KEY), "--out", str(made)], env=env, capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(p.name for p in made.iterdir()), sorted(["launcher.exe", ARCHIVE]))
        app = own_app()
        status, out, err, _ = self.launch(self.shipment(dict(app, launcher=made / "launcher.exe",
                                                             archive=made / ARCHIVE)))
        self.assertEqual(status, 0, err)
        self.assertEqual(lines(out)[:len(app["stdout"])], app["stdout"])
        self.assertEqual(lines(err), app["stderr"])


class Refusals(Chain):
    def test_launcher_with_another_key_file(self):
        key = self.folder / "other.key"
        key.write_bytes(b"AES/CBC/PKCS5Padding\r\n128\r\n128\r\nnot the password of this archive\r\n")
        # The packer takes no archive the key file does not open: the digests are given.
        data = SAMPLE["archive"].read_bytes()
        launcher, _ = launcher_for("other-key", md5=hashlib.md5(data).hexdigest(), sha1=hashlib.sha1(data).hexdigest(),
                                   key_file=key)
        status, out, err, _ = self.launch(self.shipment(dict(SAMPLE, launcher=launcher)))
        self.assertEqual(status, 2, err)
        self.assertEqual(out, b"")
        self.assertEqual(lines(err)[:2], ["wrong password (or cipher settings) for this archive",
                                          "panic: exit status 5"])

    def test_another_packing_of_the_same_jar_never_reaches_the_runtime(self):
        other = pack(TREE / "jars" / "sample-app.jar", self.folder / "other.vrel", seed="616e6f74686572")
        self.assertNotEqual(other.read_bytes(), SAMPLE["archive"].read_bytes())
        shipment = self.shipment(SAMPLE, archive=other)
        with RelayServer(shipment.bin, log_folder=self.folder) as server:
            status, out, err = shipment.run(timeout=180)
            self.assertEqual(status, 2, err)
            self.assertEqual(panics(err), ["panic: invalid jar with MD5"])
            self.assertEqual(out, b"")
            self.assertEqual(server.connections(), 0, server.log())
            self.assertIsNone(server.process.poll(), "the server should still be waiting")

    def test_an_agent_in_the_users_environment_never_reaches_the_runtime(self):
        # The launcher leaves the variable out, so the application runs
        # without it; the guard's refusal of an agent that does reach the
        # runtime is tests/java/test_runtime_guard.py's.
        agent = dump_agent(self.folder / "agent")
        with zipfile.ZipFile(TREE / "jars" / "sample-app.jar") as app:
            app_classes = {n[:-len(".class")].replace("/", ".") for n in app.namelist() if n.endswith(".class")}
        shipment = self.shipment(SAMPLE)
        for variable in OPTION_VARIABLES:
            with self.subTest(variable):
                dump = self.folder / ("dump-" + variable)
                dump.mkdir()
                status, out, err, _ = self.launch(shipment, env={variable: "-javaagent:%s=%s" % (agent, dump)})
                self.assertEqual(status, 0, err)
                self.assertEqual(lines(out), SAMPLE["stdout"])
                self.assertEqual(lines(err), SAMPLE["stderr"])
                dumped = {p.name[:-len(".class")] for p in dump.iterdir()}
                self.assertEqual(dumped, set(), "the agent never ran")
                self.assertFalse(dumped & app_classes, "no class of the application reached the agent")

    def test_dumps_and_hidden_options_in_the_users_environment_leak_nothing(self):
        management = self.folder / "management.properties"
        management.write_text("com.sun.management.jmxremote.port=0\ncom.sun.management.jmxremote.host=127.0.0.1\n"
                              "com.sun.management.jmxremote.authenticate=false\n"
                              "com.sun.management.jmxremote.ssl=false\n")
        # (variable, its value, the start of the loader's line); {dump} is the run's own folder.
        cases = [
            ("JAVA_TOOL_OPTIONS", "-XX:+UseSerialGC -XX:MetaspaceSize=1m -XX:+HeapDumpBeforeFullGC "
             "-XX:HeapDumpPath={dump}", "JAVA_TOOL_OPTIONS sets -XX:HeapDumpBeforeFullGC,"),
            ("_JAVA_OPTIONS", "-XX:+CrashOnOutOfMemoryError", "_JAVA_OPTIONS sets -XX:CrashOnOutOfMemoryError,"),
            ("JDK_JAVA_OPTIONS", "-Dcom.sun.management.config.file=%s" % management,
             "JDK_JAVA_OPTIONS sets -Dcom.sun.management.config.file ("),
            ("JDK_JAVA_OPTIONS", "--limit-modules java.base", "JDK_JAVA_OPTIONS sets --limit-modules,"),
            ("JAVA_TOOL_OPTIONS", "-XX:ArchiveClassesAtExit={dump}/dynamic.jsa",
             "JAVA_TOOL_OPTIONS sets -XX:ArchiveClassesAtExit,"),
        ]
        forms = {**guard_env.secret_forms(guard_env.common.key_fields(SAMPLE_KEY), SAMPLE["archive"]),
                 **guard_env.class_forms(TREE / "jars" / "sample-app.jar")}
        shipment = self.shipment(SAMPLE)
        for index, (variable, value, refusal) in enumerate(cases):
            with self.subTest(value):
                dump = self.folder / ("dumps-%d" % index)
                dump.mkdir()
                status, out, err, _ = self.launch(shipment, env={variable: value.format(dump=dump)})
                self.assertEqual(status, 2, err)
                self.assertNotIn(b"sample app started", out)
                refusals = [line for line in lines(err) if line.startswith("refusing to run: ")]
                self.assertEqual(len(refusals), 1, err)
                self.assertTrue(refusals[0].startswith("refusing to run: " + refusal), refusals[0])
                self.assertNotIn(str(self.folder), refusals[0], "a refusal never repeats a value")
                self.assertEqual(panics(err), ["panic: exit status 8"])
                self.assertEqual(guard_env.scan([dump, shipment.folder], forms), [])

    def test_everyday_options_in_the_users_environment_run(self):
        cases = [("JAVA_TOOL_OPTIONS", "-Xmx2g -XX:+UseG1GC"), ("_JAVA_OPTIONS", "-Duser.language=de -Duser.country=DE"),
                 ("JDK_JAVA_OPTIONS", "-Dfile.encoding=UTF-8 -Dhttps.proxyHost=127.0.0.1 -Dhttps.proxyPort=3128")]
        shipment = self.shipment(SAMPLE)
        for variable, value in cases:
            with self.subTest(value):
                status, out, err, _ = self.launch(shipment, env={variable: value})
                self.assertEqual(status, 0, err)
                self.assertEqual(lines(out), SAMPLE["stdout"])


def open_connections(ports, holders):
    """Loopback sockets on the servers' ports that the processes HOLDERS keep
    open. A socket no process holds (TIME_WAIT, a close under way) is the
    kernel's to end, and any other socket on those ports belongs to whoever
    the system has handed the port to since."""
    held = held_sockets(holders)
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            rows = pathlib.Path(table).read_text().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            local, remote = (int(fields[1].rsplit(":", 1)[1], 16), int(fields[2].rsplit(":", 1)[1], 16))
            if (local in ports or remote in ports) and int(fields[9]) in held:
                found.append(row.strip())
    return found


def leftover_perf_data(runtimes):
    """The runtimes' perf-data files still there. A file whose pid another
    job's process has now is that process's."""
    folder = pathlib.Path("/tmp/hsperfdata_%s" % getpass.getuser())
    return [pid for pid in runtimes
            if (folder / str(pid)).exists() and (not os.path.exists("/proc/%d" % pid) or is_ours(pid))]


class Repeated(Chain):
    LAUNCHES = 20
    # (server environment, exit status, report)
    MODES = (({}, 0, None), ({"SAMPLE_EXIT_CODE": "3"}, 2, "panic: exit status 3"))

    def test_launches_in_a_row_leave_nothing_behind(self):
        shipment = self.shipment(SAMPLE)
        files_before = sorted(shipment.folder.rglob("*"))
        ports, runtimes = set(), []
        for index in range(self.LAUNCHES):
            server_env, expected, report = self.MODES[index % len(self.MODES)]
            status, out, err, server = self.launch(shipment, server_env)
            where = "launch %d" % index
            self.assertEqual(status, expected, "%s: %r" % (where, err))
            self.assertEqual(panics(err), [report] if report else [], where)
            self.assertEqual(lines(out), SAMPLE["stdout"], where)
            self.assertEqual(server.process.returncode, 0, where)
            ports.add(server.port())
            runtimes += server.runtime_pids()
        self.assertEqual(len(runtimes), self.LAUNCHES)
        for _ in range(50):
            if not our_processes():
                break
            time.sleep(0.2)
        # One look at both. The Wine server stays up and keeps its own
        # descriptor of each Windows process's socket: a socket it still
        # holds on a server's port outlived its process.
        leftovers = our_processes()
        wineserver = our_wineserver()
        self.assertEqual(open_connections(ports, list(leftovers) + ([wineserver] if wineserver else [])), [])
        self.assertEqual(leftovers, {})
        self.assertEqual(sorted(shipment.folder.rglob("*")), files_before)
        self.assertEqual(leftover_perf_data(runtimes), [])


if __name__ == "__main__":
    unittest.main()
