#!/usr/bin/env python3
"""The probe application (tests/java/probe), built as a vendor ships one
(a main jar, library jars its Class-Path names, a folder), runs from its
jars and from the archive, and must print the same: its resource URLs and
their connections, directory and multi-release entries, manifests,
packages, code sources and signers, class-path order and services, each
jar as a class-path scanner lists it through its jar: connection, entries
of every size, the context loaders of other threads, and the way a launch
fails; packed alone, what the runtime's own loader gives. It runs compiled
for 17 and for 8 on the suite's runtime, the report also in a time zone
other than UTC and on each JDK of another release installed beside it (25
beside 17, 17 beside 25), and the report, the failed launches and the
system class loader's resources packed on a runtime linked as the vendor's
flow links one, with the packer's runtime options; no run leaves or holds a
decrypted byte in a file.

    python3 tests/java/test_as_from_its_jars.py --jars OUT_DIR [--java JAVA]
"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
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
         ("failing static initialiser of the superclass", {"PROBE_SUPER_CLINIT": "1"}),
         ("own stack trace", {"PROBE_MODE": "selftrace"}), ("loader urls", {"PROBE_MODE": "urls"}),
         ("jar cache", {"PROBE_MODE": "jarcache"}), ("system resources", {"PROBE_MODE": "system"}))
# The report again, compiled for 17: where the runtime reads a jar's local times in its own zone, and on
# each other release installed (its common pool, its multi-release versions).
ZONE = "America/New_York"
OTHER_RELEASE = "report on release %d"
# Runs of the probe compiled for 17 packed on a runtime as the vendor's flow links one, with the packer's
# runtime options, where the system class loader is the application's: as from the jars, the runtime's own
# loader's resources among them.
VENDORS = " on the vendor's runtime"
ON_THE_VENDORS_RUNTIME = ("report", "uncaught exception", "missing class", "failing static initialiser",
                          "failing static initialiser of the superclass", "system resources")
LAUNCH_FAILURES = ("uncaught exception", "missing class", "failing static initialiser",
                   "failing static initialiser of the superclass")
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
    plain = built["17"][0]
    vendors = common.vendor_runtime([plain / "probe.jar"] + sorted((plain / "lib").glob("*.jar")), tmp / "jre")
    # (release, mode, environment, java, the packed run's java)
    jobs = [(release, mode, env, java, java) for release in RELEASES for mode, env in MODES]
    jobs.append(("17", "report in " + ZONE, {"TZ": ZONE}, java, java))
    jobs += [("17", OTHER_RELEASE % release, {}, other, other) for release, other in common.installed_runtimes().items()
             if release != common.runtime_release()]
    jobs += [("17", mode + VENDORS, env, java, vendors) for mode, env in MODES if mode in ON_THE_VENDORS_RUNTIME]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        runs = list(pool.map(lambda job: (job[:2], both_ways(built[job[0]], job[2], job[3], job[4], tmp)), jobs))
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
    # A folder on the Class-Path is shipped as it is, beside the archive, and so is a jar the probe adds
    # to its class loader itself.
    shutil.copytree(plain / "conf", packed / "conf")
    shutil.copy(plain / "lib" / "extra.jar", packed / "lib" / "extra.jar")
    return plain, packed, packer


def both_ways(shipment, env, java, packed_java, tmp):
    """Plain on java, packed on packed_java, each run with a temporary folder of its own, which must stay empty."""
    plain, packed, _ = shipment
    block = common.key_block(FIXTURE["fields"])
    runs = []
    for java, jar, stdin, cwd in ((java, plain / "probe.jar", b"", plain),
                                  (packed_java, packed / "probe.jar", block, packed)):
        temporary = Path(tempfile.mkdtemp(prefix="tmp-", dir=tmp))
        result = subprocess.run([java, *common.LAUNCHER_JVM_OPTIONS, "-Djava.io.tmpdir=" + str(temporary), "-jar",
                                 str(jar)], input=stdin, capture_output=True, env=common.clean_env(**env), cwd=cwd,
                                timeout=RUN_SECONDS)
        result.temporary = temporary
        runs.append(result)
    return tuple(runs)


def lines(data):
    return data.decode("utf-8", "replace").splitlines()


def digest(data):
    """As the probe's Report.digest prints a content: its length and the start of its SHA-256."""
    return "%d %s" % (len(data), hashlib.sha256(data).hexdigest()[:12])


def reports():
    """The keys of the report runs that were made."""
    return [key for key in FIXTURE["runs"] if key[1].startswith("report")]


class RunsAsFromItsJars(common.ToolTestCase):
    def test_every_report_line_matches(self):
        for key in reports():
            plain, packed = FIXTURE["runs"][key]
            with self.subTest(run=key):
                self.assertEqual((plain.returncode, plain.stderr), (0, b""))
                self.assertGreater(len(lines(plain.stdout)), 60)
                for number, (want, got) in enumerate(zip(lines(plain.stdout), lines(packed.stdout))):
                    self.assertEqual(got, want, "%s, line %d" % (key, number + 1))
                self.assertEqual(len(lines(packed.stdout)), len(lines(plain.stdout)))
                self.assertEqual((packed.returncode, packed.stderr), (0, b""))

    def test_the_report_runs_where_it_means_to(self):
        """The zone moves the jars' local times, and another release is tried where one is installed."""
        times = {key: dict(line.split(": ", 1) for line in lines(FIXTURE["runs"][key][0].stdout))["times"]
                 for key in (("17", "report"), ("17", "report in " + ZONE))}
        self.assertNotEqual(times[("17", "report")], times[("17", "report in " + ZONE)])
        others = [release for release in common.installed_runtimes() if release != common.runtime_release()]
        if not others:
            self.skipTest("no JDK of another release under /usr/lib/jvm: the report ran on the suite's runtime only")
        for release in others:
            self.assertIn(("17", OTHER_RELEASE % release), FIXTURE["runs"])

    def test_the_report_sees_what_each_item_is_about(self):
        """The plain run itself shows each behaviour, so equal lines mean the archive gives it too."""
        main = "jar:HOME/probe.jar!/"
        cases = [
            ("url", main + "probe/data/a.xsd"),
            ("sibling reads", '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>'),
            ("xml with relative DTD", "entity from the relative DTD"),
            ("type %sprobe/data/a.xml" % main, "application/xml"),
            ("url URI resolves", "java.lang.IllegalArgumentException"),
            ("type %sprobe/Probe.class" % main, "application/java-vm"),
            ("type %sprobe/data/page.bin" % main, "image/gif"),
            ("times", "compiled is newer: true"),
            ("modified %sprobe/note.txt" % main, "as its jar file true"),
            ("jar spelled Path.toUri", "a note beside the data"),
            ("jar spelled localhost", "a note beside the data"),
            ("jar spelled ~", "a note beside the data"),
            # From the jars the runtime's handler fails: 25 refuses the URL, 17 asks the probe's proxy selector.
            ("jar spelled another host", "Exception"),
            ("odd name url", main + "probe/data/odd%20name%20100%25%20%c3%bc%e2%82%ac.txt"),
            ("odd name URI", main + "probe/data/odd%20name%20100%25%20%c3%bc%e2%82%ac.txt"),
            ("odd name reads", "a name its URL encodes"),
            ("odd name reparsed reads", "a name its URL encodes"),
            ("dir without slash", main + "probe/data"),
            ("dirs in every jar", "[%sprobe/data/, jar:HOME/lib/a.jar!/probe/data]" % main),
            ("dir of a jar without dir entries", "null"),
            ("folder resource", "HOME/conf/settings.txt"),
            ("versioned class", "9"),
            ("versioned resource", main + "META-INF/versions/11/probe/mr.txt"),
            ("versioned url probe/mr.txt", "base resource, entry probe/mr.txt probe/mr.txt"),
            ("versioned url probe/mr.txt#runtime",
             "resource for 11, entry META-INF/versions/11/probe/mr.txt META-INF/versions/11/probe/mr.txt"),
            ("sealed package", "sealed-section true true"),
            ("opened by the manifest", "true"),
            ("exported by the manifest", "CN=x"),
            ("code source probe.Probe", "HOME/probe.jar [] signers []"),
            ("code source probe.liba.AService", "HOME/lib/a.jar [] signers []"),
            ("code source probe.signed.S", "CN=Probe Signer,O=Probe"),
            ("time stamp probe.signed.S", "[by [O=Probe,CN=Probe Time Stamps] at 20"),
            ("jar missing from the Class-Path", "null null"),
            ("all dups", "[a, c, b]"),
            ("services", "[main, a, b]"),
            ("plain jar resource", "jar:HOME/lib/plain.jar!/probe/plain/p.txt"),
            ("size 0", "stream 0 e3b0c44298fc, url 0 e3b0c44298fc, connection 0 0 e3b0c44298fc, jar file 0 0 e3b0c44298fc"),
            ("size 65537", "connection 65537 65537 "),
            ("scan HOME/probe.jar", "HOME/probe.jar "),
            ("scan HOME/probe.jar", "probe/data/ 0 "),
            ("scan HOME/lib/c.jar", "HOME/lib/c.jar 3 entries, title lib-c"),
            ("scan HOME/lib/plain.jar", "title lib-plain"),
            ("scan HOME/conf/", "folder [settings.txt]"),
            ("folder connection probe/data", "probe/data/ true 0 HOME/probe.jar reads 0 "),
            ("root connection", "null null HOME/probe.jar x-java/jar java.io.IOException"),
            ("signed entry in its jar file", "before reading null, after 1 signer 1 certificates, fresh entry 1"),
            ("closed jar file", "java.lang.IllegalStateException"),
            # ZipFile finds an entry it is handed by name: a's dup.txt, and none for a name a lacks.
            ("jar file of a.jar, entries of b.jar", "[dup.txt 1 ca978112ca1b, probe/libb/BService.class null]"),
            ("added jar after the class path", "first a, all [a, c, b, extra]"),
            ("jar from URL text", "HOME/probe.jar"),
            ("parallel stream", "[class true, resource true, services 3]"),
            ("async", "[class true, resource true, services 3]"),
            ("after own factory, new URL", "a note beside the data"),
            ("temporary folder", "[]"),
            ("temporary files open", "[]"),
        ]
        for key in reports():
            printed = dict(line.split(": ", 1) for line in lines(FIXTURE["runs"][key][0].stdout))
            for name, fragment in cases:
                with self.subTest(run=key, line=name):
                    self.assertIn(fragment, printed.get(name, "<missing>"))
        order = [line.split(": ", 1)[0] for line in lines(FIXTURE["runs"][("17", "report")][0].stdout)
                 if line.startswith("scan ")]
        self.assertEqual(order, ["scan HOME/" + jar for jar in ("probe.jar", "lib/a.jar", "lib/c.jar", "lib/missing.jar",
                                                                "lib/b.jar", "lib/plain.jar", "lib/signed.jar",
                                                                "conf/")])

    def test_the_loader_lists_its_class_path_as_urls(self):
        """From the jars the runtime's own loader is no URLClassLoader; the archive's lists every element in
        the runtime's order, each as a URL a scanner reads it through, and takes a jar added as plugin hosts add one."""
        plain, packed = FIXTURE["runs"][("17", "loader urls")]
        self.assertEqual((plain.returncode, lines(plain.stdout)), (0, ["loader urls: not a URLClassLoader"]))
        self.assertEqual((packed.returncode, packed.stderr), (0, b""))
        class_path = ["jar:HOME/probe.jar!/", "jar:HOME/lib/a.jar!/", "jar:HOME/lib/c.jar!/", "HOME/lib/missing.jar",
                      "jar:HOME/lib/b.jar!/", "HOME/lib/plain.jar", "jar:HOME/lib/signed.jar!/", "HOME/conf/"]
        self.assertEqual(lines(packed.stdout), [
            "loader urls: [%s]" % ", ".join(class_path),
            "after addURL: [%s]" % ", ".join(class_path + ["HOME/lib/extra.jar"]),
            "added resource: jar:HOME/lib/extra.jar!/probe/extra/e.txt added at run time",
            "added class: from the application's loader, code source HOME/lib/extra.jar"])

    def test_urls_into_the_archive_file_find_its_own_entries(self):
        """Packed alone, as from the jars the runtime's loader holds the application and no loader of ours. From
        the archive ClassLoader.getSystemResource gives the archive file's own entries; a URL made again from such
        a URL's text finds the main jar's entry where the main jar has one (its manifest) and the archive's own
        otherwise (the loader's classes)."""
        boot, manifest = ("system resource " + name for name in ("vrelrt/loader/Boot.class", "META-INF/MANIFEST.MF"))
        for release in RELEASES:
            runs = FIXTURE["runs"][(release, "system resources")]
            with self.subTest(release=release):
                self.assertEqual([(run.returncode, run.stderr) for run in runs], [(0, b""), (0, b"")])
                plain, packed = (dict(line.split(": ", 1) for line in lines(run.stdout)) for run in runs)
                self.assertEqual(plain[boot], "null")
                plain_folder, packed_folder, _ = FIXTURE["shipments"][release]
                with zipfile.ZipFile(packed_folder / "probe.jar") as archive, \
                        zipfile.ZipFile(plain_folder / "probe.jar") as main_jar:
                    own_class, own_manifest = (digest(archive.read(name)) for name in (
                        "vrelrt/loader/Boot.class", "META-INF/MANIFEST.MF"))
                    main_manifest = digest(main_jar.read("META-INF/MANIFEST.MF"))
                self.assertNotEqual(own_manifest, main_manifest)
                self.assertEqual(packed, {
                    boot: "jar:HOME/probe.jar!/vrelrt/loader/Boot.class reads %s, by its text %s"
                          % (own_class, own_class),
                    manifest: "jar:HOME/probe.jar!/META-INF/MANIFEST.MF reads %s, by its text %s"
                              % (own_manifest, main_manifest)})

    def test_the_runtimes_copy_of_a_jar_never_takes_a_sealed_one(self):
        """A jar entry reached through a protocol that hands out the loader's resources: from the jars the
        runtime reads it from a copy in its temporary folder (open, deleted at once), from the archive
        that copy is refused."""
        for release in RELEASES:
            plain, packed = FIXTURE["runs"][(release, "jar cache")]
            with self.subTest(release=release):
                printed = lines(plain.stdout)
                self.assertEqual(printed[:2], ["nested jar through a class-path protocol: inside the nested jar",
                                               "temporary folder: []"], plain.stderr)
                self.assertRegex(printed[2], r"^temporary files open: \[.*/jar_cache[^/]*\.tmp \(deleted\)\]$")
                self.assertEqual((packed.returncode, lines(packed.stdout), packed.stderr), (0, [
                    "nested jar through a class-path protocol: java.io.IOException", "temporary folder: []",
                    "temporary files open: []"], b""))

    def test_no_run_leaves_a_file_behind(self):
        """Every way of opening an entry ran; the runtime copies a jar it cannot open as a file into its
        temporary folder, so each run's stays empty, and the packed folder holds what was shipped alone."""
        for key, runs in FIXTURE["runs"].items():
            for way, run in zip(("plain", "packed"), runs):
                with self.subTest(run=key, way=way):
                    self.assertEqual(sorted(os.listdir(run.temporary)), [])
        for release, (_, packed, _) in FIXTURE["shipments"].items():
            with self.subTest(release=release):
                self.assertEqual(sorted(str(p.relative_to(packed)) for p in packed.rglob("*") if p.is_file()),
                                 ["conf/settings.txt", "lib/extra.jar", "lib/plain.jar", "probe.jar"])

    def test_failed_launches_print_as_from_the_jar(self):
        keys = [(release, mode) for release in RELEASES for mode in LAUNCH_FAILURES]
        for release, mode in keys + [("17", mode + VENDORS) for mode in LAUNCH_FAILURES]:
            plain, packed = FIXTURE["runs"][(release, mode)]
            with self.subTest(release=release, mode=mode):
                self.assertEqual(plain.returncode, 1)
                self.assertIn(b"Exception in thread \"main\"", plain.stderr)
                self.assertEqual((packed.returncode, packed.stdout, packed.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))

    def test_on_the_vendors_runtime_the_system_class_loader_gives_the_applications_resources(self):
        """Where the packer's runtime options make the loader's class loader the system's,
        ClassLoader.getSystemResource finds the main jar's entries and none of the loader's, as from the jars."""
        plain, packed = FIXTURE["runs"][("17", "system resources" + VENDORS)]
        self.assertEqual((plain.returncode, plain.stderr), (0, b""))
        self.assertIn("system resource vrelrt/loader/Boot.class: null", lines(plain.stdout))
        self.assertEqual((packed.returncode, lines(packed.stdout), packed.stderr),
                         (plain.returncode, lines(plain.stdout), plain.stderr))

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
        # (name, main class, the refusal, the release from which java -jar starts it: the loader, starting a main
        # as 17 does, still refuses it). 25 starts an instance main. A Main-Class no jar holds is refused by the
        # packer; one in a jar kept plain that is gone at run time is missing to both.
        cases = [("no such class", "probe.plain.P", "Could not find or load main class probe.plain.P", None),
                 ("no main method", "probe.MainService", "Main method not found in class probe.MainService", None),
                 ("main not static", "probe.InstanceMain", "Main method is not static in class probe.InstanceMain", 25)]
        for name, main_class, fragment, jar_starts_it in cases:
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
                if jar_starts_it and common.runtime_release() >= jar_starts_it:
                    self.assertEqual((from_jar.returncode, from_jar.stderr), (0, b""))
                    self.assertEqual((from_archive.returncode, from_archive.stdout), (1, b""))
                    self.assertIn(fragment, from_archive.stderr.decode())
                    continue
                self.assertEqual(from_jar.returncode, 1)
                self.assertIn(fragment, from_jar.stderr.decode())
                self.assertEqual((from_archive.returncode, from_archive.stdout, from_archive.stderr),
                                 (from_jar.returncode, from_jar.stdout, from_jar.stderr))


class NothingBesideTheArchiveRunsUnverified(common.ToolTestCase):
    """What someone who can write the shipment's folder puts beside the archive: a jar where the Class-Path names
    one that was missing at packing, a jar kept plain altered, a class and its service file in a folder of the
    Class-Path. From the jars each runs in the application's loader (so the attack is real); from the archive
    none does, unless the vendor packed the folder with its code admitted."""

    SERVICES_AS_PACKED = "services: [main, a, b]"

    def run_intruded(self, name, intrude, *pack_options):
        """(plain run, packed run, marker paths) with intrude(folder, main jar) applied to copies of both."""
        tmp = Path(tempfile.mkdtemp(prefix=name.replace(" ", "-") + "-", dir=FIXTURE["tmp"].name))
        source = FIXTURE["shipments"]["17"][0]
        plain, packed = tmp / "plain", tmp / "packed"
        shutil.copytree(source, plain)
        packed.mkdir()
        packing = common.pack(plain / "probe.jar", common.COMMITTED_KEY, packed / "probe.jar",
                              "--plain", plain / "lib" / "plain.jar", *pack_options)
        self.assertEqual(packing.returncode, 0, packing.stderr)
        shutil.copytree(plain / "conf", packed / "conf")
        results, markers = [], []
        for folder, block in ((plain, b""), (packed, common.key_block(FIXTURE["fields"]))):
            intrude(folder, source / "probe.jar")
            marker = tmp / (folder.name + ".marker")
            results.append(common.run_jar(folder / "probe.jar", block, cwd=folder, timeout=RUN_SECONDS,
                                          env={"INTRUDER_MARKER": str(marker)}))
            markers.append(marker)
        return results[0], results[1], markers

    def assert_intruder_ran_from_the_jars(self, plain, marker):
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertTrue(marker.exists(), "the intruder never ran from the jars: the test shows nothing")
        self.assertIn("intruder", [l for l in lines(plain.stdout) if l.startswith("services: ")][0])

    def test_no_code_put_beside_the_archive_runs(self):
        def late_jar(folder, main):
            probe_build.write_intruder_jar(folder / "lib" / "missing.jar", main)

        def altered_plain_jar(folder, main):
            jar = folder / "lib" / "plain.jar"
            with zipfile.ZipFile(jar) as original:
                entries = [(n, original.read(n)) for n in original.namelist()
                           if n != "META-INF/MANIFEST.MF" and not n.endswith("/")]
            probe_build.write_intruder_jar(jar, main, entries)

        def folder_code(folder, main):
            probe_build.write_intruder_folder(folder / "conf", main)

        # (name, what is put there, the packed run's exit code and first line of errors, or None: as packed)
        cases = [("jar where a missing Class-Path entry points", late_jar, 0, None),
                 ("plain jar altered after packing", altered_plain_jar, 6, "shipment altered: the jar kept plain at "),
                 ("class and service file in a folder", folder_code, 0, None)]
        for name, intrude, exit_code, refusal in cases:
            with self.subTest(name):
                plain, packed, (plain_marker, packed_marker) = self.run_intruded(name, intrude)
                self.assert_intruder_ran_from_the_jars(plain, plain_marker)
                self.assertFalse(packed_marker.exists(), "the intruder ran from the archive")
                self.assertEqual(packed.returncode, exit_code, packed.stderr)
                if refusal is None:
                    self.assertEqual(packed.stderr, b"")
                    self.assertIn(self.SERVICES_AS_PACKED, lines(packed.stdout))
                else:
                    # What the report printed before it reached the jar stays; the refusal is the one line.
                    self.assertEqual(len(lines(packed.stderr)), 1, packed.stderr)
                    self.assertIn(refusal, lines(packed.stderr)[0])
                    self.assertIn(str(Path("lib") / "plain.jar"), packed.stderr.decode())

    def test_a_folders_code_runs_once_the_vendor_admits_it(self):
        plain, packed, (plain_marker, packed_marker) = self.run_intruded(
            "admitted folder", lambda folder, main: probe_build.write_intruder_folder(folder / "conf", main),
            "--admit-code", "conf/")
        self.assert_intruder_ran_from_the_jars(plain, plain_marker)
        self.assertEqual((packed.returncode, packed.stderr), (0, b""))
        self.assertTrue(packed_marker.exists())
        services = [l for l in lines(plain.stdout) if l.startswith("services: ")]
        self.assertEqual([l for l in lines(packed.stdout) if l.startswith("services: ")], services)


class PackerSaysWhatItCannotKeep(common.ToolTestCase):
    def test_probe_packing_warns_by_name(self):
        _, packed, packer = FIXTURE["shipments"]["17"]
        warnings = lines(packer.stderr)
        cases = [("missing jar", "Class-Path entry lib/missing.jar of "), ("folder", "conf/ of "),
                 ("code opening its own jar", "probe.OwnJar may open its own jar file as a zip")]
        for name, fragment in cases:
            with self.subTest(name):
                self.assertTrue(any(fragment in line and line.startswith("packer: warning: ") for line in warnings),
                                warnings)
        self.assertFalse([line for line in warnings if "JarUrlText" in line],
                         "a jar: URL's text names the jar's file as from the jar")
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
