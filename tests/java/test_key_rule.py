#!/usr/bin/env python3
"""Runs every case of tests/key_rules.txt through the two readers of a key
file's fields: the packer reads it as a key file, the archive's loader as the
launcher's key block on standard input. Both must take the same cases and
refuse the others with the same fault.

    python3 tests/java/test_key_rule.py --jars OUT_DIR [--java JAVA]
"""

import re
import tempfile
from pathlib import Path

import java_env as common

TABLE = common.REPO / "tests" / "key_rules.txt"
LOADER_PREFIX = "key block on standard input: "
FIXTURE = {}


def unescape(field):
    if field == '""':
        return b""
    return re.sub(rb"\\(x[0-9a-fA-F]{2}|\\)",
                  lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(1)[1:], 16)]),
                  field.encode())


def read_table():
    cases = []
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        name, transformation, key_size, iv_size, password, verdict = line.split("\t")
        fields = [unescape(f) for f in (transformation, key_size, iv_size, password)]
        cases.append((name, fields, None if verdict == "ok" else verdict))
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


if __name__ == "__main__":
    common.run_suite(__doc__)
