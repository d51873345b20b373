#!/usr/bin/env python3
"""Which Java suites a native tree registers: configured on its own, as
./build.sh's host tree is, no suite may be handed a test tree's jar (a path
under / when the tree's name was read before it was declared); configured
with a test tree, the suites that need vrel-pack.jar get that tree's.

    python3 tests/java/test_registration.py SOURCE_DIR
"""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
NEED_THE_TREE = {"java_shipment", "java_pack_refusals", "java_pack_folder", "java_packer_cli", "java_later_jdk",
                 "java_pack_library", "java_maven_plugin", "java_runtime_image"}


def registered(tree, *options):
    """{test name: its command} of a native tree configured with options."""
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(tree), *options], check=True, capture_output=True,
                   timeout=600)
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=tree, check=True, capture_output=True,
                             timeout=120)
    return {test["name"]: test.get("command", []) for test in json.loads(listing.stdout)["tests"]}


class Registration(unittest.TestCase):
    def test_suites_get_the_test_tree_they_were_given_or_none(self):
        with tempfile.TemporaryDirectory(prefix="vrel-registration-") as tmp:
            fake_tree = Path(tmp) / "test-tree"
            for name, options, jar in (("on its own", [], ""),
                                       ("with a test tree", ["-DLAUNCHER_TEST_TREE=%s" % fake_tree],
                                        str(fake_tree / "vrel-pack.jar"))):
                with self.subTest(name):
                    tests = registered(Path(tmp) / name.replace(" ", "-"), *options)
                    self.assertIn("java_packer", tests)
                    packer = tests["java_packer"]
                    self.assertEqual(packer[packer.index("--pack-jar") + 1] if "--pack-jar" in packer else "", jar)
                    if jar:
                        self.assertTrue(NEED_THE_TREE <= set(tests), sorted(tests))
                    else:
                        self.assertFalse(NEED_THE_TREE & set(tests), sorted(tests))
                    for test, command in tests.items():
                        for word in command:
                            self.assertFalse(word.startswith("/vrel-pack.jar"), "%s gets %s" % (test, word))


if __name__ == "__main__":
    unittest.main(verbosity=2)
