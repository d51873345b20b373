#!/usr/bin/env python3
"""The vendor's flow of the README, on this machine's JDK: a key file from
--new-key-file, the application packed, its module list from jdeps, a
private runtime from jlink with the options the README gives (its
class-data archive, or the packer's runtime options, which exclude one,
among them), and the archive started on that runtime as the launcher
starts it, which the loader's guard admits. The README's jlink line is the one tried here, and
--strip-native-commands, which the README warns against, leaves no java.
The vendor's guide's runtime recipe too: its jdeps, jlink (this JDK's
modules for WINJDK's, the packer's runtime options) and vrel-pack.jar
lines, which link without a word, and the shipment runs the archive on its
own jre/ as plain.

    python3 tests/java/test_vendor_flow.py --jars OUT_DIR [--java JAVA] [--pack-jar JAR]
"""
import re
import shlex
import subprocess
import tempfile
import zipfile
from pathlib import Path

import java_env as common
from java_env import built_in

# What the launcher needs of the runtime beyond the application's modules:
# the loader reads the start options and flags through these two.
LAUNCHER_MODULES = "java.management,jdk.management"
FIXTURE = {}


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-vendor-flow-")


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def readme_flow():
    """The commands of the README's vendor's flow, its first code block."""
    text = (common.REPO / "README.md").read_text()
    section = text[text.index("## The vendor's flow"):]
    block = section[section.index("```") + 3:]
    return [line.split("#")[0].strip() for line in block[:block.index("```")].splitlines() if line.strip()]


def guide_recipe():
    """The commands of the vendor's guide's runtime recipe, its first code block."""
    text = (common.REPO / "docs" / "vendor.md").read_text()
    section = text[text.index("## The runtime recipe"):]
    block = section[section.index("```") + 3:]
    return [line.strip() for line in block[:block.index("```")].splitlines() if line.strip()]


def run(command, **options):
    done = subprocess.run([str(word) for word in command], capture_output=True, timeout=600, **options)
    if done.returncode != 0:
        raise AssertionError("%s failed: %s" % (command[0], (done.stdout + done.stderr).decode(errors="replace")))
    return done


class VendorFlow(common.ToolTestCase):
    def test_the_readmes_runtime_runs_the_archive_and_the_guard_admits_it(self):
        tmp = Path(FIXTURE["tmp"].name)
        flow = readme_flow()
        jdeps_line = next(line for line in flow if line.startswith("jdeps "))
        jlink_line = next(line for line in flow if line.startswith("jlink "))
        self.assertIn("--print-module-deps", jdeps_line)
        self.assertIn("--multi-release", jdeps_line)
        self.assertNotIn("--strip-native-commands", jlink_line)

        key = tmp / "vendor.key"
        run([common.CONFIG["java"], "-jar", common.CONFIG["jars"] / "packer.jar", "--new-key-file", key])
        app = tmp / "myapp.jar"
        app.write_bytes((common.CONFIG["jars"] / "sample-app.jar").read_bytes())
        archive = tmp / "app.vrel"
        run([common.CONFIG["java"], "-jar", common.CONFIG["jars"] / "packer.jar", "--jar", app, "--key-file", key,
             "--out", archive])

        # jdeps as the README runs it, on the application's jars.
        words = shlex.split(jdeps_line.replace("myapp.jar", str(app)))
        words = [w for w in words if not w.endswith("*.jar")]
        modules = run([common.jdk_tool("jdeps")] + words[1:]).stdout.decode().strip()
        self.assertRegex(modules, r"^[a-z][a-z0-9.,]*$")
        self.assertIn("java.base", modules.split(","))

        # jlink as the README runs it, on this JDK's own modules.
        image = tmp / "jre"
        words = shlex.split(jlink_line)
        words[words.index("--output") + 1] = str(image)
        adding = words.index("--add-modules") + 1
        self.assertTrue(words[adding].endswith(",%s" % LAUNCHER_MODULES) or LAUNCHER_MODULES in words[adding],
                        words[adding])
        words[adding] = re.sub(r"\$\(.*?\)|MODULES", modules, words[adding])
        if "--module-path" in words:
            at = words.index("--module-path")
            del words[at:at + 2]
        if "--add-options" in words:
            # The runtime's own options, as the packer prints them.
            at = words.index("--add-options") + 1
            self.assertEqual(words[at], "$(java -jar vrel-pack.jar --runtime-options)")
            words[at] = " ".join(common.runtime_options())
        run([common.jdk_tool("jlink")] + words[1:])
        java = image / "bin" / "java"
        self.assertTrue(java.is_file(), "the launcher starts jre\\bin\\java")
        if "--add-options" in words:
            # Making a class-data archive starts the new runtime, whose options name a class only the archive holds.
            self.assertNotIn("--generate-cds-archive", jlink_line)
        else:
            # The line's class-data archive: -Xshare:on refuses to start without a usable one.
            self.assertIn("--generate-cds-archive", jlink_line)
            shared = subprocess.run([str(java), *common.LAUNCHER_JVM_OPTIONS, "-Xshare:on", "-version"],
                                    capture_output=True, timeout=60)
            self.assertEqual(shared.returncode, 0, shared.stderr)

        block = common.key_block(common.key_fields(key))
        plain = common.run_jar(common.CONFIG["jars"] / "sample-app.jar")
        ran = subprocess.run([str(java), *common.LAUNCHER_JVM_OPTIONS, "-jar", str(archive)], input=block,
                             capture_output=True, env=common.clean_env(), timeout=300)
        self.assertEqual((ran.returncode, ran.stderr), (0, b""), ran.stderr)
        self.assertEqual(ran.stdout, plain.stdout)

    def test_the_guides_recipe_links_without_a_word_and_ships_a_runtime_that_runs_the_archive(self):
        # The line packs a shipment, which vrel-pack.jar alone makes: a native tree without a test tree has none.
        if common.CONFIG.get("pack_jar") is None:
            self.skipTest("no vrel-pack.jar given (--pack-jar)")
        tmp = Path(FIXTURE["tmp"].name) / "recipe"
        tmp.mkdir()
        recipe = guide_recipe()
        jdeps_line, jlink_line, pack_line = recipe
        self.assertTrue(jdeps_line.startswith("jdeps --print-module-deps"), jdeps_line)
        self.assertNotIn("--generate-cds-archive", jlink_line)
        app = tmp / "myapp.jar"
        app.write_bytes((common.CONFIG["jars"] / "sample-app.jar").read_bytes())
        words = [w for w in shlex.split(jdeps_line.replace("myapp.jar", str(app))) if not w.endswith("*.jar")]
        modules = run([common.jdk_tool("jdeps")] + words[1:]).stdout.decode().strip()

        # jlink as the recipe runs it, on this JDK's own modules and the packer's runtime options.
        words = shlex.split(jlink_line)
        at = words.index("--module-path")
        self.assertEqual(words[at + 1], "WINJDK/jmods")
        del words[at:at + 2]
        at = words.index("--add-options") + 1
        self.assertEqual(words[at], "$(java -jar vrel-pack.jar --runtime-options)")
        words[at] = " ".join(common.runtime_options())
        adding = words.index("--add-modules") + 1
        words[adding] = words[adding].replace("MODULES", modules)
        image = tmp / words[words.index("--output") + 1]
        words[words.index("--output") + 1] = str(image)
        linked = run([common.jdk_tool("jlink")] + words[1:])
        self.assertEqual(linked.stdout + linked.stderr, b"")

        key = tmp / "vendor.key"
        run([common.CONFIG["java"], "-jar", common.CONFIG["jars"] / "packer.jar", "--new-key-file", key])
        words = shlex.split(pack_line)
        self.assertEqual(words[:3], ["java", "-jar", "vrel-pack.jar"])
        self.assertEqual(words[words.index("--runtime") + 1], image.name)
        ship = tmp / "ship"
        packed = subprocess.run([str(common.CONFIG["java"]), "-jar", str(common.CONFIG["pack_jar"])] + [
            {"myapp.jar": str(app), "vendor.key": str(key), image.name: str(image), "ship/": str(ship)}.get(w, w)
            for w in words[3:]], capture_output=True, timeout=600, env=common.clean_env())
        self.assertEqual(packed.returncode, 0, packed.stderr)
        java = ship / "jre" / "bin" / "java"
        plain = common.run_jar(common.CONFIG["jars"] / "sample-app.jar")
        ran = subprocess.run([str(java), *common.LAUNCHER_JVM_OPTIONS, "-jar", built_in.ARCHIVE_NAME],
                             input=common.key_block(common.key_fields(key)), capture_output=True, cwd=ship,
                             env=common.clean_env(), timeout=300)
        self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (plain.returncode, plain.stdout, plain.stderr))

    def test_strip_native_commands_leaves_no_runtime_to_start(self):
        image = Path(FIXTURE["tmp"].name) / "stripped"
        run([common.jdk_tool("jlink"), "--add-modules", "java.base," + LAUNCHER_MODULES, "--strip-native-commands",
             "--output", image])
        self.assertFalse((image / "bin" / "java").exists())

    def test_jdeps_reads_a_multi_release_jar_for_the_release_asked(self):
        # Without --multi-release, jdeps stops at a jar whose versions differ.
        jar = Path(FIXTURE["tmp"].name) / "mr.jar"
        with zipfile.ZipFile(common.CONFIG["jars"] / "sample-app.jar") as source, zipfile.ZipFile(jar, "w") as out:
            for info in source.infolist():
                data = source.read(info)
                if info.filename == "META-INF/MANIFEST.MF":
                    data = data.replace(b"\r\n\r\n", b"\r\nMulti-Release: true\r\n\r\n")
                out.writestr(info, data)
                if info.filename.endswith(".class"):
                    out.writestr("META-INF/versions/11/" + info.filename, data)
        jdeps = [common.jdk_tool("jdeps"), "--print-module-deps", "--ignore-missing-deps"]
        without = subprocess.run(jdeps + [str(jar)], capture_output=True, timeout=600)
        self.assertNotEqual(without.returncode, 0)
        self.assertIn(b"--multi-release", without.stdout + without.stderr)
        modules = run(jdeps + ["--multi-release", "17", jar]).stdout.decode().strip()
        self.assertIn("java.base", modules.split(","))


if __name__ == "__main__":
    common.run_suite(__doc__, ("--pack-jar", "vrel-pack.jar, the shipment packer, for the guide's recipe"))
