#!/usr/bin/env python3
"""The Java side's packages depend one way: no package reaches, through its
imports or the qualified names in its code, a package that reaches it
back. A cycle fails with the packages in it and the names that make each
arrow. The check is first shown to find the cycles of a small tree made
for it.

    python3 tests/tree/test_java_packages.py [JAVA_ROOT]
"""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import java_packages  # noqa: E402

ROOT = Path(__file__).resolve().parents[2] / "java"


def write_tree(folder, files):
    for name, text in files.items():
        path = Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class PackagesDependOneWay(unittest.TestCase):
    def test_the_check_finds_a_cycle_however_it_is_made(self):
        # (case, files, the cycles expected)
        cases = [
            ("imports both ways", {"a/A.java": "package vrelrt.a;\nimport vrelrt.b.B;\nclass A {}\n",
                                   "b/B.java": "package vrelrt.b;\nimport vrelrt.a.A;\nclass B {}\n"},
             [["vrelrt.a", "vrelrt.b"]]),
            ("a qualified name back", {"a/A.java": "package vrelrt.a;\nimport vrelrt.b.B;\nclass A {}\n",
                                       "b/B.java": "package vrelrt.b;\nclass B { vrelrt.a.A a; }\n"},
             [["vrelrt.a", "vrelrt.b"]]),
            ("round three packages", {"a/A.java": "package vrelrt.a;\nimport vrelrt.b.B;\nclass A {}\n",
                                      "b/B.java": "package vrelrt.b;\nimport vrelrt.c.C;\nclass B {}\n",
                                      "c/C.java": "package vrelrt.c;\nimport static vrelrt.a.A.X;\nclass C {}\n"},
             [["vrelrt.a", "vrelrt.b", "vrelrt.c"]]),
            ("a sub-package and its parent", {"p/P.java": "package vrelrt.p;\nimport vrelrt.p.q.Q;\nclass P {}\n",
                                              "p/q/Q.java": "package vrelrt.p.q;\nimport vrelrt.p.P;\nclass Q {}\n"},
             [["vrelrt.p", "vrelrt.p.q"]]),
            ("a name only in a comment or a string", {
                "a/A.java": "package vrelrt.a;\nimport vrelrt.b.B;\nclass A {}\n",
                "b/B.java": "package vrelrt.b;\n// vrelrt.a.A\nclass B { String s = \"vrelrt.a.A\"; }\n"}, []),
            ("one way only", {"a/A.java": "package vrelrt.a;\nimport vrelrt.b.B;\nclass A {}\n",
                              "b/B.java": "package vrelrt.b;\nclass B {}\n"}, []),
        ]
        for case, files, expected in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                write_tree(folder, files)
                self.assertEqual(java_packages.cycles(java_packages.graph(folder)), expected)

    def test_no_cycle_between_the_projects_packages(self):
        edges = java_packages.graph(ROOT)
        self.assertGreater(len(edges), 5, "the tree read holds the loader's and the packer's packages")
        found = java_packages.cycles(edges)
        arrows = []
        for group in found:
            for package in group:
                for target, names in sorted(edges[package].items()):
                    if target in group:
                        path, name = names[0]
                        arrows.append("%s -> %s (%s names %s)" % (package, target, path.relative_to(ROOT), name))
        self.assertEqual(found, [], "packages that reach each other:\n  " + "\n  ".join(arrows))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
