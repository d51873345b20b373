"""Which of the user's option variables reach the runtime: the real launcher
under Wine, with the stand-in runtime, then through the relay to the host's
Java."""
import pathlib
import re
import subprocess
import unittest

from relay_env import RelayServer, lines, marked_folder, relay_shipment
from test_end_to_end import SAMPLE
from wine_env import Shipment, WineTestCase, built_in, report, clean_wine_environment

VARIABLES = built_in.OPTION_VARIABLES
DEBUGGER = "-agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:0"
EVERYDAY = "-Dhttps.proxyHost=proxy -Dhttps.proxyPort=3128 -Xmx2g"


def run(args, cwd, env, timeout=120):
    done = subprocess.run(["wine"] + [str(a) for a in args], cwd=cwd, env=clean_wine_environment(env),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def named(entries, name):
    """The entries of the environment ENTRIES whose name is NAME, in any case."""
    return [entry for entry in entries if entry.partition("=")[0].lower() == name.lower()]


class ThroughTheLauncher(WineTestCase):
    def child(self, shipment, env):
        status, out, err = run([shipment.launcher], shipment.folder, env)
        self.assertEqual(status, 0, err)
        return report(out)

    def test_which_values_reach_the_runtime(self):
        # (the variable as the user spells it, its value, whether the runtime gets it as it is)
        cases = [(name, value, value == EVERYDAY) for name in VARIABLES for value in (DEBUGGER, EVERYDAY)] + [
            ("jdk_java_options", "-javaagent:C:\\tools\\monitor.jar", False),
            ("Java_Tool_Options", "-Xlog:gc:file=gc.log -Djavax.net.ssl.trustStore=C:\\certs\\store.jks", True),
            ("JDK_JAVA_OPTIONS", '-Dx=1 "-agentlib:jdwp=transport=dt_socket"', False),
            ("JAVA_TOOL_OPTIONS", "-Xmx1g\t@C:\\options", False),
            ("_JAVA_OPTIONS", "-XX:-DisableAttachMechanism", False),
            ("_JAVA_OPTIONS", "-Djava.class.path=C:\\x\\loader.jar", False),
            ("JDK_JAVA_OPTIONS", "--module-path C:\\mods", False),
            ("JAVA_TOOL_OPTIONS", "-Dfile.encoding=UTF-8 -Dx=a@b", True),
            ("JAVA_TOOL_OPTIONS", "\uff0dagentlib:jdwp=transport=dt_socket", False),
            ("JDK_JAVA_OPTIONS", "-Xmx1g\u3000-javaagent:C:\\tools\\monitor.jar", False),
            ("_JAVA_OPTIONS", "-Duser.name=J\u00fcrgen", True),
            ("LAUNCHER_TEST_OTHER", DEBUGGER, True),
        ]
        shipment = Shipment(self.folder)
        for name, value, reaches in cases:
            with self.subTest(name=name, value=value):
                env = self.child(shipment, {name: value})["env"]
                self.assertEqual(named(env, name), ["%s=%s" % (name, value)] if reaches else [])

    def test_two_spellings_are_judged_as_one(self):
        shipment = Shipment(self.folder)
        for unsafe_spelling, safe_spelling in (("JDK_JAVA_OPTIONS", "jdk_java_options"),
                                               ("jdk_java_options", "JDK_JAVA_OPTIONS")):
            with self.subTest(unsafe=unsafe_spelling):
                env = {unsafe_spelling: DEBUGGER, safe_spelling: EVERYDAY}
                # Wine hands the launcher both, in an order of its own, as
                # the stand-in started directly shows; the launcher passes the
                # last one, as Windows looks the name up, and only if safe.
                status, out, err = run([shipment.bin / "java.exe"], shipment.folder, env)
                self.assertEqual(status, 0, err)
                given = named(report(out)["env"], "JDK_JAVA_OPTIONS")
                self.assertEqual(len(given), 2, given)
                expected = given[-1:] if given[-1].endswith("=" + EVERYDAY) else []
                self.assertEqual(named(self.child(shipment, env)["env"], "JDK_JAVA_OPTIONS"), expected)

    def test_what_the_ansi_reading_makes_of_other_characters(self):
        # (the variable as cmd's set gives it, the option variable the
        # runtime's narrow getenv then finds, the value it reads there)
        cases = [
            ("JAVA_TOOL_OPTIONS=\uff0dagentlib:jdwp=transport=dt_socket",
             "JAVA_TOOL_OPTIONS", b"-agentlib:jdwp=transport=dt_socket"),
            ("JDK_JAVA_OPTIONS=-Xmx1g\u3000\uff20C:\\options", "JDK_JAVA_OPTIONS", b"-Xmx1g @C:\\options"),
            ("\uff2a\uff21\uff36\uff21_TOOL_OPTIONS=-javaagent:C:\\tools\\monitor.jar",
             "JAVA_TOOL_OPTIONS", b"-javaagent:C:\\tools\\monitor.jar"),
            ("JDK_JAVA_OPTIONS\uff1d-javaagent:C:\\tools\\monitor.jar=1",
             "JDK_JAVA_OPTIONS", b"-javaagent:C:\\tools\\monitor.jar=1"),
            ("_JAVA_OPTION\u015a=-XX:-DisableAttachMechanism", "_JAVA_OPTIONS", b"-XX:-DisableAttachMechanism"),
        ]
        shipment = Shipment(self.folder)
        narrow = {"FAKE_JAVA_NARROW": ";".join(VARIABLES)}
        for assignment, variable, read in cases:
            with self.subTest(assignment):
                # Wine takes no name outside ASCII from the calling
                # environment; a Windows program's own does.
                status, out, err = run(["cmd", "/c", "set %s&& jre\\bin\\java.exe" % assignment], shipment.folder,
                                       narrow)
                self.assertEqual(status, 0, err)
                self.assertEqual(report(out)["narrow"], {variable: read}, "the runtime started directly reads it")
                status, out, err = run(["cmd", "/c", "set %s&& launcher.exe" % assignment], shipment.folder, narrow)
                self.assertEqual(status, 0, err)
                child = report(out)
                self.assertEqual(child["narrow"], {})
                self.assertEqual([e for e in child["env"] if e.startswith(assignment.partition("=")[0] + "=")], [])


def picked_up(stderr):
    """{variable: value} of the option variables the host's runtime says it read."""
    found = {}
    for line in lines(stderr):
        match = re.fullmatch(r"(?:NOTE: )?Picked up (\w+): (.*)", line)
        if match:
            found[match.group(1)] = match.group(2)
    return found


class ThroughTheRelay(unittest.TestCase):
    """The sample shipment with the relay as its runtime: what the host's Java
    reads of the variables the user set."""

    def setUp(self):
        self._marked = marked_folder("variables")
        self.folder = pathlib.Path(self._marked.name)

    def tearDown(self):
        self._marked.cleanup()

    def test_what_the_host_runtime_reads(self):
        options_file = self.folder / "hidden.args"
        options_file.write_text("-Dvrel.hidden=1\n")
        # (the user's variables, what the host's runtime reads)
        cases = [
            ({"JAVA_TOOL_OPTIONS": "-Xss4m", "_JAVA_OPTIONS": "-Duser.language=de",
              "JDK_JAVA_OPTIONS": "-Dfile.encoding=UTF-8 -Dhttps.proxyHost=127.0.0.1 -Dhttps.proxyPort=3128"},
             {"JAVA_TOOL_OPTIONS": "-Xss4m", "_JAVA_OPTIONS": "-Duser.language=de",
              "JDK_JAVA_OPTIONS": "-Dfile.encoding=UTF-8 -Dhttps.proxyHost=127.0.0.1 -Dhttps.proxyPort=3128"}),
            ({"jdk_java_options": "-Xlog:gc:file=%s" % (self.folder / "gc.log")},
             {"JDK_JAVA_OPTIONS": "-Xlog:gc:file=%s" % (self.folder / "gc.log")}),
            ({"JAVA_TOOL_OPTIONS": "-Xss4m", "JDK_JAVA_OPTIONS": "-Xmx1g @%s" % options_file,
              "_JAVA_OPTIONS": "-XX:-DisableAttachMechanism"},
             {"JAVA_TOOL_OPTIONS": "-Xss4m"}),
            ({name: DEBUGGER for name in VARIABLES}, {}),
        ]
        folder = self.folder / "shipment"
        folder.mkdir()
        shipment = relay_shipment(folder)
        for env, reads in cases:
            with self.subTest(env=env):
                with RelayServer(shipment.bin, log_folder=self.folder) as server:
                    status, out, err = run([shipment.launcher], shipment.folder, env, timeout=180)
                    server.wait(30)
                self.assertEqual(status, 0, err)
                self.assertEqual(lines(out), SAMPLE["stdout"])
                self.assertEqual(picked_up(err), reads)
                self.assertEqual(len(lines(err)), len(reads), err)


if __name__ == "__main__":
    unittest.main()
