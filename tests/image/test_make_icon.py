#!/usr/bin/env python3
"""test_make_icon.py MAKE_ICON: the drawn icon comes out as the resources
check_image.py expects, the same every time. A vendor's PNG icon is the
packer's (test_icon_png.py)."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_image as ci  # noqa: E402

MAKE_ICON = None
N = 256


class MakeIcon(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dib = os.path.join(self.tmp.name, 'icon.dib')
        self.group = os.path.join(self.tmp.name, 'icon_group.bin')

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, *args):
        return subprocess.run([MAKE_ICON, *args, self.dib, self.group], capture_output=True, text=True)

    def outputs(self):
        with open(self.dib, 'rb') as d, open(self.group, 'rb') as g:
            return d.read(), g.read()

    def assert_resources(self, dib, group):
        self.assertEqual(group, ci.ICON_GROUP)
        self.assertEqual(len(dib), ci.ICON_SIZE)
        self.assertEqual([r for r in ci.icon_rows(dib) if r[1] != r[2]], [])

    def test_drawn_icon(self):
        self.assertEqual(self.run_tool().returncode, 0)
        dib, group = self.outputs()
        self.assert_resources(dib, group)

        def alpha_at(x, y):
            return dib[40 + ((N - 1 - y) * N + x) * 4 + 3]
        self.assertEqual(alpha_at(0, 0), 0, 'rounded corner is transparent')
        self.assertEqual(alpha_at(N // 2, N // 2), 255, 'centre is opaque')
        # The rounded corners' arcs are about 270 pixels long in all.
        edge = sum(0 < alpha_at(x, y) < 255 for y in range(N) for x in range(N))
        self.assertGreater(edge, 200, 'corners are anti-aliased')

        self.assertEqual(self.run_tool().returncode, 0)
        self.assertEqual(self.outputs()[0], dib, 'drawing is deterministic')

    def test_usage(self):
        for args in ([], [self.dib], ['--png', 'x.png', self.dib, self.group]):
            with self.subTest(args=args):
                result = subprocess.run([MAKE_ICON, *args], capture_output=True, text=True)
                self.assertEqual(result.returncode, 2)
                self.assertIn('usage', result.stderr)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit('usage: test_make_icon.py MAKE_ICON')
    MAKE_ICON = sys.argv.pop(1)
    unittest.main()
