#!/usr/bin/env python3
"""Looks for the password in the heap of a running packed application: an
application that dumps its own heap, garbage included, in a runtime whose
collector never frees anything, so every copy the loader or the runtime's
crypto ever made is still there unless it was cleared.

    python3 tests/java/test_password_copies.py --jars OUT_DIR [--java JAVA] [--javac JAVAC]
"""

import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import test_packer as common

PASSWORD = b"Wipe-canary-5e1d-7c3a-9qZ"
FIELDS = [b"AES/CTR/NoPadding", b"256", b"128", PASSWORD]
# Nothing is collected, so the heap need only hold the start-up.
NO_COLLECTION = ["-XX:+UnlockExperimentalVMOptions", "-XX:+UseEpsilonGC", "-Xmx1g", "-XX:+DisableAttachMechanism"]
DUMPER = """package dump;

public final class Dump {
    public static void main(String[] args) throws Exception {
        java.lang.management.ManagementFactory
                .getPlatformMXBean(com.sun.management.HotSpotDiagnosticMXBean.class).dumpHeap(args[0], false);
    }
}
"""


def dumper_jar(tmp):
    source = tmp / "src" / "dump" / "Dump.java"
    source.parent.mkdir(parents=True)
    source.write_text(DUMPER)
    classes = tmp / "classes"
    javac = common.CONFIG["javac"] or str(Path(shutil.which(common.CONFIG["java"]) or common.CONFIG["java"]).resolve()
                                         .with_name("javac"))
    subprocess.run([javac, "-d", str(classes), str(source)], check=True, capture_output=True)
    jar = tmp / "dump.jar"
    with zipfile.ZipFile(jar, "w") as out:
        out.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: dump.Dump\r\n\r\n")
        out.write(classes / "dump" / "Dump.class", "dump/Dump.class")
    return jar


class ClearsThePassword(common.ToolTestCase):
    def test_no_copy_left_in_the_heap_once_the_application_runs(self):
        with tempfile.TemporaryDirectory(prefix="vrel-copies-") as name:
            tmp = Path(name)
            key_file = tmp / "canary.key"
            common.write_key_file(key_file, FIELDS)
            archive = tmp / "dump.vrel"
            packed = common.pack(dumper_jar(tmp), key_file, archive)
            self.assertEqual(packed.returncode, 0, packed.stderr)
            heap = tmp / "heap.hprof"
            ran = subprocess.run([common.CONFIG["java"], *NO_COLLECTION, "-jar", str(archive), str(heap)],
                                 input=common.key_block(FIELDS), capture_output=True, env=common.clean_env(),
                                 timeout=120)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            dump = heap.read_bytes()
            # An HMAC keyed with the password holds it XORed with its pads.
            forms = {
                "UTF-8": PASSWORD,
                "UTF-16BE": PASSWORD.decode().encode("utf-16-be"),
                "UTF-16LE": PASSWORD.decode().encode("utf-16-le"),
                "HMAC inner pad": bytes(b ^ 0x36 for b in PASSWORD),
                "HMAC outer pad": bytes(b ^ 0x5C for b in PASSWORD),
            }
            self.assertIn(b"dump.Dump", dump, "the dump does not look like this application's heap")
            for form, text in forms.items():
                with self.subTest(form):
                    self.assertFalse(text in dump, f"the password, {form}, is in the heap")


if __name__ == "__main__":
    common.run_suite(__doc__, ("--javac", "javac to build the dumping application (default: beside --java)"))
