#!/usr/bin/env python3
"""test_icon_png.py VREL_PACK_JAR KEY_FILE: a vendor's 256 x 256 PNG of every
colour type, depth and interlace becomes the filled launcher's icon, pixel
for pixel as stored (no gamma, colour space or premultiplying), with the
image checker passing on the exe; PNGs that cannot be the icon are refused
in one line naming the file, and nothing is written."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_image as ci  # noqa: E402

PACK_JAR = None
KEY_FILE = None
N = 256
GRAY, RGB, PALETTE, GRAY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GRAY: 1, RGB: 3, PALETTE: 1, GRAY_ALPHA: 2, RGBA: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def pack_row(samples, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for s in samples)
    if depth == 8:
        return bytes(samples)
    bits = ''.join(format(s, f'0{depth}b') for s in samples)
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def png(sample, colour_type, depth, width=N, height=N, plte=None, trns=None, interlace=False):
    """sample(x, y) gives the pixel's samples (a palette index for PALETTE)."""
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = b''
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            samples = [s for x in range(x0, width, dx) for s in sample(x, y)]
            if samples:
                raw += b'\0' + pack_row(samples, depth)
    body = chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, int(interlace)))
    if plte:
        body += chunk(b'PLTE', b''.join(bytes(c) for c in plte))
    if trns:
        body += chunk(b'tRNS', trns)
    return b'\x89PNG\r\n\x1a\n' + body + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


# A pattern in which every channel varies and alpha 0 meets non-black colour,
# so premultiplying or dropping a channel would show.
def red(x, y): return x
def green(x, y): return y
def blue(x, y): return (x * 3 + y) & 255
def alpha(x, y): return (x ^ y) & 255
def wide(v): return v * 257  # 16-bit sample that scales back to v exactly


PALETTE_COLOURS = [(i, 255 - i, (i * 5) & 255) for i in range(256)]

# (name, PNG bytes, expected (r, g, b, a) at x, y)
CONVERSIONS = [
    ('gray 1-bit', png(lambda x, y: [(x + y) & 1], GRAY, 1),
     lambda x, y: (255,) * 3 + (255,) if (x + y) & 1 else (0, 0, 0, 255)),
    ('gray 8-bit', png(lambda x, y: [red(x, y)], GRAY, 8), lambda x, y: (x, x, x, 255)),
    ('gray 8-bit with tRNS', png(lambda x, y: [red(x, y)], GRAY, 8, trns=struct.pack('>H', 7)),
     lambda x, y: (x, x, x, 0 if x == 7 else 255)),
    ('gray+alpha 16-bit', png(lambda x, y: [wide(green(x, y)), wide(alpha(x, y))], GRAY_ALPHA, 16),
     lambda x, y: (y, y, y, alpha(x, y))),
    ('RGB 8-bit', png(lambda x, y: [red(x, y), green(x, y), blue(x, y)], RGB, 8),
     lambda x, y: (x, y, blue(x, y), 255)),
    ('RGB 16-bit', png(lambda x, y: [wide(red(x, y)), wide(green(x, y)), wide(blue(x, y))], RGB, 16),
     lambda x, y: (x, y, blue(x, y), 255)),
    ('RGBA 8-bit', png(lambda x, y: [red(x, y), green(x, y), blue(x, y), alpha(x, y)], RGBA, 8),
     lambda x, y: (x, y, blue(x, y), alpha(x, y))),
    ('RGBA 16-bit', png(lambda x, y: [wide(f(x, y)) for f in (red, green, blue, alpha)], RGBA, 16),
     lambda x, y: (x, y, blue(x, y), alpha(x, y))),
    ('RGBA interlaced', png(lambda x, y: [red(x, y), green(x, y), blue(x, y), alpha(x, y)], RGBA, 8, interlace=True),
     lambda x, y: (x, y, blue(x, y), alpha(x, y))),
    ('palette 8-bit with tRNS', png(lambda x, y: [(x + y) & 255], PALETTE, 8, plte=PALETTE_COLOURS,
                                    trns=bytes(255 - i for i in range(256))),
     lambda x, y: PALETTE_COLOURS[(x + y) & 255] + (255 - ((x + y) & 255),)),
    ('palette 4-bit, opaque', png(lambda x, y: [x & 15], PALETTE, 4, plte=PALETTE_COLOURS[:16]),
     lambda x, y: PALETTE_COLOURS[x & 15] + (255,)),
]


def expected_dib_pixels(expect):
    """BGRA, bottom row first, as the icon resource stores them."""
    return b''.join(bytes((b, g, r, a)) for y in reversed(range(N)) for x in range(N)
                    for r, g, b, a in [expect(x, y)])




class IconFromPng(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def ship(self, png_path, out):
        return subprocess.run(['java', '-jar', PACK_JAR, '--md5', '00' * 16, '--sha1', '11' * 20, '--key-file',
                               KEY_FILE, '--icon', png_path, '--out', out], capture_output=True, text=True)

    def icon_of(self, exe):
        resources, _ = ci.PE(exe).resources()
        return next(r[4] for r in resources if r[0] == ci.RT_ICON)

    def test_png_conversions(self):
        for name, data, expect in CONVERSIONS:
            with self.subTest(name):
                source = os.path.join(self.tmp.name, 'in.png')
                out = os.path.join(self.tmp.name, name.replace(' ', '_'))
                with open(source, 'wb') as f:
                    f.write(data)
                result = self.ship(source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(out, 'launcher.exe'), 'rb') as f:
                    exe = f.read()
                dib = self.icon_of(exe)
                self.assertEqual(dib[:40], struct.pack('<IiiHHIIiiII', *ci.ICON_HEADER))
                self.assertEqual(dib[40:40 + ci.ICON_PIXELS], expected_dib_pixels(expect))
                self.assertEqual(dib[40 + ci.ICON_PIXELS:], bytes(ci.ICON_MASK))
                # The checker's icon rows ask for some transparency and some
                # opacity, which an opaque vendor icon need not have.
                icon_rows = {row[0] for row in ci.icon_rows(dib)}
                failed = [row for row in ci.check(exe) if row[1] != row[2] and row[0] not in icon_rows]
                self.assertEqual(failed, [])
                failed_icon = {row[0] for row in ci.icon_rows(dib) if row[1] != row[2]}
                self.assertLessEqual(failed_icon, {'icon alpha is not all transparent', 'icon alpha is not all opaque'})

    def test_refused_pngs(self):
        good = CONVERSIONS[6][1]
        idat = good.index(b'IDAT')
        cases = [
            ('too small', png(lambda x, y: [0, 0, 0, 0], RGBA, 8, width=128, height=128), '128x128'),
            ('not square', png(lambda x, y: [0, 0, 0, 0], RGBA, 8, width=256, height=255), '256x255'),
            ('truncated', good[:idat + 200], 'broken PNG'),
            ('cut after the image data', good[:-12], 'broken PNG'),
            ('bad CRC', good[:idat + 100] + bytes([good[idat + 100] ^ 1]) + good[idat + 101:], 'broken PNG'),
            ('image data short', png(lambda x, y: [0, 0, 0, 0], RGBA, 8)[:33] +
             chunk(b'IDAT', zlib.compress(b'\0' * 100)) + chunk(b'IEND', b''), 'broken PNG'),
            ('not a PNG', b'GIF89a' + bytes(100), 'not a PNG'),
            ('empty', b'', 'not a PNG'),
        ]
        for name, data, why in cases:
            with self.subTest(name):
                source = os.path.join(self.tmp.name, f'{name.replace(" ", "_")}.png')
                out = os.path.join(self.tmp.name, 'out-' + name.replace(' ', '_'))
                with open(source, 'wb') as f:
                    f.write(data)
                result = self.ship(source, out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(source, result.stderr)
                self.assertIn(why, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, 'launcher.exe')))
        result = self.ship(os.path.join(self.tmp.name, 'missing.png'), os.path.join(self.tmp.name, 'o'))
        self.assertEqual((result.returncode, 'missing.png' in result.stderr), (1, True))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit('usage: test_icon_png.py VREL_PACK_JAR KEY_FILE')
    PACK_JAR, KEY_FILE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
