#!/usr/bin/env python3
"""Runs every case of tests/key_rules.txt through the three readers of a key
file's fields: the packer and the native settings generator read it as a key
file, the archive's loader as the launcher's key block on standard input.
All three must take the same cases and refuse the others with the same fault.

    python3 tests/java/test_key_rule.py --jars OUT_DIR [--settings-gen PATH] [--java JAVA]

Without --settings-gen the generator's part is skipped.
"""

import re
import subprocess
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

    def generate(self, key_file, out):
        return subprocess.run([common.CONFIG["settings_gen"], "--key-file", str(key_file), "--md5", "0" * 32,
                               "--sha1", "0" * 40, "--out", str(out)], capture_output=True)

    def test_packer_generator_and_loader_agree(self):
        # The loader refuses a key block before it opens its archive, so any
        # archive serves for the refused cases: the first accepted one's.
        refusing_archive = None
        for name, fields, fault in sorted(self.cases, key=lambda c: c[2] is not None):
            with self.subTest(name):
                tmp = Path(tempfile.mkdtemp(dir=FIXTURE["tmp"].name))
                key_file = tmp / "case.key"
                common.write_key_file(key_file, fields)
                archive, settings = tmp / "case.vrel", tmp / "settings.cpp"
                secrets = [fields[3]] if len(fields[3]) >= 4 else []

                packed = common.pack(common.CONFIG["jars"] / "sample-app.jar", key_file, archive)
                generated = self.generate(key_file, settings) if common.CONFIG["settings_gen"] else None
                if fault is None:
                    self.assertEqual(packed.returncode, 0, packed.stderr)
                    if generated:
                        self.assertEqual(generated.returncode, 0, generated.stderr)
                    ran = common.run_jar(archive, common.key_block(fields))
                    self.assertEqual((ran.returncode, ran.stdout), (0, FIXTURE["plain_stdout"]), ran.stderr)
                    refusing_archive = refusing_archive or archive
                    continue

                self.refusal(packed, 1, f"packer: key file {key_file}: {fault}")
                self.assertFalse(archive.exists())
                if generated:
                    self.refusal(generated, 1, f"settings_gen: key file {key_file}: {fault}")
                    self.assertFalse(settings.exists())
                ran = common.run_jar(refusing_archive, common.key_block(fields))
                self.refusal(ran, common.MALFORMED_KEY_BLOCK, LOADER_PREFIX + fault)
                self.assertEqual(ran.stdout, b"")
                for result in filter(None, (packed, generated, ran)):
                    for secret in secrets:
                        self.assertNotIn(secret, result.stdout + result.stderr)
        if not common.CONFIG["settings_gen"]:
            self.skipTest("no --settings-gen given: the generator was not tried")


if __name__ == "__main__":
    common.run_suite(__doc__, ("--settings-gen", "the native settings generator"))
