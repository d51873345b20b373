#!/usr/bin/env python3
"""Hands the loader archives built to hurt it: entries that inflate to a
gibibyte, sizes that lie, entries cut short or swapped. Each must end in the
loader's one line and exit code 6, in a runtime held to a small heap.

    python3 tests/java/test_hostile_archive.py --jars OUT_DIR [--java JAVA]
"""

import os
import struct
import subprocess
import tempfile
import zipfile
import zlib
from pathlib import Path

import java_env as common

INDEX = "VREL-INF/index"
# Far below what any of the declared sizes would need.
SMALL_HEAP = ["-Xmx64m"]
RUN_SECONDS = 60
MAX_ENTRY_BYTES = 64 << 20
# The most a sealed entry may declare: the largest plaintext, deflate's
# stored blocks and the cipher's and MAC's bytes.
MAX_SEALED_BYTES = MAX_ENTRY_BYTES + MAX_ENTRY_BYTES // 1024 + 1024
# Seals a file as blob N of an archive with the archive's own key, as the
# packer would: java SealBlob KEY_FILE SALT_HEX ITERATIONS N IN OUT.
SEALER = {"vrelrt/packer/archive/SealBlob.java": """package vrelrt.packer.archive;

import java.nio.file.Files;
import java.nio.file.Paths;
import vrelrt.loader.key.CipherSettings;
import vrelrt.loader.key.KeyMaterial;
import vrelrt.packer.keys.KeyFile;

public final class SealBlob {
    public static void main(String[] args) throws Exception {
        CipherSettings settings = KeyFile.read(Paths.get(args[0]));
        byte[] salt = new byte[args[1].length() / 2];
        for (int i = 0; i < salt.length; i++) {
            salt[i] = (byte) Integer.parseInt(args[1].substring(2 * i, 2 * i + 2), 16);
        }
        KeyMaterial keys = KeyMaterial.derive(settings, salt, Integer.parseInt(args[2]));
        byte[] plain = Files.readAllBytes(Paths.get(args[4]));
        Files.write(Paths.get(args[5]), new BlobSealer(settings, keys).seal(Integer.parseInt(args[3]), plain));
    }
}
"""}
FIXTURE = {}


def zeros_deflated(gib):
    """A raw deflate stream of GIB gibibytes of zeros, and their CRC-32. One
    fully flushed segment decodes on its own, so repeating it is the stream."""
    mib = bytes(1 << 20)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    segment = compressor.compress(mib) + compressor.flush(zlib.Z_FULL_FLUSH)
    end = compressor.flush(zlib.Z_FINISH)
    crc, chunk = 0, bytes(64 << 20)
    for _ in range(16 * gib):
        crc = zlib.crc32(chunk, crc)
    return segment * (1024 * gib) + end, crc, gib << 30


class Entry:
    """One zip entry as written: the bytes in the file and the sizes claimed for them."""

    def __init__(self, name, data, method=zipfile.ZIP_STORED, crc=None, size=None, csize=None):
        self.name, self.data, self.method = name, data, method
        self.crc = zlib.crc32(data) if crc is None else crc
        self.size = len(data) if size is None else size
        self.csize = len(data) if csize is None else csize


def write_zip(path, entries):
    """Writes the entries as they are, sizes and all, which zipfile would not."""
    out, central = bytearray(), bytearray()
    for entry in entries:
        name = entry.name.encode()
        offset = len(out)
        fields = (entry.method, 0, 0x21, entry.crc, entry.csize & 0xffffffff, entry.size & 0xffffffff, len(name))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, *fields, 0) + name + entry.data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, *fields, 0, 0, 0, 0, 0, offset) + name
    out += central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
    Path(path).write_bytes(out)


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-hostile-")
    tmp = Path(FIXTURE["tmp"].name)
    key_file = tmp / "hostile.key"
    fields = [b"AES/GCM/NoPadding", b"128", b"96", b"Hostile-pass-7"]
    common.write_key_file(key_file, fields)
    archive = tmp / "good.vrel"
    app = common.CONFIG["jars"] / "sample-app.jar"
    result = common.pack(app, key_file, archive)
    if result.returncode != 0:
        raise RuntimeError("packing the sample failed: " + result.stderr.decode(errors="replace"))
    with zipfile.ZipFile(archive) as packed:
        entries = {info.filename: packed.read(info) for info in packed.infolist()}
    with zipfile.ZipFile(app) as jar:
        names = sorted(n for n in jar.namelist() if not n.endswith("/"))
    good = common.run_jar(archive, common.key_block(fields))
    if good.returncode != 0:
        raise RuntimeError("the packed sample does not run: " + good.stderr.decode(errors="replace"))
    FIXTURE.update(key_file=key_file, fields=fields, entries=entries, good_stdout=good.stdout,
                   main_blob="VREL-INF/data/%d" % (names.index("sampleapp/SampleApp.class") + 1),
                   bomb=zeros_deflated(1))


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def bomb(name, size=None):
    data, crc, real_size = FIXTURE["bomb"]
    return Entry(name, data, zipfile.ZIP_DEFLATED, crc, real_size if size is None else size)


def deflated(name, size):
    """The entry deflated, declaring size bytes."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = FIXTURE["entries"][name]
    return Entry(name, compressor.compress(data) + compressor.flush(), zipfile.ZIP_DEFLATED, zlib.crc32(data), size)


def run_archive(archive, heap=SMALL_HEAP):
    return subprocess.run(
        [common.CONFIG["java"], *common.LAUNCHER_JVM_OPTIONS, *heap, "-jar", str(archive)],
        input=common.key_block(FIXTURE["fields"]), capture_output=True, env=common.clean_env(), timeout=RUN_SECONDS)


def lying(name, size, csize=None):
    data = FIXTURE["entries"][name]
    return Entry(name, data, size=size, csize=len(data) if csize is None else csize)


class RefusesHostileArchives(common.ToolTestCase):
    def test_each_ends_in_one_line_and_exit_code_6(self):
        entries = FIXTURE["entries"]
        data = FIXTURE["main_blob"]
        header_bytes, index_bytes = len(entries[common.HEADER]), len(entries[INDEX])
        too_much = "declares more bytes than an entry of its kind may hold"
        beyond_file = "declares more bytes than the archive holds"
        cases = [
            ("header inflating to 1 GiB", {common.HEADER: bomb(common.HEADER)}, too_much),
            ("header inflating to 1 GiB, declaring its own size", {common.HEADER: bomb(common.HEADER, header_bytes)},
             "holds more bytes than it declares"),
            ("index inflating to 1 GiB", {INDEX: bomb(INDEX)}, too_much),
            ("index inflating to 1 GiB, declaring its own size", {INDEX: bomb(INDEX, index_bytes)},
             "holds more bytes than it declares"),
            ("data inflating to 1 GiB", {data: bomb(data)}, too_much),
            ("data inflating to 1 GiB, declaring 1 KiB", {data: bomb(data, 1024)}, "holds more bytes than it declares"),
            # Not 0xffffffff: that is the zip64 marker, and a later runtime (25
            # here) refuses a file with the marker and no zip64 field itself.
            ("data inflating to 1 GiB, declaring 4 GiB", {data: bomb(data, 0xfffffffe)}, too_much),
            ("data declaring 0x7ffffff0 bytes", {data: lying(data, 0x7FFFFFF0)}, beyond_file),
            ("data declaring 0x30000000 bytes", {data: lying(data, 0x30000000)}, beyond_file),
            ("data declaring 0x30000000 bytes stored and read", {data: lying(data, 0x30000000, 0x30000000)}, beyond_file),
            ("index declaring 0x7ffffff0 bytes", {INDEX: lying(INDEX, 0x7FFFFFF0)}, beyond_file),
            ("header declaring 0x7ffffff0 bytes", {common.HEADER: lying(common.HEADER, 0x7FFFFFF0)}, beyond_file),
            ("data declaring fewer bytes than it holds", {data: lying(data, 16)}, "holds more bytes than it declares"),
            # Deflated, it may declare more than the file holds; the loader's
            # first buffer is still no larger than the file.
            ("data deflated, declaring the most a sealed entry may hold", {data: deflated(data, MAX_SEALED_BYTES)},
             "holds fewer bytes than it declares"),
            ("data running into the entries after it",
             {data: lying(data, len(entries[data]) + 200, len(entries[data]) + 200)}, None),
            ("header cut short", {common.HEADER: Entry(common.HEADER, entries[common.HEADER][:20])},
             "archive header has the wrong size"),
            ("index emptied", {INDEX: Entry(INDEX, b"")}, "too short to hold its tag"),
            ("data cut to its first half", {data: Entry(data, entries[data][:len(entries[data]) // 2])},
             "failed its integrity check"),
            ("index and data swapped", {INDEX: Entry(INDEX, entries[data]), data: Entry(data, entries[INDEX])},
             "failed its integrity check"),
            ("header and index swapped",
             {common.HEADER: Entry(common.HEADER, entries[INDEX]), INDEX: Entry(INDEX, entries[common.HEADER])},
             too_much),
        ]
        tmp = Path(FIXTURE["tmp"].name)
        for name, replaced, fragment in cases:
            with self.subTest(name):
                archive = tmp / "hostile.vrel"
                write_zip(archive, [replaced.get(n) or Entry(n, d) for n, d in entries.items()])
                self.assert_damaged(run_archive(archive), fragment)

    def test_a_sealed_blob_inflating_past_what_it_may_hold_is_refused(self):
        # Sealed with the archive's own key, so only what the blob may inflate to can stop it: an
        # entry's size in the index, the index's ceiling.
        tmp = Path(FIXTURE["tmp"].name)
        classes = common.compile_classes(SEALER, tmp / "sealer", classpath=common.CONFIG["jars"] / "packer.jar")
        header = FIXTURE["entries"][common.HEADER]
        iterations, salt = struct.unpack(">i", header[5:9])[0], header[9:25]
        with zipfile.ZipFile(common.CONFIG["jars"] / "sample-app.jar") as jar:
            main_class = jar.read("sampleapp/SampleApp.class")
        main_blob = FIXTURE["main_blob"]
        cases = [
            # The launcher's own heap: the index's whole 64 MiB is inflated before the one byte more.
            ("the index, one byte past the largest an archive holds", INDEX, bytes(MAX_ENTRY_BYTES + 1),
             "inflates past the largest entry an archive holds"),
            ("the main class, one byte past its entry's size", main_blob, main_class + b"\0",
             "inflates past the size its entry holds"),
            ("the main class, one byte short of its entry's size", main_blob, main_class[:-1],
             "inflates to fewer bytes than its entry holds"),
        ]
        for name, entry, plain, fragment in cases:
            with self.subTest(name):
                plain_file, sealed = tmp / "plain.bin", tmp / "plain.sealed"
                plain_file.write_bytes(plain)
                blob = 0 if entry == INDEX else int(entry.rsplit("/", 1)[1])
                subprocess.run([common.CONFIG["java"], "-cp",
                                "%s%s%s" % (classes, os.pathsep, common.CONFIG["jars"] / "packer.jar"),
                                "vrelrt.packer.archive.SealBlob", str(FIXTURE["key_file"]), salt.hex(), str(iterations),
                                str(blob), str(plain_file), str(sealed)],
                               check=True, capture_output=True, timeout=RUN_SECONDS)
                archive = tmp / "over-the-ceiling.vrel"
                write_zip(archive, [Entry(n, sealed.read_bytes() if n == entry else d)
                                    for n, d in FIXTURE["entries"].items()])
                self.assert_damaged(run_archive(archive, heap=[]), fragment)

    def assert_damaged(self, result, fragment):
        self.assert_one_line_refusal(result, common.ARCHIVE_DAMAGED, fragment or "", [FIXTURE["fields"][3]])
        self.assertTrue(result.stderr.startswith(b"archive damaged: "), result.stderr)
        self.assertNotIn(b"Error", result.stderr)
        self.assertTrue(FIXTURE["good_stdout"].startswith(result.stdout), result.stdout)


if __name__ == "__main__":
    common.run_suite(__doc__)
