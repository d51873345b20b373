#!/usr/bin/env python3
"""No way of keeping start options from the loader's sight lets a runtime
through: option files (-XX:Flags, -XX:VMOptionsFile, @-files), modules left
out with --limit-modules or missing from a private runtime, a security
manager that withholds the list, flags switched on where no start option
shows them, a class path wider than the archive. Each is refused with one
line that says what was hidden or what the runtime lacks, and exit code 8;
where the runtime reads an option file itself, what the file holds is judged.
Where a later runtime refuses a way itself, the row says so from that release.

    python3 tests/java/test_hidden_options.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, WATCHED, Since, on_this_release, run_suite  # noqa: E402

AT_FILE = "JDK_JAVA_OPTIONS takes options from an @-file"
NO_MANAGEMENT = "this Java runtime lacks the java.management module"
NO_JDK_MANAGEMENT = "this Java runtime lacks the jdk.management module"
LIST = "refusing to run: the runtime's start options set "
# Private runtimes as a vendor might link them: too small, and just enough.
RUNTIMES = {"base": "java.base", "management only": "java.base,java.management",
            "enough": "java.base,java.management,jdk.management"}

# From 24 a runtime refuses to start with a security manager, before any jar runs.
SECURITY_MANAGER_UNSUPPORTED = b"Enabling a Security Manager is not supported"

FIXTURE = {}


def setUpModule():
    shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
    files = shipment.folder / "files"
    files.mkdir()
    contents = {
        "harmless.args": "-Dvrel.hidden=1\n",
        "agent.args": "-javaagent:{agent}\n",
        "dump.flags": "+HeapDumpOnOutOfMemoryError\n",
        "harmless.flags": "+UseSerialGC\n",
        "dump.options": "-XX:+HeapDumpOnOutOfMemoryError\n",
        "harmless.options": "-Xss2m\n",
    }
    agent = guard_env.build_jar(files, guard_env.DUMP_AGENT, ["Premain-Class: DumpAgent"])
    for name, text in contents.items():
        (files / name).write_text(text.format(agent=f"{agent}={files}"))
    # A security manager whose policy grants all the loader needs except a
    # view of the start options, which could then carry any agent.
    (files / "no-management.policy").write_text("grant {\n" + "".join(f"    permission {p};\n" for p in [
        'java.lang.RuntimePermission "*"', 'java.util.PropertyPermission "*", "read,write"',
        'java.io.FilePermission "<<ALL FILES>>", "read,write,execute,delete"',
        'java.lang.reflect.ReflectPermission "*"', 'java.security.SecurityPermission "*"',
        'java.net.NetPermission "*"']) + "};\n")
    jlink = guard_env.jdk_tool("jlink")
    runtimes = {name: shipment.folder / ("runtime " + name).replace(" ", "-") for name in RUNTIMES}
    guard_env.in_parallel(lambda name: subprocess.run(
        [jlink, "--add-modules", RUNTIMES[name], "--output", str(runtimes[name]), "--strip-debug",
         "--no-header-files", "--no-man-pages"], check=True, capture_output=True, timeout=300), list(RUNTIMES))
    harness = guard_env.build_jar(shipment.folder, guard_env.HARNESS, ["Main-Class: LoaderHarness"])
    FIXTURE.update(shipment=shipment, files=files, harness=harness,
                   java={name: str(folder / "bin" / "java") for name, folder in runtimes.items()})


def tearDownModule():
    FIXTURE["shipment"].cleanup()


def fill(text):
    return text.format(files=FIXTURE["files"])


class HiddenOptionsAreRefused(unittest.TestCase):
    def check(self, cases):
        """Rows of (name, runtime options, variables, runtime, expected): an
        expected text is the refusal's start, bytes the runtime's own refusal
        of the options, None a normal run; or a Since of them."""
        shipment = FIXTURE["shipment"]

        def run(case):
            _, jvm, env, runtime, _ = case
            folder = shipment.case_folder()
            return folder, shipment.run(folder, jvm=[fill(o) for o in jvm], env={k: fill(v) for k, v in env.items()},
                                        java=FIXTURE["java"][runtime] if runtime else None)

        for (name, _, _, _, expected), (folder, result) in zip(cases, guard_env.in_parallel(run, cases)):
            expected = on_this_release(expected)
            with self.subTest(name):
                lines = guard_env.loader_lines(result)
                if isinstance(expected, bytes):
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(expected, result.stdout + result.stderr)
                    self.assertFalse([line for line in lines if line.startswith("refusing to run: ")], lines)
                    self.assertNotIn(b"sample app started", result.stdout)
                elif expected is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(b"sample app started", result.stdout)
                else:
                    self.assertEqual(result.returncode, WATCHED, result.stderr)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertTrue(lines[0].startswith("refusing to run: " + expected)
                                    or lines[0].startswith(expected), lines[0])
                    self.assertNotIn(str(FIXTURE["files"]), lines[0], "a refusal never repeats a value")
                    self.assertNotIn(b"sample app started", result.stdout)
                self.assertEqual(shipment.leaks(folder), [])

    def test_option_files(self):
        self.check([
            # The launcher expands an @-file in this variable before the
            # loader runs; whatever it holds, the loader cannot judge it first.
            ("harmless @-file", [], {"JDK_JAVA_OPTIONS": "@{files}/harmless.args"}, None, AT_FILE),
            ("the same option without the file", [], {"JDK_JAVA_OPTIONS": "-Dvrel.hidden=1"}, None, None),
            ("@-file with an agent", [], {"JDK_JAVA_OPTIONS": "-Xss2m @{files}/agent.args"}, None, AT_FILE),
            ("@-file, modules left out", ["--limit-modules", "java.base"],
             {"JDK_JAVA_OPTIONS": "@{files}/harmless.args"}, None, AT_FILE),
            ("@-file, runtime without java.management", [], {"JDK_JAVA_OPTIONS": "@{files}/harmless.args"}, "base",
             AT_FILE),
            # On the command line the launcher expands it into the list the loader reads.
            ("@-file with an agent on the command line", ["@{files}/agent.args"], {}, None, LIST + "-javaagent,"),
            ("harmless @-file on the command line", ["@{files}/harmless.args"], {}, None, None),
            ("flags file from a variable", [], {"JAVA_TOOL_OPTIONS": "-XX:Flags={files}/harmless.flags"}, None,
             "JAVA_TOOL_OPTIONS sets -XX:Flags,"),
            ("flags file on the command line", ["-XX:Flags={files}/dump.flags"], {}, None,
             LIST + "-XX:HeapDumpOnOutOfMemoryError,"),
            ("harmless flags file on the command line", ["-XX:Flags={files}/harmless.flags"], {}, None,
             LIST + "-XX:Flags,"),
            ("options file from a variable", [], {"_JAVA_OPTIONS": "-XX:VMOptionsFile={files}/harmless.options"},
             None, "_JAVA_OPTIONS sets -XX:VMOptionsFile,"),
            ("options file on the command line", ["-XX:VMOptionsFile={files}/dump.options"], {}, None,
             LIST + "-XX:HeapDumpOnOutOfMemoryError,"),
        ])

    def test_modules_left_out_or_missing(self):
        self.check([
            ("--limit-modules on the command line", ["--limit-modules", "java.base"], {}, None, NO_MANAGEMENT),
            ("--limit-modules keeping management", ["--limit-modules", "java.base,java.management,jdk.management"],
             {}, None, LIST + "--limit-modules,"),
            ("--limit-modules from the launcher's variable", [], {"JDK_JAVA_OPTIONS": "--limit-modules java.base"},
             None, "JDK_JAVA_OPTIONS sets --limit-modules,"),
            ("a runtime of java.base alone", [], {}, "base", NO_MANAGEMENT),
            ("a runtime without jdk.management", [], {}, "management only", NO_JDK_MANAGEMENT),
            ("a runtime of the modules the README names", [], {}, "enough", None),
            ("start options withheld by a security manager",
             ["-Djava.security.manager", "-Djava.security.policy=={files}/no-management.policy"], {}, None,
             Since(24, "a security manager is installed, which can withhold the start options",
                   SECURITY_MANAGER_UNSUPPORTED)),
        ])

    def test_flags_no_start_option_shows(self):
        without_guard = [o for o in LAUNCHER_JVM_OPTIONS if "DisableAttachMechanism" not in o]
        shipment = FIXTURE["shipment"]
        harness = [*LAUNCHER_JVM_OPTIONS, "-cp", str(FIXTURE["harness"]), "LoaderHarness", str(shipment.archive)]
        # (name, runtime arguments, expected start of the refusal; None: runs)
        cases = [
            ("started without the attach guard", [*without_guard, "-jar", str(shipment.archive)],
             "the runtime's flag DisableAttachMechanism leaves the attach mechanism on"),
            ("run in-process as the launcher runs it", [*harness, "run"], None),
            ("class path wider than the archive", [*harness, "wide"],
             "the runtime's class path holds more than the archive"),
        ] + [(f"{flag} switched on in the running runtime", [*harness, "flag", flag],
              f"the runtime's flag {flag} writes the heap to a file")
             for flag in ("HeapDumpOnOutOfMemoryError", "HeapDumpBeforeFullGC", "HeapDumpAfterFullGC")] + [
            ("PrintClassHistogram switched on in the running runtime", [*harness, "flag", "PrintClassHistogram"],
             "the runtime's flag PrintClassHistogram prints the classes")]

        def run(case):
            folder = shipment.case_folder()
            return folder, subprocess.run([CONFIG["java"], *case[1]], input=shipment.block, capture_output=True,
                                          cwd=folder, env=guard_env.common.clean_env(), timeout=180)

        for (name, _, expected), (folder, result) in zip(cases, guard_env.in_parallel(run, cases)):
            with self.subTest(name):
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(b"sample app started", result.stdout)
                    continue
                self.assertEqual(result.returncode, WATCHED, result.stderr)
                lines = guard_env.loader_lines(result)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("refusing to run: " + expected), lines[0])
                self.assertNotIn(b"sample app started", result.stdout)
                self.assertEqual(shipment.leaks(folder), [])


if __name__ == "__main__":
    run_suite(__doc__)
