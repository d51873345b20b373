#!/usr/bin/env python3
"""Runs every case of tests/key_rules.txt through the two readers of a key
file's fields: the packer reads it as a key file, the archive's loader as the
launcher's key block on standard input. Both must take the same cases and
refuse the others with the same fault.

    python3 tests/java/test_key_rule.py --jars OUT_DIR [--java JAVA]
"""

import os
import re
import stat
import struct
import tempfile
import zipfile
from pathlib import Path

import java_env as common

TABLE = common.REPO / "tests" / "key_rules.txt"
LOADER_PREFIX = "key block on standard input: "
FIXTURE = {}


PASSWORD_MAX = common.built_in.FACTS["record.password"]


def repeated(field):
    """{TEXT*N} as TEXT N times; N is max or max/2."""
    counts = {"max": PASSWORD_MAX, "max/2": PASSWORD_MAX // 2}
    return re.sub(r"\{(.+?)\*(max|max/2)\}", lambda m: m.group(1) * counts[m.group(2)], field)


def unescape(field):
    if field == '""':
        return b""
    return re.sub(rb"\\(x[0-9a-fA-F]{2}|\\)",
                  lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(1)[1:], 16)]),
                  repeated(field).encode())


def read_table():
    cases = []
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        name, transformation, key_size, iv_size, password, verdict = line.split("\t")
        fields = [unescape(f) for f in (transformation, key_size, iv_size, password)]
        cases.append((name, fields, None if verdict == "ok" else verdict.replace("{max}", str(PASSWORD_MAX))))
    return cases


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-key-rule-")
    plain = common.run_jar(common.CONFIG["jars"] / "sample-app.jar")
    if plain.returncode != 0:
        raise RuntimeError("the sample application does not run: " + plain.stderr.decode(errors="replace"))
    FIXTURE["plain_stdout"] = plain.stdout


def tearDownModule():
    FIXTURE["tmp"].cleanup()


class OneRuleForEveryReader(common.ToolTestCase):
    def setUp(self):
        self.cases = read_table()
        self.assertTrue(any(v is None for _, _, v in self.cases) and any(v for _, _, v in self.cases))

    def refusal(self, result, exit_code, line):
        self.assertEqual(result.returncode, exit_code, result.stdout + result.stderr)
        self.assertEqual(result.stderr.decode(errors="replace").splitlines(), [line])

    def test_packer_and_loader_agree(self):
        # The loader refuses a key block before it opens its archive, so any
        # archive serves for the refused cases: the first accepted one's.
        refusing_archive = None
        for name, fields, fault in sorted(self.cases, key=lambda c: c[2] is not None):
            with self.subTest(name):
                tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                key_file = tmp / "case.key"
                common.write_key_file(key_file, fields)
                archive = tmp / "case.vrel"
                secrets = [fields[3]] if len(fields[3]) >= 4 else []

                packed = common.pack(common.CONFIG["jars"] / "sample-app.jar", key_file, archive)
                if fault is None:
                    self.assertEqual(packed.returncode, 0, packed.stderr)
                    ran = common.run_jar(archive, common.key_block(fields))
                    self.assertEqual((ran.returncode, ran.stdout), (0, FIXTURE["plain_stdout"]), ran.stderr)
                    refusing_archive = refusing_archive or archive
                    continue

                self.refusal(packed, 1, f"packer: key file {key_file}: {fault}")
                self.assertFalse(archive.exists())
                ran = common.run_jar(refusing_archive, common.key_block(fields))
                self.refusal(ran, common.MALFORMED_KEY_BLOCK, LOADER_PREFIX + fault)
                self.assertEqual(ran.stdout, b"")
                for result in (packed, ran):
                    for secret in secrets:
                        self.assertNotIn(secret, result.stdout + result.stderr)


class NewKeyFile(common.ToolTestCase):
    def test_a_new_key_file_is_the_safest_the_rule_takes_and_never_replaces_one(self):
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        made = []
        for name in ("first.key", "second.key"):
            key_file = tmp / name
            result = common.new_key_file(key_file)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertEqual(result.stdout.decode().strip(), str(key_file))
            self.assertEqual(stat.S_IMODE(os.stat(key_file).st_mode), 0o600, "readable by its owner alone")
            fields = common.key_fields(key_file)
            self.assertEqual(fields[:3], [b"AES/GCM/NoPadding", b"256", b"96"])
            # 43 characters of base64url: no character a line ending or a shell could change.
            self.assertRegex(fields[3].decode(), r"^[A-Za-z0-9_-]{43}$")
            self.assertNotIn(fields[3], result.stdout + result.stderr)
            made.append(fields[3])
            archive = tmp / (name + ".vrel")
            packed = common.pack(common.CONFIG["jars"] / "sample-app.jar", key_file, archive)
            self.assertEqual(packed.returncode, 0, packed.stderr)
            ran = common.run_jar(archive, common.key_block(fields))
            self.assertEqual((ran.returncode, ran.stdout), (0, FIXTURE["plain_stdout"]), ran.stderr)
        self.assertNotEqual(made[0], made[1])

        before = (tmp / "first.key").read_bytes()
        again = common.new_key_file(tmp / "first.key")
        self.assert_one_line_refusal(again, 1, "exists already; a new key file never replaces one", made)
        self.assertEqual((tmp / "first.key").read_bytes(), before)
        self.assertEqual(sorted(p.name for p in tmp.iterdir() if p.suffix == ".key"), ["first.key", "second.key"])




def iterations_of(archive):
    """The iteration count an archive's plain header holds: after the magic and the format version."""
    with zipfile.ZipFile(archive) as zip_file:
        return struct.unpack_from(">I", zip_file.read(common.HEADER), 5)[0]


class IterationsByPassword(common.ToolTestCase):
    def test_a_password_no_one_chose_is_derived_once_any_other_as_often_as_ever(self):
        """A password --new-key-file wrote carries its check: no count makes its 216 random bits harder to
        guess. One changed character, or one a vendor chose, keeps the default; --iterations always wins."""
        tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
        generated = tmp / "generated.key"
        self.assertEqual(common.new_key_file(generated).returncode, 0)
        fields = common.key_fields(generated)
        changed = fields[:3] + [fields[3][:-1] + (b"A" if fields[3][-1:] != b"A" else b"B")]
        common.write_key_file(tmp / "changed.key", changed)
        chosen = fields[:3] + [b"a password of the vendor's own choosing, long as it may be, 43+"]
        common.write_key_file(tmp / "chosen.key", chosen)
        cases = [("written by --new-key-file", generated, [], 1),
                 ("its check broken by one character", tmp / "changed.key", [], 10000),
                 ("chosen by the vendor", tmp / "chosen.key", [], 10000),
                 ("written by --new-key-file, a count given", generated, ["--iterations", "5000"], 5000)]
        for name, key_file, extra, count in cases:
            with self.subTest(name):
                archive = tmp / (name.replace(" ", "-") + ".vrel")
                packed = common.pack(common.CONFIG["jars"] / "sample-app.jar", key_file, archive, *extra)
                self.assertEqual(packed.returncode, 0, packed.stderr)
                self.assertEqual(iterations_of(archive), count)
                ran = common.run_jar(archive, common.key_block(common.key_fields(key_file)))
                self.assertEqual((ran.returncode, ran.stdout), (0, FIXTURE["plain_stdout"]), ran.stderr)

if __name__ == "__main__":
    common.run_suite(__doc__)
