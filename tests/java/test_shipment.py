#!/usr/bin/env python3
"""vrel-pack.jar, the shipment packer: the launcher it fills holds the
archive's digests and the key exactly as the launcher's own code reads them
back, shows no key field in the clear, passes the image checker, and comes
out the same for the same inputs; --version names the template the jar
carries by its SHA-256; bad command lines, inputs and templates
are refused in one line (test_pack_refusals.py has the table of them).

    python3 tests/java/test_shipment.py --jars OUT_DIR --block-tool PATH --pack-jar JAR [--java JAVA]
"""
import hashlib
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from java_env import (CONFIG, COMMITTED_KEY, REPO, ToolTestCase, built_in, jdk_tool, key_block, key_fields, pack,
                      packed_sample, rewrite_zip, run_suite, ship, write_key_file)

sys.path.insert(0, str(REPO / "tests" / "image"))
import check_image  # noqa: E402

ARCHIVE = built_in.ARCHIVE_NAME
MARKER = built_in.RECORD_MARKER
TEMPLATE = "vrelrt/packer/launcher-template.exe"
FILLER_HARNESS = Path(__file__).resolve().parent / "harness" / "FillerHarness.java"
FIXTURE = {}

PASSWORD_CAPACITY = built_in.FACTS["record.password"]
# Passwords whose launchers must show no key field in the clear.
PASSWORDS = [
    ("ASCII", b"Tbl-pass-1"),
    ("beyond ASCII", "pässwörd 🔑 ключ".encode()),
    ("one byte", b"x"),
    ("two bytes", b"Q7"),
    ("the longest", bytes(33 + (i * 7) % 94 for i in range(PASSWORD_CAPACITY))),
    ("the longest, of two-byte characters", "ä".encode() * (PASSWORD_CAPACITY // 2)),
    ("repetitive", b"a" * PASSWORD_CAPACITY),
    ("repetitive pair", b"ab" * (PASSWORD_CAPACITY // 4)),
]


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-shipment-")
    FIXTURE["archive"] = packed_sample(FIXTURE["tmp"].name)


def tearDownModule():
    FIXTURE["tmp"].cleanup()


def folder():
    return Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))


def block_tool(*args):
    return subprocess.run([CONFIG["block_tool"], *[str(a) for a in args]], capture_output=True, check=True).stdout


class RecordLayout:
    """The settings record as its own header describes it (exec/settings/record.hpp):
    the header's members up to the sizes follow from facts.txt, the fields'
    capacities and offsets are read from it."""
    FIELDS = len(built_in.RECORD_FIELDS)
    VERSION_AT = len(MARKER)
    SIZE_AT = VERSION_AT + 2
    CAPACITIES_AT = SIZE_AT + 2 + 2 + built_in.FACTS["record.archive.name"]
    OFFSETS_AT = CAPACITIES_AT + 2 * FIELDS
    SIZES_AT = OFFSETS_AT + 2 * FIELDS
    KEY_FIELDS = range(2, FIELDS)

    def __init__(self, image):
        self.start = image.index(MARKER)
        at = self.start
        self.size = struct.unpack_from("<H", image, at + self.SIZE_AT)[0]
        self.capacities = struct.unpack_from("<6H", image, at + self.CAPACITIES_AT)
        self.offsets = struct.unpack_from("<6H", image, at + self.OFFSETS_AT)

    def size_at(self, field):
        return self.start + self.SIZES_AT + 2 * field

    def masked(self):
        """(start, end) of the key fields, each masked bytes then their mask."""
        first, last = self.KEY_FIELDS[0], self.KEY_FIELDS[-1]
        return (self.start + self.offsets[first], self.start + self.offsets[last] + 2 * self.capacities[last])


def record_regions(exe):
    """(start, end) of the masked fields and of the checksum: what filling decides."""
    checksum = check_image.PE(exe).checksum_offset
    return [RecordLayout(exe).masked(), (checksum, checksum + 4)]


def occurrences(data, text):
    count, at = 0, data.find(text)
    while at >= 0:
        count, at = count + 1, data.find(text, at + 1)
    return count


def encodings(field):
    return (field, field.decode("utf-8").encode("utf-16-le"))


class FilledLauncher(ToolTestCase):
    def test_no_key_field_in_the_clear_and_the_launcher_reads_the_key_back(self):
        archive = FIXTURE["archive"]
        digests = hashlib.md5(archive.read_bytes()).hexdigest() + " " + hashlib.sha1(archive.read_bytes()).hexdigest()
        for name, password in PASSWORDS:
            for cipher in ([b"AES/CBC/PKCS5Padding", b"128", b"128"], [b"AES/GCM/NoPadding", b"256", b"96"]):
                fields = cipher + [password]
                with self.subTest(password=name, cipher=cipher[0].decode()):
                    out = folder()
                    key_file = out.parent / (out.name + ".key")
                    write_key_file(key_file, fields)
                    made = ship("--md5", digests.split()[0], "--sha1", digests.split()[1], "--key-file", key_file,
                                "--out", out)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    if len(password) >= 4:
                        self.assertNotIn(password, made.stdout + made.stderr)
                    exe = (out / "launcher.exe").read_bytes()
                    self.assertEqual(block_tool("--digests", out / "launcher.exe").decode().strip(), digests)
                    # Compared as truth values: a failure must not print the key.
                    self.assertTrue(block_tool(out / "launcher.exe") == key_block(fields), "the key read back differs")
                    failed = [row for row in check_image.check(exe) if row[1] != row[2]]
                    self.assertEqual(failed, [])

                    # What the template shows is the image with the filled
                    # bytes cleared; the filling adds no occurrence to it.
                    base = bytearray(exe)
                    for start, end in record_regions(exe):
                        base[start:end] = bytes(end - start)
                    for field in fields:
                        for encoded in encodings(field):
                            self.assertTrue(occurrences(exe, encoded) <= occurrences(bytes(base), encoded),
                                            "filling shows a key field in the clear")
                    if len(password) >= 4:
                        for encoded in encodings(password):
                            self.assertFalse(encoded in exe, "the password is among the exe's bytes")

    def test_a_mask_that_shows_a_field_is_replaced(self):
        # With these digests and key, the first seed's mask stream shows the
        # one-byte password among the masked bytes: the packer must go on to
        # the next seed, and the launcher still reads the key back.
        fields = [b"AES/CBC/PKCS5Padding", b"128", b"128", b"z"]
        out = folder()
        key_file = out.parent / (out.name + ".key")
        write_key_file(key_file, fields)
        made = ship("--md5", "00" * 16, "--sha1", "11" * 20, "--key-file", key_file, "--out", out)
        self.assertEqual(made.returncode, 0, made.stderr)
        exe = (out / "launcher.exe").read_bytes()
        for start, end in record_regions(exe):
            for encoded in encodings(fields[3]):
                self.assertNotIn(encoded, exe[max(start - len(encoded) + 1, 0):end + len(encoded) - 1])
        self.assertTrue(block_tool(out / "launcher.exe") == key_block(fields), "the key read back differs")

    def test_no_fill_of_many_shows_a_field_where_its_template_shows_none(self):
        # Thousands of fills, in one runtime: a one-byte password, which a
        # byte of the checksum shows now and then, and a two-byte one whose
        # UTF-16LE form a masked byte before an unused one shows now and
        # then; the packer must have chosen another mask each time.
        harness = folder() / "harness"
        subprocess.run([jdk_tool("javac"), "-nowarn", "-cp", str(CONFIG["pack_jar"]), "-d", str(harness),
                        str(FILLER_HARNESS)], check=True, capture_output=True)
        for password, fills in ((b"z", 5000), ("\u00e4".encode(), 2000)):
            with self.subTest(password=password):
                ran = subprocess.run([CONFIG["java"], "-cp", "%s:%s" % (harness, CONFIG["pack_jar"]),
                                      "vrelrt.packer.launcher.FillerHarness", password.hex(), str(fills)],
                                     capture_output=True, timeout=600)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertEqual(ran.stdout.decode().splitlines(), ["fills %d" % fills])

    def test_each_source_of_the_digests(self):
        archive = FIXTURE["archive"]
        md5, sha1 = hashlib.md5(archive.read_bytes()).hexdigest(), hashlib.sha1(archive.read_bytes()).hexdigest()
        app = CONFIG["jars"] / "sample-app.jar"
        cases = [
            ("an application jar", ["--jar", app, "--seed", "0a0b"], True),
            ("an archive made before", ["--archive", archive], True),
            ("the digests of one made elsewhere", ["--md5", md5, "--sha1", sha1.upper()], False),
        ]
        exes = []
        for name, source, has_archive in cases:
            with self.subTest(name):
                out = folder() / "new" / "ship"
                made = ship(*source, "--key-file", COMMITTED_KEY, "--out", out)
                self.assertEqual(made.returncode, 0, made.stderr)
                self.assertEqual(sorted(p.name for p in out.iterdir()),
                                 sorted(["launcher.exe"] + ([ARCHIVE] if has_archive else [])))
                self.assertEqual(made.stdout.decode().splitlines(),
                                 ["MD5   " + md5, "SHA-1 " + sha1, str(out / "launcher.exe")])
                exes.append((out / "launcher.exe").read_bytes())
        # The same archive, however it was given, gives the same launcher.
        self.assertEqual(len(set(exes)), 1)

    def test_same_inputs_same_bytes(self):
        app = CONFIG["jars"] / "sample-app.jar"
        runs = {}
        for name, seed in (("a", "0a1b"), ("a again", "0a1b"), ("b", "0a1c")):
            out = folder()
            made = ship("--jar", app, "--key-file", COMMITTED_KEY, "--out", out, "--seed", seed)
            self.assertEqual(made.returncode, 0, made.stderr)
            runs[name] = ((out / "launcher.exe").read_bytes(), (out / ARCHIVE).read_bytes())
        self.assertEqual(runs["a"], runs["a again"])
        self.assertNotEqual(runs["a"][0], runs["b"][0])
        self.assertNotEqual(runs["a"][1], runs["b"][1])

    def test_archive_name_comes_from_the_template(self):
        made = ship("--archive-name")
        self.assertEqual((made.returncode, made.stdout.decode()), (0, ARCHIVE + "\n"), made.stderr)


def readme_usage():
    """The vendor's guide's usage block: the one that starts as --help starts."""
    text = (REPO / "docs" / "vendor.md").read_text()
    start = text.index("```\nusage: java -jar vrel-pack.jar") + 4
    return text[start:text.index("```", start)]


class Usage(ToolTestCase):
    def test_help_is_the_option_table_and_the_readmes_usage(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                shown = ship(flag)
                self.assertEqual((shown.returncode, shown.stderr), (0, b""))
                self.assertEqual(shown.stdout.decode(), readme_usage())
        archive_only = subprocess.run([CONFIG["java"], "-jar", str(CONFIG["jars"] / "packer.jar"), "--help"],
                                      capture_output=True)
        self.assertEqual(archive_only.returncode, 0)
        self.assertIn(b"--out ARCHIVE", archive_only.stdout)
        self.assertNotIn(b"--icon", archive_only.stdout)

    def test_version_is_one_line_naming_the_template_it_carries(self):
        # The jar as built, and one whose template differs in a byte of its
        # spare room: each names the first 16 hex digits of its own
        # template's SHA-256 and the layout of that template's record.
        with zipfile.ZipFile(CONFIG["pack_jar"]) as jar:
            template = jar.read(TEMPLATE)
        spare = template.rindex(bytes(64))
        other = template[:spare] + b"\x01" + template[spare + 1:]
        other_jar = folder() / "vrel-pack.jar"
        rewrite_zip(CONFIG["pack_jar"], other_jar, lambda n, d: other if n == TEMPLATE else d)
        for name, jar, carried in (("as built", CONFIG["pack_jar"], template), ("another template", other_jar, other)):
            with self.subTest(name):
                shown = subprocess.run([CONFIG["java"], "-jar", str(jar), "--version"], capture_output=True)
                self.assertEqual((shown.returncode, shown.stderr), (0, b""))
                line = shown.stdout.decode()
                self.assertRegex(line, r"^vrel-pack\.jar \d+\.\d+: archive format \d+, runs on Java 8 or later;"
                                 r" launcher template [0-9a-f]{16}, settings record layout \d+\n$")
                layout = struct.unpack_from("<H", carried, RecordLayout(carried).start + RecordLayout.VERSION_AT)[0]
                self.assertEqual(line[line.find("; launcher template "):],
                                 "; launcher template %s, settings record layout %d\n"
                                 % (hashlib.sha256(carried).hexdigest()[:16], layout))


class BrokenTemplates(ToolTestCase):
    def test_a_template_whose_record_is_not_there_once_and_empty(self):
        with zipfile.ZipFile(CONFIG["pack_jar"]) as jar:
            template = jar.read(TEMPLATE)
        at = template.index(MARKER)
        filled = bytearray(template)
        filled[RecordLayout(template).size_at(0)] = 16  # md5's size
        spare = template.rindex(bytes(64))
        cases = [
            ("no marker", template.replace(MARKER, b"\0" * len(MARKER)), "holds no settings record"),
            ("two markers", template[:spare] + MARKER + template[spare + len(MARKER):], "more than once"),
            ("filled already", bytes(filled), "filled already"),
            ("another layout", template[:at + 16] + b"\x09\x00" + template[at + 18:], "layout version 9"),
        ]
        for name, doctored, fragment in cases:
            with self.subTest(name):
                jar = folder() / "vrel-pack.jar"
                rewrite_zip(CONFIG["pack_jar"], jar, lambda n, d: doctored if n == TEMPLATE else d)
                out = folder()
                result = subprocess.run([CONFIG["java"], "-jar", str(jar), "--archive", str(FIXTURE["archive"]),
                                         "--key-file", str(COMMITTED_KEY), "--out", str(out)], capture_output=True)
                self.assert_one_line_refusal(result, 1, fragment, [key_fields(COMMITTED_KEY)[3]])
                self.assertIn(b"packer: the launcher template in this jar is unusable: ", result.stderr)
                self.assertEqual(list(out.iterdir()), [])


if __name__ == "__main__":
    run_suite(__doc__, ("--block-tool", "program printing the key block a filled launcher's record gives"),
              ("--pack-jar", "vrel-pack.jar"))
