#!/usr/bin/env python3
"""The private runtime as the README's vendor flow makes it: jlink with the
modules it names and --generate-cds-archive, so that the runtime carries a
class-data archive of its own classes (the runtime reads its default archive
at every start; the launcher's command line names none). The archive is
there and usable, and the sample and Maven's comparator run packed through
it as they run plain.

    python3 tests/java/test_vendor_runtime.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guard_env  # noqa: E402
from java_env import CONFIG, LAUNCHER_JVM_OPTIONS, clean_env, run_suite  # noqa: E402

# The vendor flow's jlink line, with the sample's and the comparator's modules (java.base alone).
MODULES = "java.base,java.management,jdk.management"
MAVEN_JARS = [Path("/usr/share/java/maven3-artifact.jar"), Path("/usr/share/java/maven-artifact.jar")]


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


if __name__ == "__main__":
    run_suite(__doc__)
