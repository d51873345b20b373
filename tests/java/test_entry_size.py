#!/usr/bin/env python3
"""The largest entry an archive may hold opens under the launcher's runtime
options, read every way an application reads one (the class loader's
stream, the URL's, its jar: connection's and that connection's JarFile),
one byte more is refused by the packer, and a runtime too small to open an
entry ends with the loader's one line instead of a stack trace. The smaller
sizes of the table (empty, a byte, a cipher block and 64 KiB, each and one
byte either side) are read the same ways by the probe (SizeChecks) of
test_as_from_its_jars.py.

    python3 tests/java/test_entry_size.py --jars OUT_DIR [--java JAVA]
"""

import os
import tempfile
import zipfile
from pathlib import Path

import java_env as common

MAX_ENTRY_BYTES = 64 << 20
BIG_ENTRY = "big.bin"
# Reads the big entry whole each way and prints its length and digest.
READER = {"big/Read.java": """package big;

import java.io.InputStream;
import java.net.JarURLConnection;
import java.net.URL;
import java.security.MessageDigest;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

public final class Read {
    public static void main(String[] args) throws Exception {
        ClassLoader loader = Read.class.getClassLoader();
        print("stream", loader.getResourceAsStream("big.bin"));
        URL url = loader.getResource("big.bin");
        print("url", url.openStream());
        JarURLConnection connection = (JarURLConnection) url.openConnection();
        System.out.println("connection length: " + connection.getContentLengthLong());
        print("connection", connection.getInputStream());
        JarFile file = connection.getJarFile();
        JarEntry entry = file.getJarEntry("big.bin");
        System.out.println("jar file entry size: " + entry.getSize());
        print("jar file", file.getInputStream(entry));
    }

    private static void print(String way, InputStream stream) throws Exception {
        MessageDigest sha256 = MessageDigest.getInstance("SHA-256");
        long length = 0;
        try (InputStream in = stream) {
            byte[] chunk = new byte[1 << 16];
            for (int n; (n = in.read(chunk)) != -1; length += n) {
                sha256.update(chunk, 0, n);
            }
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : sha256.digest()) {
            hex.append(String.format("%02x", b));
        }
        System.out.println("big.bin by " + way + ": " + length + " bytes, SHA-256 " + hex);
    }
}
"""}
FIXTURE = {}


def jar_with_big_entry(path, size):
    """The reader with a random entry of exactly size bytes. Random bytes do
    not deflate, so the sealed entry is larger than the plain one by all of
    deflate's and the cipher's overhead."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: big.Read\r\n\r\n")
        for class_file in sorted(FIXTURE["classes"].rglob("*.class")):
            jar.write(class_file, class_file.relative_to(FIXTURE["classes"]).as_posix())
        jar.writestr(BIG_ENTRY, os.urandom(size))


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-entry-size-")
    FIXTURE["fields"] = common.key_fields(common.COMMITTED_KEY)
    FIXTURE["classes"] = common.compile_classes(READER, Path(FIXTURE["tmp"].name) / "classes", release=8)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class HoldsEntriesToWhatTheLoaderCanOpen(common.ToolTestCase):
    def test_the_largest_entry_runs_and_a_larger_one_is_refused(self):
        tmp = Path(FIXTURE["tmp"].name)
        at_limit, over_limit = tmp / "at-limit.jar", tmp / "over-limit.jar"
        jar_with_big_entry(at_limit, MAX_ENTRY_BYTES)
        jar_with_big_entry(over_limit, MAX_ENTRY_BYTES + 1)

        refused = common.pack(over_limit, common.COMMITTED_KEY, tmp / "over-limit.vrel")
        self.assert_one_line_refusal(refused, 1, f"entry {BIG_ENTRY} is larger than the 64 MiB an archive entry may hold")
        self.assertFalse((tmp / "over-limit.vrel").exists())

        archive = tmp / "at-limit.vrel"
        packed = common.pack(at_limit, common.COMMITTED_KEY, archive)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        with zipfile.ZipFile(archive) as sealed:
            self.assertGreater(max(info.file_size for info in sealed.infolist()), MAX_ENTRY_BYTES + 1024,
                               "the big entry must not have shrunk when deflated")
        plain = common.run_jar(at_limit)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        for way in ("stream", "url", "connection", "jar file"):
            self.assertIn(f"big.bin by {way}: {MAX_ENTRY_BYTES} bytes".encode(), plain.stdout)
        self.assertIn(f"jar file entry size: {MAX_ENTRY_BYTES}".encode(), plain.stdout)
        block = common.key_block(FIXTURE["fields"])
        ran = common.run_jar(archive, block)
        self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (0, plain.stdout, plain.stderr))

        # The later -Xmx wins: a heap smaller than the entry itself.
        starved = common.run_jar(archive, block, jvm=["-Xmx48m"])
        self.assert_one_line_refusal(starved, common.ARCHIVE_DAMAGED, "this Java runtime has not enough memory left",
                                     [FIXTURE["fields"][3]])
        self.assertEqual(starved.stdout, b"", "the application went on without its entry")


if __name__ == "__main__":
    common.run_suite(__doc__)
