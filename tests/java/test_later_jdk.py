#!/usr/bin/env python3
"""The jars built by a later JDK than the suite's: java/build-jars.sh
builds them with that JDK's javac and jar, warnings still errors, as Java 8
class files; their vrel-pack.jar packs the sample into the same shipment
whichever runtime runs it, and the archive runs on the later runtime and on
the suite's. Against the suite's own jars, only class files may differ:
javac's code generation changes between releases (javac 18 and later leave
out an inner class's unused reference to its outer instance, javac 21 and
later record the parameters a compiler adds to a constructor and compile a
switch over an enum without a helper class), so the loader inside every
archive is the same bytes only for the same JDK release. The manifest
differs in the compiler its Created-By names, which --version shows, so
the two builds can be told apart; the template and every other file are
the same bytes. Skipped, saying so, where no later JDK is installed under
/usr/lib/jvm.

    python3 tests/java/test_later_jdk.py --jars OUT_DIR --pack-jar JAR --template EXE [--java JAVA]
"""
import os
import re
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, LAUNCHER_JVM_OPTIONS, REPO, ToolTestCase, built_in, clean_env,
                      installed_runtimes, key_block, key_fields, run_suite, runtime_release)

LOADER_CLASSES = "vrelrt/packer/loader-classes.list"
MANIFEST = "META-INF/MANIFEST.MF"
# build-jars.sh's line in every jar's manifest, naming the compiler.
CREATED_BY = re.compile(rb"^Created-By: build-jars\.sh with javac (\d+)[\w.+-]*\r?$", re.M)
SEED = "6c61746572"
FIXTURE = {}


def later_jdk():
    """The bin folder of the newest JDK under /usr/lib/jvm that is later than
    the suite's, and its feature release; (None, own release) without one."""
    own = runtime_release()
    later = [(release, Path(java).parent) for release, java in installed_runtimes().items() if release > own]
    later = [(release, bin_dir) for release, bin_dir in later
             if (bin_dir / "javac").exists() and (bin_dir / "jar").exists()]
    if not later:
        return None, own
    release, bin_dir = later[-1]
    return bin_dir, release


def contents(jar):
    with zipfile.ZipFile(jar) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


def setUpModule():
    bin_dir, feature = later_jdk()
    if bin_dir is None:
        print(f"skipped: no JDK later than release {feature} under /usr/lib/jvm", flush=True)
        raise unittest.SkipTest(f"no JDK later than release {feature} installed")
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-later-jdk-")
    jars = Path(FIXTURE["tmp"].name) / "jars"
    env = dict(os.environ, JAVAC=str(bin_dir / "javac"), JAR=str(bin_dir / "jar"))
    built = subprocess.run(["sh", str(REPO / "java" / "build-jars.sh"), str(jars), CONFIG["template"]],
                           capture_output=True, env=env, timeout=600)
    FIXTURE.update(bin=bin_dir, feature=feature, jars=jars, built=built)
    print(f"building with the JDK of release {feature} in {bin_dir.parent}", flush=True)


def tearDownModule():
    if "tmp" in FIXTURE:
        FIXTURE["tmp"].cleanup()


class LaterJdkBuild(ToolTestCase):
    def setUp(self):
        built = FIXTURE["built"]
        self.assertEqual(built.returncode, 0, built.stderr.decode(errors="replace"))

    def test_builds_without_a_warning(self):
        self.assertEqual(FIXTURE["built"].stderr, b"", "build-jars.sh passed on a javac warning")

    def test_classes_are_java_8_class_files(self):
        for name, data in contents(FIXTURE["jars"] / "vrel-pack.jar").items():
            if name.endswith(".class"):
                self.assertEqual(int.from_bytes(data[6:8], "big"), 52, f"{name} is not a Java 8 class file")

    def test_only_class_files_differ_from_the_suites_jars(self):
        for jar in ("vrel-pack.jar", "sample-app.jar"):
            own = contents(Path(CONFIG["pack_jar"]) if jar == "vrel-pack.jar" else CONFIG["jars"] / jar)
            later = contents(FIXTURE["jars"] / jar)
            for name in sorted(set(own) | set(later)):
                if name.endswith(".class") or name == LOADER_CLASSES:
                    continue
                if name == MANIFEST:
                    releases = [int(CREATED_BY.search(m[name]).group(1)) for m in (own, later)]
                    self.assertEqual(releases, [runtime_release(), FIXTURE["feature"]], f"{jar}: its Created-By")
                    own[name], later[name] = (CREATED_BY.sub(b"", m[name]) for m in (own, later))
                self.assertEqual(own.get(name), later.get(name), f"{jar}: {name} differs between the JDKs")
        # The packer copies exactly the loader classes its list names, which
        # may be other files than the suite's javac made.
        later = contents(FIXTURE["jars"] / "vrel-pack.jar")
        listed = later[LOADER_CLASSES].decode().split()
        self.assertEqual(listed, sorted(n for n in later if n.startswith("vrelrt/loader/") and n.endswith(".class")))

    def test_version_names_the_compiler_of_each_build(self):
        # Both packers of each build, run by the suite's runtime: the lines
        # differ between the builds in the compiler they name alone.
        lines = {}
        for build, jars in (("own", {"packer.jar": CONFIG["jars"] / "packer.jar", "vrel-pack.jar": CONFIG["pack_jar"]}),
                            ("later", {name: FIXTURE["jars"] / name for name in ("packer.jar", "vrel-pack.jar")})):
            for name, jar in jars.items():
                shown = subprocess.run([CONFIG["java"], "-jar", str(jar), "--version"], capture_output=True,
                                       env=clean_env(), timeout=120)
                self.assertEqual((shown.returncode, shown.stderr), (0, b""), f"{build} {name}")
                lines[build, name] = shown.stdout.decode()
        for name in ("packer.jar", "vrel-pack.jar"):
            with self.subTest(name):
                own, later = lines["own", name], lines["later", name]
                self.assertNotEqual(own, later)
                built = [re.search(r"; built by javac (\d+)[\w.+-]* as class files of version 52\.0[;\n]", line)
                         for line in (own, later)]
                self.assertTrue(all(built), (own, later))
                self.assertEqual([int(b.group(1)) for b in built], [runtime_release(), FIXTURE["feature"]])
                self.assertEqual(own.replace(built[0].group(0), ""), later.replace(built[1].group(0), ""))

    def test_the_sample_packs_the_same_on_both_runtimes_and_runs_on_both(self):
        pack_jar = FIXTURE["jars"] / "vrel-pack.jar"
        folders = {}
        for label, java in (("later", FIXTURE["bin"] / "java"), ("own", CONFIG["java"])):
            out = Path(FIXTURE["tmp"].name) / f"ship-{label}"
            packed = subprocess.run([str(java), "-jar", str(pack_jar), "--jar", str(FIXTURE["jars"] / "sample-app.jar"),
                                     "--key-file", str(COMMITTED_KEY), "--seed", SEED, "--out", str(out)],
                                    capture_output=True, env=clean_env(), timeout=300)
            self.assertEqual(packed.returncode, 0, packed.stderr.decode(errors="replace"))
            folders[label] = out
        for name in ("launcher.exe", built_in.ARCHIVE_NAME):
            self.assertEqual((folders["later"] / name).read_bytes(), (folders["own"] / name).read_bytes(),
                             f"{name} depends on the runtime that ran the packer")

        block = key_block(key_fields(COMMITTED_KEY))
        archive = folders["later"] / built_in.ARCHIVE_NAME
        plain = subprocess.run([CONFIG["java"], "-jar", str(CONFIG["jars"] / "sample-app.jar")],
                               capture_output=True, env=clean_env(), timeout=300)
        self.assertIn(b"sample app started", plain.stdout)
        for label, java in (("later", FIXTURE["bin"] / "java"), ("own", CONFIG["java"])):
            ran = subprocess.run([str(java), *LAUNCHER_JVM_OPTIONS, "-jar", str(archive)], input=block,
                                 capture_output=True, env=clean_env(), timeout=300)
            self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (0, plain.stdout, b""),
                             f"the archive on the {label} runtime")


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar with the launcher's template"),
              ("--template", "the launcher's template, which build-jars.sh puts into vrel-pack.jar"))
