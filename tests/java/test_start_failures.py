#!/usr/bin/env python3
"""Whatever stops the loader's start before the application's main ends in
one line and an exit code of the loader's: a start option that the runtime
reads only once the loader runs, with a value it cannot take, is named by the
guard where the guard refuses it, and said otherwise; the runtime's own code
failing under the start is said by what it threw. Each case runs on every
JDK installed here, through each variable a runtime reads options from and on
the command line, beside the plain jar: where the option does no harm it runs
as plain, and where the runtime stops before any jar runs it stops as plain.

    python3 tests/java/test_start_failures.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import (CONFIG, LAUNCHER_JVM_OPTIONS, OPTION_VARIABLES, RUNTIME_FAILED, WATCHED, Since,  # noqa: E402
                      installed_runtimes, run_suite)

COMMAND_LINE = "command line"
SOURCES = list(OPTION_VARIABLES) + [COMMAND_LINE]


class Refused:
    """The guard's refusal naming the option and where it came from."""

    def __init__(self, name):
        self.name = name


class Says:
    """One line of the loader's that starts with the text, and its exit code."""

    def __init__(self, text, code):
        self.text, self.code = text, code


RUNS_AS_PLAIN, STOPS_AS_PLAIN = "runs as plain", "the runtime stops before any jar runs, as plain"
UNREADABLE = Says("refusing to run: cannot read the runtime's start options (", WATCHED)

# (case, options, outcome): a Refused, a Says, one of the two as plain, a
# Since of them, or {source: outcome} with None for every other source. Where
# the option keeps the runtime from starting its management, the guard cannot
# read the command line, and names the option only from a variable's words,
# which it reads itself (17 here; the releases between were not tried).
START_FAILURES = [
    ("a file system provider the archive does not hold", ["-Djava.nio.file.spi.DefaultFileSystemProvider=no.Such"],
     Refused("-Djava.nio.file.spi.DefaultFileSystemProvider")),
    ("file names written with another separator", ["-Dfile.separator=:"],
     Since(25, {COMMAND_LINE: UNREADABLE, None: Refused("-Dfile.separator")}, Refused("-Dfile.separator"))),
    ("the runtime's own files looked for elsewhere", ["-Djava.home=/no/such"],
     Since(25, {COMMAND_LINE: UNREADABLE, None: Refused("-Djava.home")}, Refused("-Djava.home"))),
    # 17's reflection parses it at its first use, which the runtime's management makes.
    ("a reflection threshold that is no number", ["-Dsun.reflect.inflationThreshold=abc"],
     Since(25, Says(UNREADABLE.text + "java.lang.BootstrapMethodError, from ", WATCHED), RUNS_AS_PLAIN)),
    ("a logging manager that does not exist", ["-Djava.util.logging.manager=no.Such"], RUNS_AS_PLAIN),
    ("an encoding of a name no charset has", ["-Dfile.encoding=!!"], Since(25, STOPS_AS_PLAIN, RUNS_AS_PLAIN)),
    # It would deny the loader its own archive; from 24 the runtime refuses to start with one.
    ("the default security manager", ["-Djava.security.manager"],
     Since(24, Says("refusing to run: a security manager is installed", WATCHED), STOPS_AS_PLAIN)),
    ("a security manager that does not exist", ["-Djava.security.manager=no.Such"], STOPS_AS_PLAIN),
    ("a jar version that is no number", ["-Djdk.util.jar.version=abc"], STOPS_AS_PLAIN),
]

FIXTURE = {}


def setUpModule():
    shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
    FIXTURE.update(shipment=shipment, runtimes=installed_runtimes(),
                   harness=guard_env.build_jar(shipment.folder, guard_env.HARNESS, ["Main-Class: LoaderHarness"]))


def tearDownModule():
    FIXTURE["shipment"].cleanup()


def outcome_at(outcome, release, source):
    while isinstance(outcome, (Since, dict)):
        outcome = outcome.at(release) if isinstance(outcome, Since) else outcome.get(source, outcome.get(None))
    return outcome


def run(options, release, source, target=None):
    """The archive, or target, on that release with the options from the source."""
    shipment = FIXTURE["shipment"]
    java = FIXTURE["runtimes"][release]
    if source == COMMAND_LINE:
        return shipment.run(shipment.case_folder(), jvm=options, target=target, java=java)
    return shipment.run(shipment.case_folder(), env={source: " ".join(options)}, target=target, java=java)


class StartFailuresInOneLine(unittest.TestCase):
    def test_each_start_failure_on_each_release_through_each_source(self):
        cases = [(case, options, release, source, outcome_at(outcome, release, source))
                 for case, options, outcome in START_FAILURES for release in FIXTURE["runtimes"] for source in SOURCES]
        plain_cases = sorted({(tuple(options), release) for _, options, release, _, _ in cases})
        plain = dict(zip(plain_cases, guard_env.in_parallel(
            lambda case: run(list(case[0]), case[1], COMMAND_LINE, target=FIXTURE["shipment"].jar), plain_cases)))
        results = guard_env.in_parallel(lambda case: run(*case[1:4]), cases)
        for (case, options, release, source, outcome), result in zip(cases, results):
            with self.subTest(case, release=release, source=source):
                lines = guard_env.loader_lines(result)
                if outcome in (RUNS_AS_PLAIN, STOPS_AS_PLAIN):
                    expected = plain[(tuple(options), release)]
                    self.assertEqual((result.returncode == 0, result.returncode), (outcome == RUNS_AS_PLAIN,
                                                                                   expected.returncode), lines)
                    self.assertEqual(result.stdout, expected.stdout)
                    self.assertEqual(lines, guard_env.loader_lines(expected))
                    continue
                self.assertNotIn(b"sample app started", result.stdout)
                self.assertEqual(len(lines), 1, lines)
                if isinstance(outcome, Refused):
                    where = ("the runtime's start options set " if source == COMMAND_LINE else source + " sets ")
                    self.assertEqual(result.returncode, WATCHED, lines)
                    self.assertTrue(lines[0].startswith("refusing to run: " + where + outcome.name), lines[0])
                else:
                    self.assertEqual(result.returncode, outcome.code, lines)
                    self.assertTrue(lines[0].startswith(outcome.text), lines[0])
                for value in (option.partition("=")[2] for option in options):
                    self.assertFalse(len(value) > 3 and value in lines[0], "the line repeats a value")

    def test_the_runtimes_own_code_failing_under_the_start(self):
        # A URL handler factory set before the loader runs, as only code run
        # before it can, makes the runtime throw when the loader sets its own.
        shipment = FIXTURE["shipment"]
        result = subprocess.run([CONFIG["java"], *LAUNCHER_JVM_OPTIONS, "-cp", str(FIXTURE["harness"]),
                                 "LoaderHarness", str(shipment.archive), "factory"], input=shipment.block,
                                capture_output=True, cwd=shipment.case_folder(), env=guard_env.common.clean_env(),
                                timeout=180)
        self.assertEqual((result.returncode, guard_env.loader_lines(result)),
                         (RUNTIME_FAILED, ["the Java runtime failed in its own code before the application started"
                                           " (java.lang.Error)"]), result.stderr)


if __name__ == "__main__":
    run_suite(__doc__)
