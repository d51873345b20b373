#!/usr/bin/env python3
"""Looks for the password in the heap of a running packed application: an
application that dumps its own heap, garbage included, in a runtime whose
collector never frees anything, so every copy the loader or the runtime's
crypto ever made is still there unless it was cleared.

    python3 tests/java/test_password_copies.py --jars OUT_DIR [--java JAVA] [--javac JAVAC]
"""

import hashlib
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

import java_env as common

# HMAC takes a password of up to 64 bytes as its key and a longer one through
# its SHA-256, which then opens the archive as well as the password does.
CANARIES = [
    ("short ASCII password", "Wipe-canary-5e1d-7c3a-9qZ".encode()),
    ("long password beyond ASCII", "Wipe-canary-läng-пароль-鍵-\U0001f511-4b8e-0d2f-77c1-e3a9-5f60-b2d4".encode()),
]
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
            application = dumper_jar(tmp)
            for canary, password in CANARIES:
                with self.subTest(canary):
                    self.assert_no_copy(tmp / canary.replace(" ", "-"), application, password)

    def assert_no_copy(self, tmp, application, password):
        tmp.mkdir()
        fields = [b"AES/CTR/NoPadding", b"256", b"128", password]
        key_file = tmp / "canary.key"
        common.write_key_file(key_file, fields)
        archive = tmp / "dump.vrel"
        packed = common.pack(application, key_file, archive)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        heap = tmp / "heap.hprof"
        ran = subprocess.run([common.CONFIG["java"], *NO_COLLECTION, "-jar", str(archive), str(heap)],
                             input=common.key_block(fields), capture_output=True, env=common.clean_env(),
                             timeout=120)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        dump = heap.read_bytes()
        heap.unlink()
        digest = hashlib.sha256(password).digest()
        # An HMAC keyed with the password holds it XORed with its pads; a heap
        # dump writes char and int arrays big-endian.
        forms = {
            "UTF-8": password,
            "UTF-16BE": password.decode().encode("utf-16-be"),
            "UTF-16LE": password.decode().encode("utf-16-le"),
            "HMAC inner pad": bytes(b ^ 0x36 for b in password),
            "HMAC outer pad": bytes(b ^ 0x5C for b in password),
        }
        if len(password) > 64:
            forms.update({
                "SHA-256": digest,
                "SHA-256, HMAC inner pad": bytes(b ^ 0x36 for b in digest),
                "SHA-256, HMAC outer pad": bytes(b ^ 0x5C for b in digest),
            })
        self.assertIn(b"dump.Dump", dump, "the dump does not look like this application's heap")
        for form, text in forms.items():
            self.assertFalse(text in dump, f"the password, {form}, is in the heap")

if __name__ == "__main__":
    common.run_suite(__doc__, ("--javac", "javac to build the dumping application (default: beside --java)"))
