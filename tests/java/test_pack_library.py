#!/usr/bin/env python3
"""vrel-pack.jar as a library (vrelrt.packer.VrelPack.run), as a build
tool's plugin calls it inside its own process: each run gives back the exit
code the command line would end with and prints only to the streams it was
handed, a refusal ends nothing, and runs on several threads at once keep
their lines apart.

    python3 tests/java/test_pack_library.py --jars OUT_DIR --pack-jar JAR [--java JAVA]
"""
import subprocess
import tempfile
import unittest
from pathlib import Path

from java_env import CONFIG, COMMITTED_KEY, built_in, clean_env, jdk_tool, run_suite

PROBE = Path(__file__).resolve().parent / "library_probe" / "LibraryProbe.java"
ARCHIVE = built_in.ARCHIVE_NAME


def probe(mode, runs, folder):
    """[(exit code, out lines, err lines)] of the runs, and the process's own
    (status, stdout's last line, stderr)."""
    classes = Path(folder) / "probe-classes"
    if not classes.exists():
        subprocess.run([jdk_tool("javac"), "-cp", str(CONFIG["pack_jar"]), "-d", str(classes), str(PROBE)],
                       check=True, capture_output=True, timeout=300)
    words = [mode]
    for index, options in enumerate(runs):
        words += (["::"] if index else []) + [str(option) for option in options]
    done = subprocess.run([CONFIG["java"], "-cp", "%s:%s" % (classes, CONFIG["pack_jar"]), "LibraryProbe", *words],
                          capture_output=True, text=True, env=clean_env(), timeout=600)
    results = []
    for line in done.stdout.splitlines():
        kind, _, text = line.partition(" ")
        if line.startswith("run exit "):
            results.append((int(line.split()[-1]), [], []))
        elif kind in ("out", "err") and results:
            results[-1][1 if kind == "out" else 2].append(text)
    last = done.stdout.splitlines()[-1] if done.stdout else ""
    return results, (done.returncode, last, done.stderr)


class LibraryEntry(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="vrel-library-")
        self.folder = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def cases(self, tag):
        """(case, options, exit code, out lines or a check, err lines or a check); tag keeps folders apart."""
        app = CONFIG["jars"] / "sample-app.jar"
        missing_key = self.folder / ("missing-%s.key" % tag)
        shipment = self.folder / ("shipment-%s" % tag)
        usage = " (java -jar vrel-pack.jar --help lists the options)"
        made = [lambda out: out[0].startswith("MD5   ") and out[1].startswith("SHA-1 ")
                and out[2] == str(shipment / "launcher.exe") and len(out) == 3]
        return [
            ("an unknown option", ["--no-such-option"], 2, [], ["packer: unknown option --no-such-option" + usage]),
            ("a value missing", ["--jar"], 2, [], ["packer: --jar needs a value (APP.jar)" + usage]),
            ("a missing key file", ["--jar", app, "--key-file", missing_key, "--out", shipment], 1, [],
             [lambda err: len(err) == 1 and err[0].startswith("packer: key file %s: " % missing_key)]),
            ("the archive's name", ["--archive-name"], 0, [ARCHIVE], []),
            ("a shipment", ["--jar", app, "--key-file", COMMITTED_KEY, "--out", shipment], 0, made, []),
        ]

    def check(self, case, got, out, err):
        for name, expected, lines in (("out", out, got[1]), ("err", err, got[2])):
            if expected and callable(expected[0]):
                self.assertTrue(expected[0](lines), "%s: %s %r" % (case, name, lines))
            else:
                self.assertEqual(lines, expected, "%s: %s" % (case, name))

    def assert_process_went_on(self, process):
        status, last, stderr = process
        self.assertEqual((status, last), (0, "probe went on"), stderr)
        self.assertEqual(stderr, "", "a run printed to the process's own standard error")

    def test_runs_one_after_another(self):
        cases = self.cases("sequential")
        # The shipment again: the run says what it replaced, on its own err.
        shipment = cases[-1][1]
        replaced = "packer: replaced what an earlier run left in %s: " % shipment[-1]
        cases.append(("the shipment replaced", shipment, 0, cases[-1][3],
                      [lambda err: len(err) == 1 and err[0].startswith(replaced)]))
        results, process = probe("sequential", [case[1] for case in cases], self.folder)
        self.assert_process_went_on(process)
        self.assertEqual(len(results), len(cases))
        for (case, _, code, out, err), got in zip(cases, results):
            self.assertEqual(got[0], code, "%s: %r" % (case, got))
            self.check(case, got, out, err)
        self.assertEqual(sorted(p.name for p in Path(shipment[-1]).iterdir()),
                         sorted(["launcher.exe", ARCHIVE, built_in.SHIPMENT_LIST]))

    def test_runs_at_once_keep_their_streams(self):
        cases = self.cases("parallel")
        results, process = probe("parallel", [case[1] for case in cases], self.folder)
        self.assert_process_went_on(process)
        self.assertEqual(len(results), len(cases))
        for (case, _, code, out, err), got in zip(cases, results):
            self.assertEqual(got[0], code, "%s: %r" % (case, got))
            self.check(case, got, out, err)


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar, which carries the launcher's template"))
