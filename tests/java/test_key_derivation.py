#!/usr/bin/env python3
"""The archive's key derivation is standard PBKDF2-HMAC-SHA256 with the
iteration count the packer was given, kept in the header: the password
verifier in the header is recomputed here with Python's own PBKDF2 and
HMAC, and the archive runs.

    python3 tests/java/test_key_derivation.py --jars OUT_DIR [--java JAVA]
"""

import hashlib
import hmac
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from java_env import CONFIG, HEADER, ToolTestCase, key_block, pack, run_jar, run_suite, write_key_file  # noqa: E402

DEFAULT_ITERATIONS = 10000
# Derives from passwords given as UTF-16 code units in hex, one argument
# each, and prints each MAC key in hex or the failure's class.
PROBE = """import vrelrt.loader.key.KeyMaterial;

public final class DeriveProbe {
    public static void main(String[] args) throws Exception {
        for (String arg : args) {
            char[] password = new char[arg.length() / 4];
            for (int i = 0; i < password.length; i++) {
                password[i] = (char) Integer.parseInt(arg.substring(4 * i, 4 * i + 4), 16);
            }
            try {
                StringBuilder hex = new StringBuilder();
                KeyMaterial keys = KeyMaterial.derive(password, "AES/CBC/PKCS5Padding", 128, 128, new byte[16], 1000);
                for (byte b : keys.macKey().getEncoded()) {
                    hex.append(String.format("%02x", b));
                }
                System.out.println(hex);
            } catch (RuntimeException e) {
                System.out.println(e.getClass().getName());
            }
        }
    }
}
"""


def header_fields(archive):
    """Magic and version (5 bytes), iteration count, 16-byte salt, 32-byte verifier."""
    with zipfile.ZipFile(archive) as packed:
        header = packed.read(HEADER)
    return struct.unpack(">i", header[5:9])[0], header[9:25], header[25:57]


def expected_verifier(fields, salt, iterations):
    """PBKDF2 to the 32-byte master, then the first HKDF-Expand block under the verifier's label."""
    master = hashlib.pbkdf2_hmac("sha256", fields[3], salt, iterations, 32)
    label = b"vrel verifier\0" + fields[0] + b"\0" + fields[1] + b"\0" + fields[2]
    return hmac.new(master, label + b"\x01", hashlib.sha256).digest()


class DerivesTheStandardKey(ToolTestCase):
    def temp_dir(self):
        directory = tempfile.TemporaryDirectory(prefix="vrel-kdf-")
        self.addCleanup(directory.cleanup)
        return Path(directory.name)

    def test_verifier_matches_pbkdf2_for_each_count_and_password(self):
        tmp = self.temp_dir()
        # A password over 64 UTF-8 bytes is hashed before HMAC uses it; one of
        # exactly 64 is not.
        cases = [
            ("default count", b"Sample-pass-1", [], DEFAULT_ITERATIONS),
            ("least count", b"Sample-pass-1", ["--iterations", "1000"], 1000),
            ("odd count", b"Sample-pass-1", ["--iterations", "12345"], 12345),
            ("64-byte password", b"p" * 64, ["--iterations", "1000"], 1000),
            ("long non-ASCII password", "pässwörd-€-".encode() * 8, ["--iterations", "1000"], 1000),
        ]
        for name, password, extra, iterations in cases:
            with self.subTest(name):
                fields = [b"AES/CBC/PKCS5Padding", b"128", b"128", password]
                key_file = tmp / "derive.key"
                write_key_file(key_file, fields)
                archive = tmp / "derive.vrel"
                result = pack(CONFIG["jars"] / "sample-app.jar", key_file, archive, *extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                count, salt, verifier = header_fields(archive)
                self.assertEqual(count, iterations)
                self.assertEqual(verifier, expected_verifier(fields, salt, iterations))
                ran = run_jar(archive, key_block(fields))
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertIn(b"greeting: Hello from a resource", ran.stdout)

    def test_iteration_counts_out_of_range_are_refused(self):
        tmp = self.temp_dir()
        key_file = tmp / "good.key"
        write_key_file(key_file, [b"AES/CBC/PKCS5Padding", b"128", b"128", b"Sample-pass-1"])
        out = tmp / "out.vrel"
        for value in ["999", "0", "-5000", "10000001", "99999999999", "1e4", "", " 5000", "ten"]:
            with self.subTest(value):
                result = pack(CONFIG["jars"] / "sample-app.jar", key_file, out, "--iterations", value)
                self.assert_one_line_refusal(result, 2, "--iterations needs a whole number from 1000 to 10000000")
                self.assertFalse(out.exists())

    def test_an_unpaired_surrogate_is_refused_not_cut_off(self):
        tmp = self.temp_dir()
        (tmp / "DeriveProbe.java").write_text(PROBE)
        java = Path(subprocess.run(["sh", "-c", 'command -v "$0"', CONFIG["java"]], capture_output=True,
                                   text=True).stdout.strip()).resolve()
        packer = str(CONFIG["jars"] / "packer.jar")
        subprocess.run([str(java.with_name("javac")), "-cp", packer, "-d", str(tmp), str(tmp / "DeriveProbe.java")],
                       check=True, capture_output=True)
        master = hashlib.pbkdf2_hmac("sha256", "ab\U0001f511".encode(), bytes(16), 1000, 32)
        paired = hmac.new(master, b"vrel mac key\x01", hashlib.sha256).hexdigest()
        cases = [
            ("surrogate pair", "00610062d83ddd11", paired),
            ("lone high surrogate inside", "0061d8000062", "java.lang.IllegalArgumentException"),
            ("lone high surrogate at the end", "00610062d800", "java.lang.IllegalArgumentException"),
            ("lone low surrogate", "0061dd110062", "java.lang.IllegalArgumentException"),
        ]
        ran = subprocess.run([CONFIG["java"], "-cp", f"{packer}:{tmp}", "DeriveProbe", *(c[1] for c in cases)],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        for (name, _, expected), line in zip(cases, ran.stdout.splitlines(), strict=True):
            with self.subTest(name):
                self.assertEqual(line, expected)


if __name__ == "__main__":
    run_suite(__doc__)
