#!/usr/bin/env python3
"""vrel-pack.jar --runtime DIR: an image the launcher could not start, or
the loader would refuse, is refused before anything is written, in one line
naming the image and what it lacks, the output folder as it was; a good
image ends up as the shipment's jre/, file for file, replacing an earlier
one whole, and the shipment runs on its own runtime. Images are jlink's of
this machine's JDK and one linked here for Windows from jmods whose target
platform says Windows (runtime_images.py).

    python3 tests/java/test_runtime_image.py --jars OUT_DIR --pack-jar JAR [--java JAVA]
"""
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import runtime_images as images
from java_env import (CONFIG, COMMITTED_KEY, LAUNCHER_JVM_OPTIONS, ToolTestCase, built_in, clean_env, key_block,
                      key_fields, run_jar, run_suite, ship)

ARCHIVE = built_in.ARCHIVE_NAME
SHIPMENT_LIST = built_in.SHIPMENT_LIST
TEMPLATE = "vrelrt/packer/launcher-template.exe"
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-runtime-image-")
    tmp = Path(FIXTURE["tmp"].name)
    java = CONFIG["java"]
    FIXTURE["options"] = images.runtime_options(java, CONFIG["pack_jar"])
    FIXTURE["linked"] = images.link(java, tmp / "linked", options=FIXTURE["options"])
    # A 32-bit Windows program for the Windows image's bin/java.exe: the launcher's own template.
    with zipfile.ZipFile(CONFIG["pack_jar"]) as jar:
        (tmp / "program.exe").write_bytes(jar.read(TEMPLATE))
    FIXTURE["windows"] = None
    if images.jmods(java):
        FIXTURE["windows"] = images.windows_image(java, tmp / "windows", tmp / "windows-work", tmp / "program.exe",
                                                  FIXTURE["options"])
        FIXTURE["windows jmods"] = tmp / "windows-work" / "jmods"
    FIXTURE["apps"] = applications(tmp / "apps")


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def folder(name):
    return Path(tempfile.mkdtemp(prefix=name.replace(" ", "-") + "-", dir=FIXTURE["tmp"].name))


def applications(work):
    """{name: jar}: the sample; one whose code uses java.sql; one whose
    classes use java.sql only in the version a Java 17 runtime reads of it."""
    sql = ("package demo; public class Main { public static void main(String[] a) {"
           " System.out.println(java.sql.Types.class.getName()); } }")
    plain = "package demo; public class Main { public static void main(String[] a) { System.out.println(1); } }"
    jars = {"sample": CONFIG["jars"] / "sample-app.jar"}
    for name, base, versioned in (("uses java.sql", sql, None), ("uses java.sql from release 17", plain, sql)):
        root = work / name.replace(" ", "-")
        for source, classes in ((base, root / "classes"), (versioned, root / "classes-17")):
            if source is None:
                continue
            (root / "src" / classes.name / "demo").mkdir(parents=True)
            java_file = root / "src" / classes.name / "demo" / "Main.java"
            java_file.write_text(source)
            images.run([images.tool(CONFIG["java"], "javac"), "--release", "8" if classes.name == "classes" else "17",
                        "-d", classes, java_file])
        jar = root / "app.jar"
        command = [images.tool(CONFIG["java"], "jar"), "--create", "--file", jar, "--main-class", "demo.Main",
                   "-C", root / "classes", "."]
        if versioned:
            command += ["--release", "17", "-C", root / "classes-17", "."]
        images.run(command)
        jars[name] = jar
    return jars


def with_release_lines(image, home, lines):
    shutil.copytree(image, home, symlinks=True)
    with open(home / "release", "a") as release:
        release.write(lines)
    return home


# (case, the image made in a folder of its own, the application, what the one line says it lacks).
REFUSED = [
    ("without java.management and jdk.management",
     lambda home: images.link(CONFIG["java"], home, ["java.base"], FIXTURE["options"]),
     "sample", "lacks java.management, jdk.management (the loader reads"),
    ("without jdk.management",
     lambda home: images.link(CONFIG["java"], home, ["java.base", "java.management"], FIXTURE["options"]),
     "sample", "lacks jdk.management (the loader reads"),
    ("its release file saying Windows, its files Linux's",
     lambda home: with_release_lines(FIXTURE["linked"], home, 'OS_NAME="Windows"\nOS_ARCH="x86_64"\n'),
     "sample", "its release file says Windows x86_64, but bin/java is a program for Linux x86_64"),
    ("its release file saying Linux for another processor",
     lambda home: with_release_lines(FIXTURE["linked"], home, 'OS_NAME="Linux"\nOS_ARCH="aarch64"\n'),
     "sample", "its release file says Linux aarch64, but bin/java is a program for Linux x86_64"),
    ("its java.base linked for Windows, its files Linux's",
     lambda home: images.link(CONFIG["java"], home, options=FIXTURE["options"],
                              module_path=FIXTURE["windows jmods"]),
     "sample", "its java.base is linked for windows-x86, but bin/java is a program for Linux x86_64"),
    ("without the runtime options",
     lambda home: images.link(CONFIG["java"], home),
     "sample", "lacks the runtime options %s, which it must carry"),
    ("with an option the loader refuses",
     lambda home: images.link(CONFIG["java"], home, options=FIXTURE["options"] + ["-XX:+HeapDumpOnOutOfMemoryError"]),
     "sample", "its own options (jlink --add-options) set -XX:HeapDumpOnOutOfMemoryError, which is not among"),
    ("with another system class loader after the packer's",
     lambda home: images.link(CONFIG["java"], home,
                              options=FIXTURE["options"] + ["-Djava.system.class.loader=other.Loader"]),
     "sample", "its own options (jlink --add-options) set -Djava.system.class.loader"),
    ("without a java to start (--strip-native-commands)",
     lambda home: images.link(CONFIG["java"], home, options=FIXTURE["options"], extra=["--strip-native-commands"]),
     "sample", "holds neither bin/java.exe nor bin/java"),
    ("without a module the application's code uses",
     lambda home: FIXTURE["linked"],
     "uses java.sql", "lacks java.sql (the application's jars use it, as jdeps finds)"),
    ("without a module a multi-release jar uses for the image's release",
     lambda home: FIXTURE["linked"],
     "uses java.sql from release 17", "lacks java.sql (the application's jars use it, as jdeps finds)"),
]


def earlier_shipment(out):
    """A shipment folder as an earlier run left it, with a jre of the vendor's."""
    made = ship("--jar", FIXTURE["apps"]["sample"], "--key-file", COMMITTED_KEY, "--out", out)
    assert made.returncode == 0, made.stderr
    (out / "jre" / "bin").mkdir(parents=True)
    (out / "jre" / "bin" / "java.exe").write_bytes(b"an earlier runtime")


class Refusals(ToolTestCase):
    def test_an_image_the_launcher_or_the_loader_cannot_use_is_refused_by_name(self):
        for case, make, app, lacks in REFUSED:
            with self.subTest(case):
                if "Windows" in case and "java.base" in case and FIXTURE["windows"] is None:
                    self.skipTest("this JDK has no jmods to link a Windows image from")
                image = make(folder(case) / "image")
                out = folder(case) / "ship"
                earlier_shipment(out)
                before = images.listing(out)
                refused = ship("--jar", FIXTURE["apps"][app], "--key-file", COMMITTED_KEY, "--out", out,
                               "--runtime", image)
                self.assert_one_line_refusal(refused, 1, lacks.replace("%s", " ".join(FIXTURE["options"])))
                self.assertIn("packer: runtime %s: " % image, refused.stderr.decode())
                self.assertEqual(images.listing(out), before)

    def test_a_runtime_option_is_not_a_file_or_a_missing_folder(self):
        given = folder("not an image") / "release"
        given.write_text('JAVA_VERSION="17"\n')
        for case, image, says in (("a file", given, "is a file"), ("missing", given.parent / "none", "does not exist")):
            with self.subTest(case):
                out = folder(case) / "ship"
                refused = ship("--jar", FIXTURE["apps"]["sample"], "--key-file", COMMITTED_KEY, "--out", out,
                               "--runtime", image)
                self.assert_one_line_refusal(refused, 1, "runtime %s: %s" % (image, says))
                self.assertFalse(out.exists())


class Shipped(ToolTestCase):
    def ship_with(self, out, image, app="sample"):
        made = ship("--jar", FIXTURE["apps"][app], "--key-file", COMMITTED_KEY, "--out", out, "--runtime", image)
        self.assertEqual(made.returncode, 0, made.stderr)
        return made.stderr.decode().splitlines()

    def test_this_machines_image_is_the_shipments_jre_and_runs_its_archive(self):
        out = folder("linked") / "ship"
        said = self.ship_with(out, FIXTURE["linked"])
        self.assertEqual(said, ["packer: warning: runtime %s is for Linux x86_64, not Windows: the launcher cannot"
                                " start it on a user's machine (it serves for trying the shipment here)"
                                % FIXTURE["linked"]])
        self.assertEqual(images.tree(out / "jre"), images.tree(FIXTURE["linked"]))
        plain = run_jar(CONFIG["jars"] / "sample-app.jar")
        own = subprocess.run([str(out / "jre" / "bin" / "java"), *LAUNCHER_JVM_OPTIONS, "-jar", ARCHIVE],
                             input=key_block(key_fields(COMMITTED_KEY)), capture_output=True, cwd=out,
                             env=clean_env(), timeout=300)
        self.assertEqual((own.returncode, own.stdout, own.stderr), (plain.returncode, plain.stdout, plain.stderr))

    def test_a_windows_image_replaces_an_earlier_jre_whole(self):
        if FIXTURE["windows"] is None:
            self.skipTest("this JDK has no jmods to link a Windows image from")
        out = folder("windows") / "ship"
        self.ship_with(out, FIXTURE["linked"])
        said = self.ship_with(out, FIXTURE["windows"])
        self.assertEqual(images.tree(out / "jre"), images.tree(FIXTURE["windows"]))
        self.assertTrue((out / "jre" / "bin" / "java.exe").is_file())
        self.assertFalse((out / "jre" / "bin" / "java").exists())
        self.assertEqual(len(said), 1, said)
        self.assertRegex(said[0], r"^packer: replaced what an earlier run left in .*: (.*, )?jre(, |$)")
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["jre", "launcher.exe", ARCHIVE, SHIPMENT_LIST])

    def test_the_shipments_own_jre_is_checked_and_left_as_it_is(self):
        out = folder("own jre") / "ship"
        shutil.copytree(FIXTURE["linked"], out / "jre", symlinks=True)
        before = images.listing(out / "jre")
        self.ship_with(out, out / "jre")
        self.assertEqual(images.listing(out / "jre"), before)

    def test_a_packer_without_jdeps_says_so_and_ships(self):
        # A runtime of the loader's modules alone runs the packer, and has no jdeps.
        bare = images.link(CONFIG["java"], folder("bare") / "runtime")
        out = folder("no jdeps") / "ship"
        made = subprocess.run([str(bare / "bin" / "java"), "-jar", str(CONFIG["pack_jar"]), "--jar",
                               str(FIXTURE["apps"]["uses java.sql"]), "--key-file", str(COMMITTED_KEY), "--out",
                               str(out), "--runtime", str(FIXTURE["linked"])], capture_output=True, env=clean_env(),
                              timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)
        said = made.stderr.decode().splitlines()
        self.assertEqual(said[0], "packer: warning: no jdeps beside this Java runtime (%s): the runtime's modules are"
                                  " not checked against what the application's jars use; run the packer with a"
                                  " JDK's java to have them checked" % bare)
        self.assertTrue((out / "jre" / "bin" / "java").is_file())


class LoaderModules(ToolTestCase):
    def test_the_modules_a_runtime_needs_for_the_loader_are_those_its_classes_use(self):
        # The loader names java.desktop only for an application that uses
        # ImageIO (ImageIoCache), which then has it in its own modules.
        classes = folder("loader classes")
        with zipfile.ZipFile(CONFIG["jars"] / "packer.jar") as jar:
            jar.extractall(classes, [name for name in jar.namelist() if name.startswith("vrelrt/loader/")])
        listed = images.run([images.tool(CONFIG["java"], "jdeps"), "--list-deps", "--ignore-missing-deps",
                             "--multi-release", "17", classes]).stdout.decode().split()
        self.assertEqual(set(listed) - {"java.desktop"}, set(built_in.FACTS["runtime.modules"]))


if __name__ == "__main__":
    run_suite(__doc__, ("--pack-jar", "vrel-pack.jar, the shipment packer"))
