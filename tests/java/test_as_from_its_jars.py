#!/usr/bin/env python3
"""The probe application (tests/java/probe), built as a vendor ships one
(a main jar, library jars its Class-Path names, a folder), runs from its
jars and from the archive, and must print the same: its resource URLs and
their connections, directory and multi-release entries, manifests,
packages, code sources and signers, class-path order and services, the
context loaders of other threads, and the way a launch fails. It runs once
compiled for 17 and once for 8, both on the machine's runtime.

    python3 tests/java/test_as_from_its_jars.py --jars OUT_DIR [--java JAVA]
"""
import concurrent.futures
import re
import shutil
import tempfile
import zipfile
from pathlib import Path

import java_env as common
import probe_build
from time_stamp_authority import TimeStampAuthority

RELEASES = ("17", "8")
# (name, environment): each run is made from the jars and from the archive.
MODES = (("report", {}), ("uncaught exception", {"PROBE_MODE": "throw"}),
         ("missing class", {"PROBE_MODE": "missing"}), ("failing static initialiser", {"PROBE_CLINIT": "1"}),
         ("own stack trace", {"PROBE_MODE": "selftrace"}))
RUN_SECONDS = 120
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-probe-")
    tmp = Path(FIXTURE["tmp"].name)
    java = common.CONFIG["java"]
    store = probe_build.keystore(java, tmp)
    FIXTURE["fields"] = common.key_fields(common.COMMITTED_KEY)
    with TimeStampAuthority() as tsa, concurrent.futures.ThreadPoolExecutor(len(RELEASES)) as pool:
        built = dict(zip(RELEASES, pool.map(lambda release: shipments(java, release, tmp, store, tsa.url),
                                            RELEASES)))
    FIXTURE["shipments"] = built
    jobs = [(release, mode, env) for release in RELEASES for mode, env in MODES]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        runs = list(pool.map(lambda job: (job[:2], both_ways(built[job[0]], job[2])), jobs))
    FIXTURE["runs"] = dict(runs)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def shipments(java, release, tmp, store, tsa_url):
    """(plain folder, packed folder, packer result) for one release."""
    plain = tmp / ("plain-" + release)
    plain.mkdir()
    main = probe_build.build(java, release, plain, store, tsa_url)
    packed = tmp / ("packed-" + release)
    packed.mkdir()
    # The archive takes the main jar's name, so both runs' code sources read alike.
    packer = common.pack(main, common.COMMITTED_KEY, packed / "probe.jar", "--plain", plain / "lib" / "plain.jar")
    if packer.returncode != 0:
        raise RuntimeError("packing the probe failed: " + packer.stderr.decode(errors="replace"))
    # A folder on the Class-Path is shipped as it is, beside the archive.
    shutil.copytree(plain / "conf", packed / "conf")
    for folder in (plain, packed):
        probe_build.add_late_jar(folder)
    return plain, packed, packer


def both_ways(shipment, env):
    plain, packed, _ = shipment
    block = common.key_block(FIXTURE["fields"])
    from_jar = common.run_jar(plain / "probe.jar", env=env, cwd=plain, timeout=RUN_SECONDS)
    from_archive = common.run_jar(packed / "probe.jar", block, env=env, cwd=packed, timeout=RUN_SECONDS)
    return from_jar, from_archive


def lines(data):
    return data.decode("utf-8", "replace").splitlines()


class RunsAsFromItsJars(common.ToolTestCase):
    def test_every_report_line_matches(self):
        for release in RELEASES:
            plain, packed = FIXTURE["runs"][(release, "report")]
            with self.subTest(release=release):
                self.assertEqual((plain.returncode, plain.stderr), (0, b""))
                self.assertGreater(len(lines(plain.stdout)), 60)
                for number, (want, got) in enumerate(zip(lines(plain.stdout), lines(packed.stdout))):
                    self.assertEqual(got, want, "release %s, line %d" % (release, number + 1))
                self.assertEqual(len(lines(packed.stdout)), len(lines(plain.stdout)))
                self.assertEqual((packed.returncode, packed.stderr), (0, b""))

    def test_the_report_sees_what_each_item_is_about(self):
        """The plain run itself shows each behaviour, so equal lines mean the archive gives it too."""
        plain, _ = FIXTURE["runs"][("17", "report")]
        printed = dict(line.split(": ", 1) for line in lines(plain.stdout))
        cases = [
            ("url", "<probe.jar>/probe/data/a.xsd"),
            ("sibling reads", '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>'),
            ("xml with relative DTD", "entity from the relative DTD"),
            ("type <probe.jar>/probe/data/a.xml", "application/xml"),
            ("url URI resolves", "java.lang.IllegalArgumentException"),
            ("type <probe.jar>/probe/Probe.class", "application/java-vm"),
            ("type <probe.jar>/probe/data/page.bin", "image/gif"),
            ("times", "compiled is newer: true"),
            ("dir without slash", "<probe.jar>/probe/data"),
            ("dirs in every jar", "[<probe.jar>/probe/data/, <lib/a.jar>/probe/data]"),
            ("dir of a jar without dir entries", "null"),
            ("folder resource", "HOME/conf/settings.txt"),
            ("versioned class", "9"),
            ("versioned resource", "<probe.jar>/META-INF/versions/11/probe/mr.txt"),
            ("sealed package", "sealed-section true true"),
            ("opened by the manifest", "true"),
            ("exported by the manifest", "CN=x"),
            ("code source probe.signed.S", "CN=Probe Signer,O=Probe"),
            ("time stamp probe.signed.S", "[by [O=Probe,CN=Probe Time Stamps] at 20"),
            ("jar put there after packing", "<lib/missing.jar>/probe/late/late.txt from a jar put there after packing"),
            ("all dups", "[a, c, b]"),
            ("services", "[main, a, b]"),
            ("plain jar resource", "<lib/plain.jar>/probe/plain/p.txt"),
            ("parallel stream", "[class true, resource true, services 3]"),
            ("async", "[class true, resource true, services 3]"),
            ("after own factory, new URL", "a note beside the data"),
        ]
        for key, fragment in cases:
            with self.subTest(key):
                self.assertIn(fragment, printed.get(key, "<missing>"))

    def test_failed_launches_print_as_from_the_jar(self):
        for release in RELEASES:
            for mode in ("uncaught exception", "missing class", "failing static initialiser"):
                plain, packed = FIXTURE["runs"][(release, mode)]
                with self.subTest(release=release, mode=mode):
                    self.assertEqual(plain.returncode, 1)
                    self.assertIn(b"Exception in thread \"main\"", plain.stderr)
                    self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                     (plain.returncode, plain.stdout, plain.stderr))

    def test_own_trace_shows_at_most_the_loaders_bottom_frame(self):
        for release in RELEASES:
            plain, packed = FIXTURE["runs"][(release, "own stack trace")]
            with self.subTest(release=release):
                want, got = lines(plain.stdout), lines(packed.stdout)
                self.assertEqual(got[:len(want)], want)
                extra = got[len(want):]
                self.assertLessEqual(len(extra), 1, extra)
                for line in extra:
                    self.assertTrue(re.fullmatch(r"frame: vrelrt\.loader\.Boot\.main\(Boot\.java:\d+\)", line), line)


class RefusesToStartAsTheLauncherDoes(common.ToolTestCase):
    def test_main_classes_java_jar_cannot_start(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        plain = FIXTURE["shipments"]["17"][0]
        block = common.key_block(FIXTURE["fields"])
        # A Main-Class no jar holds is refused by the packer; one in a jar
        # kept plain that is gone at run time is missing to both.
        cases = [("no such class", "probe.plain.P", "Could not find or load main class probe.plain.P"),
                 ("no main method", "probe.MainService", "Main method not found in class probe.MainService"),
                 ("main not static", "probe.InstanceMain", "Main method is not static in class probe.InstanceMain")]
        for name, main_class, fragment in cases:
            with self.subTest(name):
                folder = tmp / name.replace(" ", "-")
                shutil.copytree(plain, folder)
                jar = folder / "probe.jar"
                common.rewrite_zip(plain / "probe.jar", jar, lambda n, d, c=main_class: d.replace(
                    b"Main-Class: probe.Probe", b"Main-Class: " + c.encode()) if n == "META-INF/MANIFEST.MF" else d)
                archive = folder / "archive.vrel"
                packed = common.pack(jar, common.COMMITTED_KEY, archive, "--plain", folder / "lib" / "plain.jar")
                self.assertEqual(packed.returncode, 0, packed.stderr)
                (folder / "lib" / "plain.jar").unlink()
                from_jar = common.run_jar(jar, cwd=folder, timeout=RUN_SECONDS)
                from_archive = common.run_jar(archive, block, cwd=folder, timeout=RUN_SECONDS)
                self.assertEqual(from_jar.returncode, 1)
                self.assertIn(fragment, from_jar.stderr.decode())
                self.assertEqual((from_archive.returncode, from_archive.stdout, from_archive.stderr),
                                 (from_jar.returncode, from_jar.stdout, from_jar.stderr))


class PackerSaysWhatItCannotKeep(common.ToolTestCase):
    def test_probe_packing_warns_by_name(self):
        _, packed, packer = FIXTURE["shipments"]["17"]
        warnings = lines(packer.stderr)
        cases = [("missing jar", "Class-Path entry lib/missing.jar of "), ("folder", "conf/ of "),
                 ("code opening its own jar", "probe.OwnJar may open its own jar file as a zip"),
                 ("code taking jar: URLs apart", "probe.JarUrlText looks for a jar file in resource URLs")]
        for name, fragment in cases:
            with self.subTest(name):
                self.assertTrue(any(fragment in line and line.startswith("packer: warning: ") for line in warnings),
                                warnings)
        self.assertTrue((packed / "lib" / "plain.jar").is_file(), "the plain jar goes beside the archive")
        with zipfile.ZipFile(packed / "probe.jar") as archive:
            names = archive.namelist()
            manifest = archive.read("META-INF/MANIFEST.MF").decode()
        self.assertIn("Add-Opens: java.base/java.lang", manifest)
        self.assertIn("Add-Exports: java.base/sun.security.x509", manifest)
        self.assertFalse([n for n in names if n.startswith("probe/") or n.startswith("lib/")], names)

    def test_manifest_attributes_it_cannot_honour(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        plain = FIXTURE["shipments"]["17"][0]
        cases = [
            ("Launcher-Agent-Class", "Launcher-Agent-Class: probe.Probe", 1, "Launcher-Agent-Class cannot be packed"),
            ("SplashScreen-Image", "SplashScreen-Image: probe/data/page.bin", 0,
             "SplashScreen-Image probe/data/page.bin is not shown"),
            ("agent attributes", "Premain-Class: probe.Probe\r\nCan-Redefine-Classes: true", 0,
             "Premain-Class, Can-Redefine-Classes not honoured"),
            ("JavaFX launch", "JavaFX-Application-Class: probe.Probe", 0, "JavaFX-Application-Class is not honoured"),
        ]
        for name, attribute, exit_code, fragment in cases:
            with self.subTest(name):
                jar = tmp / (name.replace(" ", "-") + ".jar")
                common.rewrite_zip(plain / "probe.jar", jar, lambda n, d, a=attribute: d.replace(
                    b"Main-Class:", a.encode() + b"\r\nMain-Class:") if n == "META-INF/MANIFEST.MF" else d)
                out = tmp / (name.replace(" ", "-") + ".vrel")
                result = common.pack(jar, common.COMMITTED_KEY, out)
                self.assertEqual(result.returncode, exit_code, result.stderr)
                self.assertIn(fragment, result.stderr.decode())
                self.assertEqual(out.exists(), exit_code == 0)

    def test_a_signed_jar_whose_signature_fails_is_refused(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        plain = FIXTURE["shipments"]["17"][0]
        shutil.copytree(plain, tmp / "app")
        signed = tmp / "app" / "lib" / "signed.jar"
        altered = tmp / "altered.jar"
        common.rewrite_zip(signed, altered, lambda n, d: d + b"\0" if n == "probe/signed/S.class" else d)
        shutil.move(altered, signed)
        result = common.pack(tmp / "app" / "probe.jar", common.COMMITTED_KEY, tmp / "out.vrel")
        self.assertEqual(result.returncode, 1, result.stderr)
        refusal = [line for line in lines(result.stderr) if not line.startswith("packer: warning: ")]
        self.assertEqual(len(refusal), 1, result.stderr)
        self.assertIn("signed.jar: entry probe/signed/S.class fails its signature check", refusal[0])
        self.assertFalse((tmp / "out.vrel").exists())


if __name__ == "__main__":
    common.run_suite(__doc__)
