#!/usr/bin/env python3
"""The Maven plugin, built offline on Debian's artifacts into a local
repository of this suite's own (java/maven-plugin/install.sh) on the build
tree's vrel-pack.jar: `mvn -o package` of the sample project
(samples/maven-app) makes the shipment that runs under the launcher, under
Wine with the runtime relay, with the sample's usual output; each of the
goal's parameters reaches the packer as the option it stands for (the
shipment is the bytes vrel-pack.jar makes with those options); a refusal
fails the build with the packer's line and leaves no shipment.

    python3 tests/java/test_maven_plugin.py --jars OUT_DIR --pack-jar JAR [--java JAVA]

LAUNCHER_TEST_TREE names the build tree whose relay and Wine prefix run the
shipment.
"""
import hashlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib
from pathlib import Path

from java_env import CONFIG, COMMITTED_KEY, REPO, built_in, clean_env, key_fields, run_suite

sys.path.insert(0, str(REPO / "tests" / "wine"))
from relay_env import RelayServer, relay_shipment  # noqa: E402

ARCHIVE = built_in.ARCHIVE_NAME
SAMPLE_SEED = "73616d706c65"
SAMPLE_OUTPUT = ["sample app started with 0 argument(s)",
                 "greeting: Hello from a resource inside the sample application.",
                 "edition: resource edition 1"]
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-maven-")
    FIXTURE["repo"] = Path(FIXTURE["tmp"].name) / "maven-repo"
    done = subprocess.run([str(REPO / "java" / "maven-plugin" / "install.sh"), str(CONFIG["pack_jar"])],
                          env=maven_env(), capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise RuntimeError("install.sh failed: " + done.stdout + done.stderr)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def maven_env():
    return clean_env(VREL_MAVEN_REPO=str(FIXTURE["repo"]))


def sample_project(name, edits=()):
    """A copy of the sample project beside the application and key it names,
    its POM changed by each edit(text) in turn."""
    top = Path(FIXTURE["tmp"].name) / name
    shutil.copytree(REPO / "samples" / "maven-app", top / "maven-app")
    shutil.copytree(REPO / "samples" / "app", top / "app")
    shutil.copy(COMMITTED_KEY, top / "sample.key")
    pom = top / "maven-app" / "pom.xml"
    text = pom.read_text()
    for edit in edits:
        text = edit(text)
    pom.write_text(text)
    return top / "maven-app"


def insert_after(marker, text):
    def edit(pom):
        assert pom.count(marker) == 1, marker
        return pom.replace(marker, marker + text)
    return edit


def package(project, *properties):
    """(exit status, Maven's output without colour codes, seconds) of mvn -o package."""
    started = time.monotonic()
    done = subprocess.run([str(REPO / "tools" / "mvn_offline.sh"), "-f", str(project / "pom.xml"), *properties,
                           "package"], env=maven_env(), capture_output=True, text=True, timeout=600)
    output = re.sub(r"\x1b\[[0-9;]*m", "", done.stdout + done.stderr)
    return done.returncode, output, time.monotonic() - started


def files(folder):
    """{relative path: SHA-256} of every file under folder."""
    return {str(p.relative_to(folder)): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(Path(folder).rglob("*")) if p.is_file()}


def png(size):
    """A size x size RGB PNG."""
    rows = b"".join(b"\0" + bytes((x * 5 + y) % 256 for x in range(size * 3)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class SampleProject(unittest.TestCase):
    def test_the_poms_and_the_guide_name_the_packers_version(self):
        # Maven takes a plugin's version literally: each place that names it must name the packer's.
        plugin = r"<artifactId>vrel-pack-maven-plugin</artifactId>\s*<version>([^<]*)</version>"
        for path in (REPO / "java" / "maven-plugin" / "pom.xml", REPO / "samples" / "maven-app" / "pom.xml",
                     REPO / "docs" / "vendor.md"):
            with self.subTest(path.name):
                self.assertEqual(re.findall(plugin, path.read_text()), [built_in.PACKER_VERSION])

    def test_package_makes_the_shipment_the_launcher_runs(self):
        project = sample_project("sample")
        status, output, seconds = package(project)
        print("\nmvn -o package of the sample: %.1f s" % seconds, file=sys.stderr)
        self.assertEqual(status, 0, output)
        shipment = project / "target" / "shipment"
        self.assertEqual(sorted(files(shipment)), sorted(["launcher.exe", ARCHIVE, built_in.SHIPMENT_LIST]))
        # The packer's results reach Maven's log as lines of their own.
        self.assertRegex(output, r"\[INFO\] MD5   [0-9a-f]{32}\n\[INFO\] SHA-1 [0-9a-f]{40}\n\[INFO\] %s\n"
                         % re.escape(str(shipment / "launcher.exe")))
        self.assertNotIn(key_fields(COMMITTED_KEY)[3].decode(), output)
        folder = Path(FIXTURE["tmp"].name) / "run-sample"
        folder.mkdir()
        runnable = relay_shipment(folder, launcher=shipment / "launcher.exe", archive=shipment / ARCHIVE)
        with RelayServer(runnable.bin, log_folder=folder) as server:
            code, out, err = runnable.run(timeout=180)
            if server.connections() > 0:
                server.wait(30)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines(), SAMPLE_OUTPUT)

    def test_each_parameter_is_its_option(self):
        icon = Path(FIXTURE["tmp"].name) / "icon.png"
        icon.write_bytes(png(256))
        lists = ("<plainJars><plainJar>${project.build.directory}/lib/helper.jar</plainJar></plainJars>"
                 "<admittedCodeFolders><folder>data/</folder></admittedCodeFolders>"
                 "<options><option>--iterations</option><option>1500</option></options>")
        class_path = "<manifestEntries><Class-Path>lib/helper.jar data/</Class-Path></manifestEntries>"
        # (case, POM edits, Maven properties, the same as vrel-pack.jar's options)
        cases = [
            ("the sample's own", [], [], []),
            ("properties", [], ["-Dvrel.iterations=2000", "-Dvrel.icon=%s" % icon, "-Dvrel.seed=0a0b"],
             ["--iterations", "2000", "--icon", icon, "--seed", "0a0b"]),
            ("the lists in the POM",
             [insert_after("<goals><goal>pack</goal></goals>", "<configuration>%s</configuration>" % lists),
              insert_after("</manifest>", class_path)], [],
             ["--plain", "target/lib/helper.jar", "--admit-code", "data/", "--iterations", "1500"]),
        ]
        for index, (case, edits, properties, options) in enumerate(cases):
            with self.subTest(case):
                project = sample_project("parameters-%d" % index, edits)
                target = project / "target"
                (target / "lib").mkdir(parents=True)
                with zipfile.ZipFile(target / "lib" / "helper.jar", "w") as helper:
                    helper.writestr("helper/note.txt", "kept plain")
                (target / "data").mkdir()
                (target / "data" / "note.txt").write_text("a folder of the Class-Path")
                status, output, _ = package(project, *properties)
                self.assertEqual(status, 0, output)
                expected = target / "by-the-jar"
                given = ["--seed", SAMPLE_SEED] if "--seed" not in options else []
                done = subprocess.run(
                    [CONFIG["java"], "-jar", str(CONFIG["pack_jar"]), "--jar", "target/sample-app-1.0.jar",
                     "--key-file", str(COMMITTED_KEY), "--out", str(expected), *given, *map(str, options)],
                    cwd=project, capture_output=True, text=True, env=clean_env(), timeout=300)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(files(target / "shipment"), files(expected))

    def test_a_refusal_fails_the_build_with_the_packers_line(self):
        missing = Path(FIXTURE["tmp"].name) / "no-such.key"
        usage = " (java -jar vrel-pack.jar --help lists the options)"
        # (case, Maven properties, exit code, the packer's line)
        cases = [
            ("a key file that is not there", ["-Dvrel.keyFile=%s" % missing], 1,
             "packer: key file %s: cannot be read" % missing),
            ("iterations out of range", ["-Dvrel.iterations=5"], 2,
             "packer: --iterations needs a whole number from 1000 to 10000000" + usage),
        ]
        for index, (case, properties, code, line) in enumerate(cases):
            with self.subTest(case):
                project = sample_project("refused-%d" % index)
                status, output, _ = package(project, *properties)
                self.assertNotEqual(status, 0, output)
                self.assertIn("[ERROR] %s" % line, output)
                self.assertIn("vrel-pack refused with exit code %d: %s" % (code, line), output)
                self.assertFalse((project / "target" / "shipment").exists())
                self.assertTrue((project / "target" / "sample-app-1.0.jar").exists(), "the jar came first")


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar, which carries the launcher's template"))
