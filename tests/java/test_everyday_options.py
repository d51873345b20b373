#!/usr/bin/env python3
"""What users set for everyday reasons still runs the application as it runs
without them: a proxy, a trust store, an encoding, a language, a time zone, a
heap or stack size, a collector, a processor count. Each is tried through
each variable a runtime reads options from and on the command line.

    python3 tests/java/test_everyday_options.py --jars OUT_DIR [--java JAVA]
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, OPTION_VARIABLES, run_suite  # noqa: E402

COMMAND_LINE = "command line"
SOURCES = list(OPTION_VARIABLES) + [COMMAND_LINE]

# {fixture} is a folder of the suite's own.
EVERYDAY = [
    ("a proxy", ["-Dhttps.proxyHost=127.0.0.1", "-Dhttps.proxyPort=3128", "-Dhttp.nonProxyHosts=localhost|127.*"]),
    ("a trust store", ["-Djavax.net.ssl.trustStore={fixture}/trust.p12", "-Djavax.net.ssl.trustStorePassword=x"]),
    ("an encoding", ["-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8"]),
    ("a language", ["-Duser.language=de", "-Duser.country=DE"]),
    ("a time zone", ["-Duser.timezone=UTC"]),
    ("no display", ["-Djava.awt.headless=true"]),
    ("IPv4 only", ["-Djava.net.preferIPv4Stack=true"]),
    ("a home of its own", ["-Duser.home={fixture}"]),
    ("a property whose value looks like a refused option", ["-Dvrel.note=-javaagent:x.jar"]),
    ("a larger heap", ["-Xmx2g"]),
    ("a smaller heap, spelled out", ["-Xms64m", "-XX:MaxHeapSize=512m", "-XX:NewSize=32m"]),
    ("a share of the machine's memory", ["-XX:MaxRAMPercentage=50"]),
    ("a share with a fraction", ["-XX:InitialRAMPercentage=12.5"]),
    ("a deeper stack", ["-Xss2m"]),
    ("a metaspace limit", ["-XX:MaxMetaspaceSize=256m"]),
    ("G1", ["-XX:+UseG1GC", "-XX:MaxGCPauseMillis=100"]),
    ("the parallel collector", ["-XX:+UseParallelGC", "-XX:ParallelGCThreads=2"]),
    ("the serial collector", ["-XX:+UseSerialGC"]),
    ("ZGC", ["-XX:+UseZGC"]),
    ("the collector that never collects", ["-XX:+UnlockExperimentalVMOptions", "-XX:+UseEpsilonGC"]),
    ("two processors", ["-XX:ActiveProcessorCount=2"]),
    ("no container limits", ["-XX:-UseContainerSupport"]),
    ("no class data archive", ["-Xshare:off"]),
]

FIXTURE = {}


def setUpModule():
    shipment = guard_env.Shipment(CONFIG["jars"] / "sample-app.jar")
    good = shipment.run(shipment.case_folder())
    if good.returncode != 0 or not good.stdout:
        raise RuntimeError("the archive does not run: %r" % good.stderr)
    FIXTURE.update(shipment=shipment, good=good.stdout)


def tearDownModule():
    FIXTURE["shipment"].cleanup()


def run_from(source, options):
    shipment = FIXTURE["shipment"]
    folder = shipment.case_folder()
    given = [option.format(fixture=shipment.folder) for option in options]
    if source == COMMAND_LINE:
        return shipment.run(folder, jvm=given)
    return shipment.run(folder, env={source: " ".join(given)})


class RunsAsWithout(unittest.TestCase):
    def test_everyday_options_through_each_variable_and_the_command_line(self):
        cases = [(name, options, source) for name, options in EVERYDAY for source in SOURCES]
        results = guard_env.in_parallel(lambda case: run_from(case[2], case[1]), cases)
        for (name, _, source), result in zip(cases, results):
            with self.subTest(name, source=source):
                self.assertEqual(result.returncode, 0, result.stderr)
                # The runtime's own warnings on a choice it would make otherwise go to standard output.
                printed = b"".join(line for line in result.stdout.splitlines(keepends=True)
                                   if not (line.startswith(b"[") and b"][warning][" in line))
                self.assertEqual(printed, FIXTURE["good"])
                self.assertEqual(guard_env.loader_lines(result), [])


if __name__ == "__main__":
    run_suite(__doc__)
