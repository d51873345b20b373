#!/usr/bin/env python3
"""The largest entry an archive may hold opens under the launcher's runtime
options, one byte more is refused by the packer, and a runtime too small to
open an entry ends with the loader's one line instead of a stack trace.

    python3 tests/java/test_entry_size.py --jars OUT_DIR [--java JAVA]
"""

import os
import tempfile
import zipfile
from pathlib import Path

import java_env as common

MAX_ENTRY_BYTES = 64 << 20
BIG_ENTRY = "sample.properties"
# Bytes with the high bit set are neither line ends nor escapes to a
# properties file, and deflate can barely shrink them: the loader meets the
# entry at nearly its full size at every step.
HIGH_BIT = bytes(i | 0x80 for i in range(256))
FIXTURE = {}


def jar_with_big_entry(path, size):
    """The sample application whose properties file is padded with a comment to exactly size bytes."""
    with zipfile.ZipFile(common.CONFIG["jars"] / "sample-app.jar") as source, \
            zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as jar:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == BIG_ENTRY:
                data = b"#" + os.urandom(size - len(data) - 2).translate(HIGH_BIT) + b"\n" + data
                assert len(data) == size
            jar.writestr(info.filename, data)


def setUpModule():
    FIXTURE["tmp"] = tempfile.TemporaryDirectory(prefix="vrel-entry-size-")
    FIXTURE["fields"] = common.key_fields(common.COMMITTED_KEY)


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
        plain = common.run_jar(at_limit)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        block = common.key_block(FIXTURE["fields"])
        ran = common.run_jar(archive, block)
        self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (0, plain.stdout, plain.stderr))

        # The later -Xmx wins: a heap smaller than the entry itself.
        starved = common.run_jar(archive, block, jvm=["-Xmx48m"])
        self.assert_one_line_refusal(starved, common.ARCHIVE_DAMAGED, "this Java runtime has not enough memory left",
                                     [FIXTURE["fields"][3]])
        self.assertNotIn(b"edition:", starved.stdout, "the application went on without its resource")


if __name__ == "__main__":
    common.run_suite(__doc__)
