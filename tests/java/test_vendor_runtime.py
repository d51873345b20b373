#!/usr/bin/env python3
"""The private runtime as the README's vendor flow makes it: jlink with the
modules it names and --generate-cds-archive, so that the runtime carries a
class-data archive of its own classes (the runtime reads its default archive
at every start; the launcher's command line names none). The archive is
there and usable, and the sample and Maven's comparator run packed through
it as they run plain. A runtime that carries the packer's runtime options
(--runtime-options, through jlink --add-options) runs the sample as plain and
prints nothing of its own, jlink cannot give it a class-data archive too, and
a runtime whose own options make another class loader the system's is
refused in one line.

    python3 tests/java/test_vendor_runtime.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, WATCHED, clean_env, run_suite, runtime_options  # noqa: E402

# The vendor flow's jlink line, with the sample's and the comparator's modules (java.base alone).
MODULES = "java.base,java.management,jdk.management"
MAVEN_JARS = [Path("/usr/share/java/maven3-artifact.jar"), Path("/usr/share/java/maven-artifact.jar")]
# A module of the suite's own whose class loader a runtime's options can make the system's.
OTHER_LOADER = Path(__file__).resolve().parent / "other_loader"
# (case, the runtime's own options, what the loader refuses: the option it names, or None where it runs as plain).
IMAGE_OPTIONS = [
    ("the packer's runtime options", None, None),
    ("another class loader as the system's", ["-Djava.system.class.loader=vreltest.loader.OtherLoader"],
     "-Djava.system.class.loader"),
]


class VendorRuntime(unittest.TestCase):
    def test_the_runtime_carries_its_class_data_archive_and_runs_the_archive(self):
        with tempfile.TemporaryDirectory(prefix="vrel-vendor-") as tmp:
            runtime = Path(tmp) / "jre"
            linked = subprocess.run([guard_env.jdk_tool("jlink"), "--add-modules", MODULES,
                                     "--generate-cds-archive", "--output", str(runtime)],
                                    capture_output=True, timeout=300)
            self.assertEqual(linked.returncode, 0, linked.stderr)
            java = str(runtime / "bin" / "java")
            archives = sorted(runtime.rglob("classes*.jsa"))
            self.assertTrue(archives, "jlink wrote no class-data archive")
            # -Xshare:on refuses to start without a usable archive, where the default quietly goes on without.
            shared = subprocess.run([java, *LAUNCHER_JVM_OPTIONS, "-Xshare:on", "-version"], capture_output=True,
                                    timeout=60)
            self.assertEqual(shared.returncode, 0, shared.stderr)
            apps = [("sample", CONFIG["jars"] / "sample-app.jar", [])]
            maven = next((p for p in MAVEN_JARS if p.exists()), None)
            if maven:
                apps.append(("Maven's comparator", maven, ["1.0", "1.0.1-SNAPSHOT"]))
            for name, jar, args in apps:
                with self.subTest(app=name):
                    shipment = guard_env.Shipment(jar, args=args)
                    self.addCleanup(shipment.cleanup)
                    folder = shipment.case_folder()
                    plain = subprocess.run([java, *LAUNCHER_JVM_OPTIONS, "-jar", str(jar), *args], cwd=folder,
                                           capture_output=True, env=clean_env(), timeout=120)
                    packed = shipment.run(folder, java=java)
                    self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                     (plain.returncode, plain.stdout, plain.stderr))


class RuntimeOptions(unittest.TestCase):
    def test_a_runtime_with_its_own_options_runs_as_plain_or_is_refused(self):
        options = runtime_options()
        self.assertTrue(options and all(option.startswith("-") for option in options), options)
        with tempfile.TemporaryDirectory(prefix="vrel-vendor-options-") as tmp:
            modules = Path(tmp) / "modules"
            subprocess.run([guard_env.jdk_tool("javac"), "-d", str(modules),
                            *[str(p) for p in sorted(OTHER_LOADER.rglob("*.java"))]],
                           check=True, capture_output=True, timeout=300)
            jar = CONFIG["jars"] / "sample-app.jar"
            plain = subprocess.run([CONFIG["java"], *LAUNCHER_JVM_OPTIONS, "-jar", str(jar)], capture_output=True,
                                   env=clean_env(), timeout=120)
            shipment = guard_env.Shipment(jar)
            self.addCleanup(shipment.cleanup)
            for case, given, refused in IMAGE_OPTIONS:
                with self.subTest(case):
                    runtime = Path(tmp) / case.replace(" ", "-")
                    guard_env.link_runtime(runtime, MODULES + ",vreltest.loader", modules, given or options)
                    folder = shipment.case_folder()
                    packed = shipment.run(folder, java=str(runtime / "bin" / "java"))
                    if refused is None:
                        self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                         (plain.returncode, plain.stdout, plain.stderr))
                        continue
                    self.assertEqual(packed.returncode, WATCHED, packed.stderr)
                    self.assertEqual(packed.stdout, b"")
                    self.assertEqual(guard_env.loader_lines(packed),
                                     ["refusing to run: the runtime's start options set %s (it makes another class"
                                      " loader the system's, which loads the loader and sees all it loads)" % refused])
                    self.assertEqual(shipment.leaks(folder), [])

    def test_jlink_makes_no_class_data_archive_for_a_runtime_with_the_options(self):
        # Making the archive starts the new runtime, whose options name a class that only the archive holds.
        with tempfile.TemporaryDirectory(prefix="vrel-vendor-options-") as tmp:
            linked = subprocess.run([guard_env.jdk_tool("jlink"), "--add-modules", MODULES, "--generate-cds-archive",
                                     "--add-options=" + " ".join(runtime_options()), "--output", str(Path(tmp) / "jre")],
                                    capture_output=True, timeout=300)
            self.assertNotEqual(linked.returncode, 0)
            self.assertIn(b"Failed creating CDS archive", linked.stdout + linked.stderr)


if __name__ == "__main__":
    run_suite(__doc__)
