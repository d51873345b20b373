#!/usr/bin/env python3
"""The README is the first screen and links every guide in docs/; every
link of the README and the guides leads somewhere: a file of the tree, and
where it names a heading, a heading of that file (as GitHub makes their
anchors: lower case, punctuation dropped, blanks as hyphens).

    python3 tests/tree/test_docs.py [ROOT]
"""
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
# How many lines the README may take before its guides: a screen.
FIRST_SCREEN = 60


def anchors(markdown):
    found = set()
    for heading in re.findall(r"^#+ (.+)$", markdown, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower().replace("`", "")).replace(" ", "-")
        found.add(slug)
    return found


def pages():
    return [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))


class Guides(unittest.TestCase):
    def test_the_readme_is_a_first_screen_that_links_every_guide(self):
        readme = (ROOT / "README.md").read_text()
        self.assertLessEqual(len(readme.splitlines()), FIRST_SCREEN)
        linked = {(ROOT / target.split("#")[0]).resolve() for target in LINK.findall(readme)}
        for guide in sorted((ROOT / "docs").glob("*.md")):
            with self.subTest(guide=guide.name):
                self.assertIn(guide.resolve(), linked)

    def test_every_link_leads_somewhere(self):
        for page in pages():
            for target in LINK.findall(page.read_text()):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(page=page.name, link=target):
                    path, _, anchor = target.partition("#")
                    file = (page.parent / path).resolve() if path else page
                    self.assertTrue(file.exists(), "no such file")
                    if anchor and file.suffix == ".md":
                        self.assertIn(anchor, anchors(file.read_text()))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
